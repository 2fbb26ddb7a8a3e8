#pragma once

#include <optional>
#include <string>

#include "net/http_limits.h"
#include "utils/error.h"

namespace quarn {

inline bool is_success_status(long status) {
  return status >= 200 && status <= 299;
}

// The final response of a GET, redirects followed: its status, its Content-Type when it
// has one, and its body exactly as received. The body of a status outside 200-299 is not
// read: it stays empty.
struct HttpResponse {
  long status = 0;
  std::optional<std::string> content_type;
  std::string body;
};

// One GET of `url`, an absolute http or https URL, with this system's HTTP client, its
// trust store and the proxy that the environment or the system names. Redirects are
// followed to http and https URLs only. Fails on any transfer failure, when the body
// breaks off, and when a limit of `limits` is passed.
Result<HttpResponse> http_get(const std::string& url, const HttpLimits& limits);

// Releases the HTTP client's process-wide state, if a request ever made any.
void shutdown_http_client();

}  // namespace quarn
