#pragma once

// Windows only: the certificates that the environment names (trust_environment.h), which
// WinHTTP cannot be given. A request that may meet them lets WinHTTP pass a chain to an
// unknown root, and the chain is then checked here, before the request goes out.
#include <windows.h>
#include <winhttp.h>

#include <wincrypt.h>

#include <string>

#include "net/trust_environment.h"

namespace quarn {

// The roots that the environment adds to the system's: on Windows every variable adds to
// the system's store, which stays the base.
class NamedRoots {
 public:
  // Loads every certificate that `trust` names: the bundle, the hashed certificates of
  // the directories and the extra file. Unreadable files and certificates are left out.
  explicit NamedRoots(const TrustSettings& trust);
  ~NamedRoots();
  NamedRoots(const NamedRoots&) = delete;
  NamedRoots& operator=(const NamedRoots&) = delete;

  // Whether any certificate was loaded.
  bool empty() const { return count_ == 0; }

  // Whether `server`, with the intermediate certificates the server sent, chains to a root
  // of the system's store or to one of these, for `host_name` as a TLS server: the name,
  // the validity dates and the usage checked as WinHTTP checks them, revocation not.
  bool accept(PCCERT_CONTEXT server, const std::wstring& host_name) const;

  // `accept` for the server of the connection that `request` uses; false without one.
  bool accept_server_of(HINTERNET request, const std::wstring& host_name) const;

 private:
  HCERTSTORE store_ = nullptr;
  HCERTCHAINENGINE engine_ = nullptr;  // whose only roots are these
  std::size_t count_ = 0;
};

// The roots that this process's environment names, loaded on the first call.
const NamedRoots& process_named_roots();

}  // namespace quarn
