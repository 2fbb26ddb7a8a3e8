#pragma once

#include <optional>
#include <string>

#include "net/hashed_directory.h"
#include "net/trust_environment.h"
#include "utils/error.h"

namespace quarn {

// The bundle and directory that libcurl verifies with when nothing is named, as the library
// says (libcurl 7.84 and later; `known` is false before).
struct LibraryStore {
  bool known = false;
  std::optional<std::string> bundle;
  std::optional<std::string> directory;
};

// Where libcurl takes the certificates it verifies a server with.
struct CertificateStore {
  enum class Kind {
    kLibrary,      // the library's own bundle and directory, left as they are
    kBundle,       // `path`, a bundle file read whole, and nothing else
    kDirectories,  // `path`: directories separated by ':' (OpenSSL's list), and nothing else
  };
  Kind kind = Kind::kLibrary;
  std::string path;
  // When the first directory stands in for a bundle: the bundle's certificates, which extra
  // certificates join through certificates_beside.
  std::optional<HashedStore> mirror;
  // For QUARN_DEBUG: "certificate store: ..." with what verifies and why; empty for the
  // directories of SSL_CERT_DIR, which the "certificates:" line names already.
  std::string note;
};

// The store for `trust`. The bundle that applies (the one a variable names, else the
// library's own) gives way to the folder that holds it where that folder mirrors it
// (mirrored_bundle, with `hash`, how libcurl's TLS library files certificates, or why that
// cannot be told); the library's own directory then stays beside it. SSL_CERT_DIR's
// directories apply as they are named.
CertificateStore choose_certificate_store(const TrustSettings& trust, const LibraryStore& library,
                                          const Result<SubjectHash>& hash);

}  // namespace quarn
