#include "net/proxy_environment.h"

#include <cstdint>

#include "net/host_address.h"
#include "utils/ascii.h"

namespace quarn {
namespace {

bool entry_matches(std::string_view entry, std::string_view host) {
  if (std::size_t slash = entry.find('/'); slash != std::string_view::npos) {
    std::optional<std::uint32_t> network = parse_ipv4(entry.substr(0, slash));
    std::optional<std::uint32_t> address = parse_ipv4(host);
    std::string_view bits_text = entry.substr(slash + 1);
    if (!network || !address || bits_text.empty() || bits_text.size() > 2) return false;
    unsigned bits = 0;
    for (char c : bits_text) {
      if (c < '0' || c > '9') return false;
      bits = bits * 10 + static_cast<unsigned>(c - '0');
    }
    if (bits > 32) return false;
    const std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t{0} << (32 - bits);
    return (*network & mask) == (*address & mask);
  }
  // An address matches only itself: "0.0.1" is no domain of 127.0.0.1.
  if (parse_ipv4(host) || host.find(':') != std::string_view::npos) {
    return equals_ignoring_case(entry, host);
  }
  if (entry.starts_with('.')) entry.remove_prefix(1);
  if (host.ends_with('.')) host.remove_suffix(1);
  if (entry.empty() || host.size() < entry.size()) return false;
  if (!equals_ignoring_case(host.substr(host.size() - entry.size()), entry)) return false;
  return host.size() == entry.size() || host[host.size() - entry.size() - 1] == '.';
}

std::optional<std::string> first_set(const EnvironmentLookup& lookup,
                                     std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (std::optional<std::string> value = environment_text(name, lookup)) return value;
  }
  return std::nullopt;
}

}  // namespace

bool no_proxy_exempts(std::string_view no_proxy, std::string_view host) {
  auto is_separator = [](char c) { return c == ',' || c == ' ' || c == '\t'; };
  std::size_t start = 0;
  while (start < no_proxy.size()) {
    while (start < no_proxy.size() && is_separator(no_proxy[start])) ++start;
    std::size_t end = start;
    while (end < no_proxy.size() && !is_separator(no_proxy[end])) ++end;
    std::string_view entry = no_proxy.substr(start, end - start);
    if (entry == "*" && start == 0 && end == no_proxy.size()) return true;
    if (!entry.empty() && entry_matches(entry, host)) return true;
    start = end;
  }
  return false;
}

ProxyRoute proxy_route(std::string_view scheme, std::string_view host,
                       const EnvironmentLookup& lookup) {
  if (is_loopback_host(host)) return {ProxyRoute::Kind::kDirect, {}};
  if (std::optional<std::string> no_proxy = first_set(lookup, {"no_proxy", "NO_PROXY"});
      no_proxy && no_proxy_exempts(*no_proxy, host)) {
    return {ProxyRoute::Kind::kDirect, {}};
  }
  // Upper-case HTTP_PROXY is not read: a CGI program gets it from a request header.
  std::optional<std::string> proxy = scheme == "http"
                                         ? first_set(lookup, {"http_proxy"})
                                         : first_set(lookup, {"https_proxy", "HTTPS_PROXY"});
  if (!proxy) proxy = first_set(lookup, {"all_proxy", "ALL_PROXY"});
  if (!proxy) return {ProxyRoute::Kind::kSystem, {}};
  return {ProxyRoute::Kind::kProxy, std::move(*proxy)};
}

}  // namespace quarn
