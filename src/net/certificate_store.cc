// Which certificates libcurl verifies a server with: the bundle or directories the
// environment names or the library's own store, and for a bundle the hashed directory
// beside it where that directory holds the same certificates.
#include "net/certificate_store.h"

#include <filesystem>
#include <system_error>

#include "net/local_file.h"

namespace quarn {
namespace {

bool same_directory(const std::string& one, const std::string& other) {
  std::error_code error;
  return std::filesystem::equivalent(native_path(one), native_path(other), error);
}

// Why no directory stands in for the bundle that applies, if none does; else the mirror.
Result<HashedStore> mirror_for(const std::optional<std::string>& bundle,
                               const LibraryStore& library, const Result<SubjectHash>& hash) {
  if (!bundle) {
    return fail(library.known ? "libcurl has no bundle of its own"
                              : "libcurl before 7.84 does not say where its bundle is");
  }
  if (!hash) return fail(hash.error());
  return mirrored_bundle(*bundle, *hash);
}

}  // namespace

CertificateStore choose_certificate_store(const TrustSettings& trust, const LibraryStore& library,
                                          const Result<SubjectHash>& hash) {
  CertificateStore store;
  if (!trust.bundle && !trust.directories.empty()) {
    store.kind = CertificateStore::Kind::kDirectories;
    for (const std::string& directory : trust.directories) {
      if (!store.path.empty()) store.path += ':';
      store.path += directory;
    }
    return store;
  }
  const std::optional<std::string> bundle = trust.bundle ? trust.bundle : library.bundle;
  Result<HashedStore> mirror = mirror_for(bundle, library, hash);
  if (!mirror) {
    store.kind = trust.bundle ? CertificateStore::Kind::kBundle : CertificateStore::Kind::kLibrary;
    store.path = trust.bundle.value_or("");
    store.note = "certificate store: " + (bundle ? *bundle + ", read whole" : "libcurl's own") +
                 " (" + mirror.error().message + ")";
    return store;
  }
  store.kind = CertificateStore::Kind::kDirectories;
  store.path = mirror->directory;
  // The library's own directory, when another, stays beside it as it stood beside the
  // library's bundle: a named bundle had it taken away.
  if (!trust.bundle && library.directory &&
      !same_directory(*library.directory, mirror->directory)) {
    store.path += ":" + *library.directory;
  }
  store.note = "certificate store: " + mirror->directory + " in place of " + *bundle +
               ", each certificate read when a chain needs it";
  store.mirror = std::move(*mirror);
  return store;
}

}  // namespace quarn
