// The certificates libcurl verifies a server with, from what the environment names and the
// system keeps: a bundle read whole, or the hashed directory that mirrors it.
#include "net/curl_trust.h"

#include <optional>
#include <string_view>
#include <unordered_set>

#include "net/certificate_store.h"
#include "net/curl_openssl.h"
#include "net/hashed_directory.h"
#include "net/local_file.h"

namespace quarn {
namespace {

// What the library says of its own store, which only libraries from 7.84 on can.
LibraryStore library_store([[maybe_unused]] const CurlApi& api, [[maybe_unused]] CURL* handle) {
  LibraryStore store;
#if CURL_AT_LEAST_VERSION(7, 84, 0)
  char* bundle = nullptr;
  char* directory = nullptr;
  if (api.easy_getinfo(handle, CURLINFO_CAINFO, &bundle) == CURLE_OK &&
      api.easy_getinfo(handle, CURLINFO_CAPATH, &directory) == CURLE_OK) {
    store.known = true;
    if (bundle != nullptr) store.bundle = bundle;
    if (directory != nullptr) store.directory = directory;
  }
#endif
  return store;
}

// The content of the library's own bundle file. When the library cannot say which it is,
// the first of the places where the systems keep theirs is taken.
std::optional<std::string> library_bundle(const LibraryStore& library) {
  if (library.known) {
    if (!library.bundle) return std::string();  // a directory store only: nothing to read
    Result<std::string> pem = read_regular_file(*library.bundle);
    return pem ? std::optional(std::move(*pem)) : std::nullopt;
  }
  for (const char* known :
       {"/etc/ssl/certs/ca-certificates.crt", "/etc/pki/tls/certs/ca-bundle.crt",
        "/etc/ssl/ca-bundle.pem", "/etc/ssl/cert.pem"}) {
    if (Result<std::string> pem = read_regular_file(known)) return std::move(*pem);
  }
  return std::nullopt;
}

// The certificates of `extra` that `base` lacks, each ending in a line end: libcurl would
// parse the others twice, and parsing is the largest part of a request's time.
std::string missing_from(std::string_view base, std::string_view extra) {
  PemTextSet<std::string> present;
  for (std::string_view certificate : pem_certificates(base))
    present.insert(certificate_key(certificate));
  std::string added;
  for (std::string_view certificate : pem_certificates(extra)) {
    if (present.count(certificate_key(certificate)) == 0) (added += certificate) += '\n';
  }
  return added;
}

// The certificates to hand over in memory for `trust.extra`: beside a directory only those it
// lacks, not the bundle it stands for; beside a bundle file that bundle with them.
std::string extra_bundle(const TrustSettings& trust, const CertificateStore& store,
                         const LibraryStore& library, const Result<SubjectHash>& hash) {
  if (!trust.extra) return {};
  Result<std::string> extra = read_regular_file(*trust.extra);
  if (!extra) return {};
  if (store.mirror) return certificates_beside(*store.mirror, *extra, *hash);
  std::optional<std::string> base;
  if (store.kind == CertificateStore::Kind::kBundle) {
    if (Result<std::string> named = read_regular_file(*trust.bundle)) base = std::move(*named);
  } else if (store.kind == CertificateStore::Kind::kDirectories) {
    base = std::string();
  } else {
    base = library_bundle(library);
  }
  // The store's own bundle again, as environments often name it: nothing to add.
  if (!base || *base == *extra) return {};
  const std::string added = missing_from(*base, *extra);
  if (added.empty()) return {};
  if (!base->empty() && base->back() != '\n') *base += '\n';
  return *base + added;
}

}  // namespace

void CurlTrust::choose(const CurlApi& api, CURL* handle) {
  const LibraryStore library = library_store(api, handle);
  const Result<SubjectHash> hash = openssl_subject_hash(api);
  store_ = choose_certificate_store(trust_, library, hash);
  extra_bundle_ = extra_bundle(trust_, *store_, library, hash);
  store_->mirror.reset();  // the certificates' texts, needed no more
}

Status CurlTrust::apply(const CurlApi& api, CURL* handle) {
  if (!store_) choose(api, handle);
  const CertificateStore& store = *store_;
  switch (store.kind) {
    case CertificateStore::Kind::kLibrary:
      break;
    case CertificateStore::Kind::kBundle:
      if (api.easy_setopt(handle, CURLOPT_CAINFO, store.path.c_str()) != CURLE_OK) {
        return fail("The HTTP library cannot use the certificate bundle " + store.path);
      }
      // The library's directory store goes too; a library without one refuses this, harmlessly.
      api.easy_setopt(handle, CURLOPT_CAPATH, nullptr);
      break;
    case CertificateStore::Kind::kDirectories:
      if (api.easy_setopt(handle, CURLOPT_CAPATH, store.path.c_str()) != CURLE_OK) {
        return fail("The HTTP library cannot use certificate directories");
      }
      api.easy_setopt(handle, CURLOPT_CAINFO, nullptr);
      break;
  }
#if CURL_AT_LEAST_VERSION(7, 77, 0)
  // In memory: it replaces the bundle file and joins the directories.
  if (!extra_bundle_.empty()) {
    curl_blob blob{extra_bundle_.data(), extra_bundle_.size(), CURL_BLOB_NOCOPY};
    api.easy_setopt(handle, CURLOPT_CAINFO_BLOB, &blob);
  }
#endif
  return {};
}

const std::string& CurlTrust::note() const {
  static const std::string none;
  return store_ ? store_->note : none;
}

CurlTrust& process_curl_trust() {
  static CurlTrust trust(process_trust_settings());
  return trust;
}

}  // namespace quarn
