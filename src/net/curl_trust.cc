#include "net/curl_trust.h"

#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "net/local_file.h"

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

}  // namespace

Status CurlTrust::apply(const CurlApi& api, CURL* handle, const TrustSettings& trust) {
  if (trust.bundle) {
    if (api.easy_setopt(handle, CURLOPT_CAINFO, trust.bundle->path.c_str()) != CURLE_OK) {
      return fail("The HTTP library cannot use the certificate bundle " + trust.bundle->path);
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
  std::optional<std::string> base;
  if (trust.bundle) {
    base = trust.bundle->pem;
  } else if (!trust.directories.empty()) {
    base = std::string();
  } else {
    base = library_bundle(api, handle);
  }
  if (!base) return {};
  // Only certificates the store lacks: the variable often names the system's own bundle,
  // which libcurl would otherwise parse twice.
  const std::vector<std::string_view> known = pem_certificates(*base);
  const std::unordered_set<std::string_view> present(known.begin(), known.end());
  std::string added;
  for (std::string_view certificate : pem_certificates(trust.extra->pem)) {
    if (present.count(certificate) == 0) (added += certificate) += '\n';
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
