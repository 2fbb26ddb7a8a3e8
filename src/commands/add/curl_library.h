#pragma once

namespace quarn {

// Releases the HTTP library's process-wide state if a request ever loaded it.
void shutdown_http_library();

}  // namespace quarn
