#pragma once

#include <optional>
#include <string>

#include "net/certificate_store.h"
#include "net/curl_library.h"
#include "net/trust_environment.h"
#include "utils/error.h"

namespace quarn {

// The certificate store libcurl verifies servers with as `trust` amends it, chosen once, on
// the first https request, as choose_certificate_store decides (the files do not change
// between the requests of one run, and checking a directory is most of a request's own
// work): a named bundle or hashed directories replace the library's store, a bundle gives
// way to the hashed directory that mirrors it, and extra certificates join the store that
// applies. Beside a directory they go in as a small bundle in memory; beside a bundle file
// that bundle replaces the file (libcurl takes extra certificates no other way), so the file
// is read into it too, and the library's directory stays. Keeps what it hands to libcurl
// for as long as it lives, which must be longer than the handles it is applied to.
class CurlTrust {
 public:
  explicit CurlTrust(const TrustSettings& trust) : trust_(trust) {}

  // Applies the store to `handle`, choosing it first on the first call. Fails when the
  // library cannot use the named bundle or directories, rather than trust its own store
  // instead. Extra certificates that cannot be added (a library older than 7.77, or one
  // whose own bundle cannot be found) leave the store as it was.
  Status apply(const CurlApi& api, CURL* handle);

  // For QUARN_DEBUG: "certificate store: ..." with what verifies the server and why; empty
  // when the directories of SSL_CERT_DIR do, or before the store is chosen.
  const std::string& note() const;

 private:
  void choose(const CurlApi& api, CURL* handle);

  const TrustSettings& trust_;
  std::optional<CertificateStore> store_;
  // The certificates handed over in memory beside the store; empty for none.
  std::string extra_bundle_;
};

// The trust of this process's environment (process_trust_settings).
CurlTrust& process_curl_trust();

}  // namespace quarn
