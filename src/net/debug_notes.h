#pragma once

#include <string>
#include <string_view>

#include "net/proxy_environment.h"
#include "net/trust_environment.h"

namespace quarn {

// "proxy: ..." for a request to `host` on the `route` chosen for it: the proxy as the
// variable gives it, without user and password; "none", and why when the host is this
// machine's own or no_proxy exempts it. `system_setting` names what Kind::kSystem means for this
// HTTP client ("none" where only the environment counts).
std::string proxy_note(const ProxyRoute& route, std::string_view host,
                       std::string_view system_setting);

// `proxy`, a proxy URL as a variable gives it (the scheme may be left out), with any
// user and password taken out.
std::string proxy_without_user_info(std::string_view proxy);

// "certificates: ..." for `trust`: which variables named which files or directories, and
// whether they replace the system's store (`named_replace_store`, as with libcurl) or add
// to it (as on Windows). `lookup` tells CURL_CA_BUNDLE from SSL_CERT_FILE.
std::string certificates_note(const TrustSettings& trust, const EnvironmentLookup& lookup,
                              bool named_replace_store);

}  // namespace quarn
