// What the debug lines say about the settings of a request: the proxy and the certificates,
// decided here for both HTTP clients.
#include "net/debug_notes.h"

#include "net/credential_policy.h"
#include "net/host_address.h"

namespace quarn {

std::string proxy_without_user_info(std::string_view proxy) {
  if (proxy.find("://") != std::string_view::npos) return without_user_info(proxy);
  // Without a scheme the user information starts the text.
  return without_user_info("x://" + std::string(proxy)).substr(4);
}

std::string proxy_note(const ProxyRoute& route, std::string_view host,
                       std::string_view system_setting) {
  switch (route.kind) {
    case ProxyRoute::Kind::kDirect:
      if (is_loopback_host(host)) return "proxy: none (" + std::string(host) + " is this machine)";
      return "proxy: none (no_proxy exempts " + std::string(host) + ")";
    case ProxyRoute::Kind::kProxy:
      return "proxy: " + proxy_without_user_info(route.proxy);
    case ProxyRoute::Kind::kSystem:
      break;
  }
  return "proxy: " + std::string(system_setting);
}

std::string certificates_note(const TrustSettings& trust, const EnvironmentLookup& lookup,
                              bool named_replace_store) {
  std::string named;
  if (trust.bundle) {
    const char* variable =
        lookup("CURL_CA_BUNDLE") == trust.bundle ? "CURL_CA_BUNDLE" : "SSL_CERT_FILE";
    named = std::string(variable) + " (" + *trust.bundle + ")";
  } else if (!trust.directories.empty()) {
    named = "SSL_CERT_DIR (";
    for (std::size_t i = 0; i < trust.directories.size(); ++i) {
      named += (i == 0 ? "" : ", ") + trust.directories[i];
    }
    named += ")";
  }
  std::string note = "certificates: ";
  if (named.empty()) {
    note += "the system's store";
  } else if (named_replace_store) {
    note += named + " instead of the system's store";
  } else {
    note += "the system's store and " + named;
  }
  if (trust.extra) {
    note += (named.empty() || !named_replace_store ? " and " : ", and ");
    note += "NODE_EXTRA_CA_CERTS (" + *trust.extra + ")";
  }
  return note;
}

}  // namespace quarn
