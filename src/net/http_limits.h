#pragma once

#include <chrono>
#include <cstddef>

namespace quarn {

// What one GET may cost before it counts as failed. There is deliberately no limit on the
// total time: a slow but steady server is never cut off.
struct HttpLimits {
  // Name resolution, TCP connect, proxy tunnel and TLS handshake of one connection.
  std::chrono::milliseconds connect_timeout;
  // Silence: nothing received since the connection was ready or since the last bytes.
  std::chrono::milliseconds stall_timeout;
  // The largest body kept; one byte more ends the transfer.
  std::size_t max_body_bytes;
};

}  // namespace quarn
