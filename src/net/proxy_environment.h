#pragma once

#include <optional>
#include <string>
#include <string_view>

// The process environment and the rules for values live in utils/environment.h.
#include "utils/environment.h"

namespace quarn {

// How a request reaches its host when the environment has a say, read as curl reads it:
// no_proxy (or NO_PROXY) first, then http_proxy for http URLs, https_proxy (or
// HTTPS_PROXY) for https URLs, then all_proxy (or ALL_PROXY). A loopback host (the name
// localhost, 127.0.0.0/8, ::1) is always reached directly, as Go's HTTP client does: a
// proxy elsewhere cannot reach this machine's own servers, and credentials meant for them
// would cross the network, over plain http in the clear.
struct ProxyRoute {
  enum class Kind {
    kSystem,  // the environment names no proxy for this URL: the system's setting decides
    kDirect,  // a loopback host, or no_proxy exempts the host
    kProxy,   // through `proxy`, as the variable gives it
  };
  Kind kind = Kind::kSystem;
  std::string proxy;
};

// `scheme` is "http" or "https"; `host` as the URL writes it (an IPv6 address without
// brackets).
ProxyRoute proxy_route(std::string_view scheme, std::string_view host,
                       const EnvironmentLookup& lookup);

// Whether a no_proxy list exempts `host`: "*" exempts every host; otherwise each entry
// (separated by commas or spaces, a leading dot ignored) matches the host itself and the
// names under it, and an IPv4 entry with a prefix length (127.0.0.0/8) the addresses in
// it. Names are compared as written, ignoring case; nothing is resolved.
bool no_proxy_exempts(std::string_view no_proxy, std::string_view host);

}  // namespace quarn
