/*
 * Decides which Authorization header value, if any, goes with requests to the first URL's origin,
 * and records a description of where that value came from. The header also provides helpers for
 * Basic credentials, for stripping user info from a URL and for percent-decoding.
 */
#include "net/credential_policy.h"

#include <algorithm>
#include <cstdint>

#include "net/host_address.h"
#include "utils/ascii.h"

namespace quarn {
namespace {

// Standard base64 with '=' padding. The reserve is the exact output length: 5 bytes give (5+2)/3*4
// = 8 characters. A final group of 2 bytes has left = 2, so j runs 0 to 2 as letters and the
// fourth place becomes '='.
std::string base64(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t left = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t group = 0;
    for (std::size_t j = 0; j < 3; ++j) {
      group = group << 8 | (j < left ? static_cast<unsigned char>(bytes[i + j]) : 0u);
    }
    for (std::size_t j = 0; j < 4; ++j) {
      out += j <= left ? kAlphabet[(group >> (18 - 6 * j)) & 0x3F] : '=';
    }
  }
  return out;
}

// A token goes into a header line as it is: visible ASCII only, so that it can neither
// end the line nor smuggle in another header.
bool fits_in_a_header(std::string_view token) {
  // Only bytes 0x21 to 0x7E pass. Bytes of 0x80 and above fail whether char is signed (negative)
  // or unsigned (not below 0x7F).
  return !token.empty() &&
         std::all_of(token.begin(), token.end(), [](char c) { return c > ' ' && c < 0x7F; });
}

}  // namespace

RequestAuthorization::RequestAuthorization(UrlOrigin first, const CredentialSources& sources,
                                           const NetrcLookup& netrc)
    : first_(std::move(first)) {
  // The sources are tried in a fixed order: a withholding reason, then the URL's user, then a
  // refusal over plain http to a non-loopback host, then a token whose origin matches, then
  // .netrc. URL credentials come before the scheme check.
  if (!sources.withheld.empty()) {
    source_ = "none (" + sources.withheld + ")";
    return;
  }
  if (sources.url_user) {
    value_ = basic_authorization(*sources.url_user);
    source_ = "the user and password written in the URL";
    return;
  }
  if (first_.scheme != "https" && !is_loopback_host(first_.host)) {
    source_ = "none (a token or .netrc login is not sent over plain http)";
    return;
  }
  const bool token_applies = sources.token_origin == first_ && !sources.bearer_token.empty();
  if (token_applies && fits_in_a_header(sources.bearer_token)) {
    value_ = "Bearer " + sources.bearer_token;
    source_ = "token from " + sources.token_name;
    return;
  }
  // When a matching token is unfit for a header, this note is kept and added after the .netrc
  // source. When no .netrc entry exists either, substr(2) drops the leading "; " so the note can
  // go in parentheses.
  const std::string unsent =
      token_applies ? "; " + sources.token_name + " holds spaces or control characters" : "";
  if (std::optional<UserCredentials> entry = netrc(first_.host)) {
    value_ = basic_authorization(*entry);
    source_ = (entry->found_in.empty() ? ".netrc" : entry->found_in) + unsent;
  } else {
    source_ = "none" + (unsent.empty() ? "" : " (" + unsent.substr(2) + ")");
  }
}

std::optional<std::string> RequestAuthorization::value_for(const UrlOrigin& origin) const {
  // Any other origin, such as a redirect target on another host, gets no header.
  if (origin != first_) return std::nullopt;
  return value_;
}

std::string basic_authorization(const UserCredentials& credentials) {
  return "Basic " + base64(credentials.user + ":" + credentials.password);
}

std::string without_user_info(std::string_view url) {
  const std::size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return std::string(url);
  const std::size_t authority = scheme_end + 3;
  const std::size_t authority_end = std::min(url.find_first_of("/?#", authority), url.size());
  const std::size_t at = url.substr(0, authority_end).rfind('@');
  if (at == std::string_view::npos || at < authority) return std::string(url);
  return std::string(url.substr(0, authority)) + std::string(url.substr(at + 1));
}

std::string percent_decoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A '%' that is not followed by two hex digits is copied through unchanged.
    if (text[i] == '%' && i + 2 < text.size() && ascii_hex_value(text[i + 1]) >= 0 &&
        ascii_hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(ascii_hex_value(text[i + 1]) * 16 + ascii_hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace quarn
