/*
 * Parses strict four-part dotted-decimal IPv4 text into a 32-bit number, and uses it to tell
 * whether a URL host is loopback without resolving anything.
 */
#include "net/host_address.h"

#include "utils/ascii.h"

namespace quarn {

std::optional<std::uint32_t> parse_ipv4(std::string_view text) {
  std::uint32_t address = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (text.empty() || text.front() != '.') return std::nullopt;
      text.remove_prefix(1);
    }
    std::size_t digits = 0;
    unsigned value = 0;
    // Reading up to a fourth digit makes a part such as "1234" fail below instead of ending early.
    while (digits < text.size() && digits < 4 && text[digits] >= '0' && text[digits] <= '9') {
      value = value * 10 + static_cast<unsigned>(text[digits] - '0');
      ++digits;
    }
    if (digits == 0 || digits > 3 || value > 255) return std::nullopt;
    address = address << 8 | value;
    text.remove_prefix(digits);
  }
  if (!text.empty()) return std::nullopt;
  return address;
}

bool is_loopback_host(std::string_view host) {
  if (std::optional<std::uint32_t> address = parse_ipv4(host)) return *address >> 24 == 127;
  if (host.ends_with('.')) host.remove_suffix(1);  // the fully qualified spelling
  return host == "::1" || equals_ignoring_case(host, "localhost");
}

}  // namespace quarn
