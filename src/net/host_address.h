#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quarn {

// A dotted IPv4 address with four decimal parts ("127.0.0.1"), as a number.
std::optional<std::uint32_t> parse_ipv4(std::string_view text);

// Whether `host`, as a URL writes it (an IPv6 address without brackets), names this
// machine's loopback: an address in 127.0.0.0/8, ::1, or the name localhost (any case).
// Nothing is resolved.
bool is_loopback_host(std::string_view host);

}  // namespace quarn
