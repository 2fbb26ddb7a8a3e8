#include "net/curl_trust.h"

#include <optional>
#include <string_view>
#include <unordered_set>

#include "net/local_file.h"
#include "utils/ascii.h"

namespace quarn {
namespace {

// The content of the bundle file that the library reads when none is named. Libraries
// before 7.84 cannot say which it is: then the first of the places where the systems keep
// theirs is taken.
std::optional<std::string> library_bundle([[maybe_unused]] const CurlApi& api,
                                          [[maybe_unused]] CURL* handle) {
#if CURL_AT_LEAST_VERSION(7, 84, 0)
  char* path = nullptr;
  if (api.easy_getinfo(handle, CURLINFO_CAINFO, &path) == CURLE_OK) {
    if (path == nullptr) return std::string();  // a directory store only: nothing to read
    Result<std::string> pem = read_regular_file(path);
    return pem ? std::optional(std::move(*pem)) : std::nullopt;
  }
#endif
  for (const char* known :
       {"/etc/ssl/certs/ca-certificates.crt", "/etc/pki/tls/certs/ca-bundle.crt",
        "/etc/ssl/ca-bundle.pem", "/etc/ssl/cert.pem"}) {
    if (Result<std::string> pem = read_regular_file(known)) return std::move(*pem);
  }
  return std::nullopt;
}

// A PEM certificate without its white space, so that line ends do not tell copies apart.
std::string squeezed(std::string_view certificate) {
  std::string key;
  key.reserve(certificate.size());
  for (char c : certificate) {
    if (!is_ascii_whitespace(c)) key += c;
  }
  return key;
}

}  // namespace

Status CurlTrust::apply(const CurlApi& api, CURL* handle, const TrustSettings& trust) {
  applied_ = true;
  if (trust.bundle) {
    if (api.easy_setopt(handle, CURLOPT_CAINFO, trust.bundle->c_str()) != CURLE_OK) {
      return fail("The HTTP library cannot use the certificate bundle " + *trust.bundle);
    }
    // The library's directory store goes too; a library without one refuses this, harmlessly.
    api.easy_setopt(handle, CURLOPT_CAPATH, nullptr);
  } else if (!trust.directories.empty()) {
    // OpenSSL takes a list separated as PATH is.
    directories_.clear();
    for (const std::string& directory : trust.directories) {
      if (!directories_.empty()) directories_ += ':';
      directories_ += directory;
    }
    if (api.easy_setopt(handle, CURLOPT_CAPATH, directories_.c_str()) != CURLE_OK) {
      return fail("The HTTP library cannot use certificate directories");
    }
    api.easy_setopt(handle, CURLOPT_CAINFO, nullptr);
  }
#if CURL_AT_LEAST_VERSION(7, 77, 0)
  if (!trust.extra) return {};
  Result<std::string> extra = read_regular_file(*trust.extra);
  if (!extra) return {};
  std::optional<std::string> base;
  if (trust.bundle) {
    Result<std::string> bundle = read_regular_file(*trust.bundle);
    if (bundle) base = std::move(*bundle);
  } else if (!trust.directories.empty()) {
    base = std::string();
  } else {
    base = library_bundle(api, handle);
  }
  // The store's own bundle again, as environments often name it: nothing to add.
  if (!base || *base == *extra) return {};
  // Only certificates the store lacks: libcurl would parse the others twice, and parsing
  // is the largest part of a request's time.
  std::unordered_set<std::string> present;
  for (std::string_view certificate : pem_certificates(*base))
    present.insert(squeezed(certificate));
  std::string added;
  for (std::string_view certificate : pem_certificates(*extra)) {
    if (present.count(squeezed(certificate)) == 0) (added += certificate) += '\n';
  }
  if (added.empty()) return {};
  combined_bundle_ = std::move(*base);
  if (!combined_bundle_.empty() && combined_bundle_.back() != '\n') combined_bundle_ += '\n';
  combined_bundle_ += added;
  curl_blob blob{combined_bundle_.data(), combined_bundle_.size(), CURL_BLOB_NOCOPY};
  api.easy_setopt(handle, CURLOPT_CAINFO_BLOB, &blob);
#endif
  return {};
}

}  // namespace quarn
