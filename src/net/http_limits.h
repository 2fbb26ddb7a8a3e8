#pragma once

#include <chrono>
#include <cstddef>

namespace quarn {

// What a registry request may cost before it counts as failed (and the add command falls
// back to the embedded copy). There is deliberately no limit on the total time: a slow
// but steady registry is never cut off.
struct FetchLimits {
  // Name resolution, TCP connect, proxy tunnel and TLS handshake of one connection.
  std::chrono::milliseconds connect_timeout;
  // Silence: nothing received since the connection was ready or since the last bytes.
  std::chrono::milliseconds stall_timeout;
  // The largest body kept; one byte more ends the transfer. Components are a few KB.
  std::size_t max_body_bytes;
};

inline constexpr FetchLimits kRegistryLimits{
    .connect_timeout = std::chrono::seconds(10),
    .stall_timeout = std::chrono::seconds(30),
    .max_body_bytes = std::size_t{16} << 20,
};

}  // namespace quarn
