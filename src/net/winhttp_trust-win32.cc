#include "net/winhttp_trust.h"

#include <cstddef>
#include <filesystem>
#include <system_error>
#include <vector>

#include "net/local_file.h"

namespace quarn {
namespace {

// Adds each PEM certificate of `pem` to `store`; returns how many it took.
std::size_t add_certificates(HCERTSTORE store, std::string_view pem) {
  std::size_t added = 0;
  for (std::string_view block : pem_certificates(pem)) {
    DWORD size = 0;
    const DWORD length = static_cast<DWORD>(block.size());
    if (!CryptStringToBinaryA(block.data(), length, CRYPT_STRING_BASE64HEADER, nullptr, &size,
                              nullptr, nullptr)) {
      continue;
    }
    std::vector<BYTE> der(size);
    if (CryptStringToBinaryA(block.data(), length, CRYPT_STRING_BASE64HEADER, der.data(), &size,
                             nullptr, nullptr) &&
        CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der.data(), size,
                                         CERT_STORE_ADD_REPLACE_EXISTING, nullptr)) {
      ++added;
    }
  }
  return added;
}

// The certificates of a hashed directory, as OpenSSL would find them there.
std::size_t add_directory(HCERTSTORE store, const std::string& directory) {
  std::size_t added = 0;
  std::error_code error;
  // Stepped with error codes: a listing that fails half-way keeps what it found.
  for (std::filesystem::directory_iterator entry(native_path(directory), error), end;
       !error && entry != end; entry.increment(error)) {
    const std::u8string name = entry->path().filename().u8string();
    if (!is_hashed_certificate_name(std::string(name.begin(), name.end()))) continue;
    const std::u8string path = entry->path().u8string();
    if (Result<std::string> pem = read_regular_file(std::string(path.begin(), path.end()))) {
      added += add_certificates(store, *pem);
    }
  }
  return added;
}

// Whether the chain that `engine` builds for `server` passes the TLS server policy.
bool chain_passes(HCERTCHAINENGINE engine, PCCERT_CONTEXT server, const std::wstring& host_name) {
  LPSTR server_auth = const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH);
  CERT_CHAIN_PARA parameters{};
  parameters.cbSize = sizeof parameters;
  parameters.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
  parameters.RequestedUsage.Usage.cUsageIdentifier = 1;
  parameters.RequestedUsage.Usage.rgpszUsageIdentifier = &server_auth;
  PCCERT_CHAIN_CONTEXT chain = nullptr;
  if (!CertGetCertificateChain(engine, server, nullptr, server->hCertStore, &parameters, 0, nullptr,
                               &chain)) {
    return false;
  }
  SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
  ssl.cbSize = sizeof ssl;
  ssl.dwAuthType = AUTHTYPE_SERVER;
  ssl.pwszServerName = const_cast<wchar_t*>(host_name.c_str());
  CERT_CHAIN_POLICY_PARA policy{};
  policy.cbSize = sizeof policy;
  policy.pvExtraPolicyPara = &ssl;
  CERT_CHAIN_POLICY_STATUS status{};
  status.cbSize = sizeof status;
  // Any flaw of the chain counts, a missing issuer (a partial chain) among them, which
  // wine's policy check lets through. Revocation was not asked about.
  const DWORD flaws =
      chain->TrustStatus.dwErrorStatus &
      ~static_cast<DWORD>(CERT_TRUST_REVOCATION_STATUS_UNKNOWN | CERT_TRUST_IS_OFFLINE_REVOCATION);
  const bool passes =
      flaws == CERT_TRUST_NO_ERROR &&
      CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policy, &status) &&
      status.dwError == 0;
  CertFreeCertificateChain(chain);
  return passes;
}

}  // namespace

NamedRoots::NamedRoots(const TrustSettings& trust) {
  if (!trust.names_certificates()) return;
  store_ = CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr);
  if (store_ == nullptr) return;
  for (const std::optional<std::string>& file : {trust.bundle, trust.extra}) {
    if (!file) continue;
    if (Result<std::string> pem = read_regular_file(*file))
      count_ += add_certificates(store_, *pem);
  }
  for (const std::string& directory : trust.directories) count_ += add_directory(store_, directory);
  if (count_ == 0) return;
  CERT_CHAIN_ENGINE_CONFIG config{};
  // The size of Windows 7's structure, which ends at hExclusiveTrustedPeople: later
  // versions take it too, and wine knows no longer one.
  config.cbSize = offsetof(CERT_CHAIN_ENGINE_CONFIG, hExclusiveTrustedPeople) + sizeof(HCERTSTORE);
  config.hExclusiveRoot = store_;
  if (!CertCreateCertificateChainEngine(&config, &engine_)) {
    engine_ = nullptr;
    count_ = 0;
  }
}

NamedRoots::~NamedRoots() {
  if (engine_ != nullptr) CertFreeCertificateChainEngine(engine_);
  if (store_ != nullptr) CertCloseStore(store_, 0);
}

bool NamedRoots::accept(PCCERT_CONTEXT server, const std::wstring& host_name) const {
  return chain_passes(HCCE_CURRENT_USER, server, host_name) ||
         (engine_ != nullptr && chain_passes(engine_, server, host_name));
}

bool NamedRoots::accept_server_of(HINTERNET request, const std::wstring& host_name) const {
  PCCERT_CONTEXT server = nullptr;
  DWORD size = sizeof server;
  if (!WinHttpQueryOption(request, WINHTTP_OPTION_SERVER_CERT_CONTEXT, &server, &size) ||
      server == nullptr) {
    return false;
  }
  const bool accepted = accept(server, host_name);
  CertFreeCertificateContext(server);
  return accepted;
}

const NamedRoots& process_named_roots() {
  static const NamedRoots roots(process_trust_settings());
  return roots;
}

}  // namespace quarn
