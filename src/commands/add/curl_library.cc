#include "commands/add/curl_library.h"
namespace quarn {
void shutdown_http_library() {}
}  // namespace quarn
