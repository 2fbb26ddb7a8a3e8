#pragma once

#include <string>

#include "net/curl_library.h"
#include "net/trust_environment.h"
#include "utils/error.h"

namespace quarn {

// The certificate store of one libcurl handle as `trust` amends it, applied as
// choose_certificate_store decides: a named bundle or hashed directories replace the
// library's store, a bundle gives way to the hashed directory that mirrors it, and extra
// certificates join the store that applies. Beside a directory they go in as a small bundle
// in memory; beside a bundle file that bundle replaces the file (libcurl takes extra
// certificates no other way), so the file is read into it too, and the library's directory
// stays. Keeps what it hands to libcurl for as long as the handle uses it.
class CurlTrust {
 public:
  // Fails when the library cannot use the named bundle or directories, rather than trust
  // its own store instead. Extra certificates that cannot be added (a library older than
  // 7.77, or one whose own bundle cannot be found) leave the store as it was.
  Status apply(const CurlApi& api, CURL* handle, const TrustSettings& trust);
  bool applied() const { return applied_; }

  // For QUARN_DEBUG: "certificate store: ..." with what verifies the server and why; empty
  // when the directories of SSL_CERT_DIR do.
  const std::string& note() const { return note_; }

 private:
  // Hands libcurl the PEM certificates `bundle` as a bundle in memory, which replaces its
  // bundle file and joins its directories; nothing when it is empty.
  void hand_over(const CurlApi& api, CURL* handle, std::string bundle);

  bool applied_ = false;
  std::string note_;
  std::string directories_;
  std::string combined_bundle_;
};

}  // namespace quarn
