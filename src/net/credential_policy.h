#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "net/netrc.h"

namespace quarn {

// The scheme, host and port of a URL: what credentials are bound to. Each HTTP client fills
// it from its own reading of the URL, so that the host compared is the one it connects to.
struct UrlOrigin {
  std::string scheme;  // "http" or "https", lower case
  std::string host;    // lower case; an IPv6 address without brackets
  long port = 0;       // the URL's own, else the scheme's default
  bool operator==(const UrlOrigin&) const = default;
};

// Where the credentials of one GET may come from, besides the user's .netrc.
struct CredentialSources {
  // The user name and password written in the first URL (user:password@), decoded.
  std::optional<UserCredentials> url_user;
  // A bearer token for requests to `token_origin` only; empty for none.
  std::string bearer_token;
  std::optional<UrlOrigin> token_origin;
  // Where the token comes from, for debug lines ("QUARN_REGISTRY_TOKEN").
  std::string token_name = "the bearer token";
  // Set when the GET carries no credentials at all, none of the above and no .netrc entry:
  // why, for debug lines ("a public registry").
  std::string withheld = {};
};

// The credentials that the .netrc gives a host.
using NetrcLookup = std::function<std::optional<UserCredentials>(std::string_view host)>;

// The Authorization header of every request of one GET, redirects included. Decided once,
// for the origin of the first URL: nothing when the sources are withheld; the user and password
// written in that URL (sent as the HTTP client always sent them); else the bearer token when that
// origin is the token's; else the .netrc entry for its host, as Basic credentials. The token and
// the .netrc never go over plain http to a host other than a loopback address. A request to any
// other origin, after a redirect, carries nothing.
class RequestAuthorization {
 public:
  RequestAuthorization(UrlOrigin first, const CredentialSources& sources, const NetrcLookup& netrc);

  // The header value for a request to `origin`, if it carries one.
  std::optional<std::string> value_for(const UrlOrigin& origin) const;

  // Where the credentials come from, never what they are, for debug lines: "token from
  // QUARN_REGISTRY_TOKEN", "/home/me/.netrc (machine localhost)", "none (...why)".
  const std::string& source() const { return source_; }

 private:
  UrlOrigin first_;
  std::optional<std::string> value_;
  std::string source_;
};

// "Basic " and the Base64 of "user:password".
std::string basic_authorization(const UserCredentials& credentials);

// `url` with any user name and password taken out, for messages.
std::string without_user_info(std::string_view url);

// %XX escapes of a URL part decoded; anything else kept as it is.
std::string percent_decoded(std::string_view text);

}  // namespace quarn
