#pragma once

#include <string>

#include "net/curl_library.h"
#include "net/trust_environment.h"
#include "utils/error.h"

namespace quarn {

// The certificate store of one libcurl handle as `trust` amends it: a named bundle or
// hashed directories replace the library's store, and extra certificates join the store
// that applies (libcurl takes them as a bundle in memory, which replaces its bundle file,
// so that file is read into it too; its directory stays). Keeps what it hands to libcurl
// for as long as the handle uses it.
class CurlTrust {
 public:
  // Fails when the library cannot use the named bundle or directories, rather than trust
  // its own store instead. Extra certificates that cannot be added (a library older than
  // 7.77, or one whose own bundle cannot be found) leave the store as it was.
  Status apply(const CurlApi& api, CURL* handle, const TrustSettings& trust);
  bool applied() const { return applied_; }

 private:
  bool applied_ = false;
  std::string directories_;
  std::string combined_bundle_;
};

}  // namespace quarn
