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

// What a GET may send besides what the URL and the environment say.
struct HttpRequestOptions {
  // A bearer token for the origin (scheme, host and port) of `token_origin_url`, sent as
  // "Authorization: Bearer {token}" to that origin only. Empty for none.
  std::string bearer_token;
  std::string token_origin_url;
  // What debug lines call the token's source, such as the variable it was read from.
  std::string token_name = "the bearer token";
  // When not empty, the GET carries no credentials at all (none written in the URL, no
  // token, no .netrc entry), and debug lines give this as the reason.
  std::string credentials_withheld;
};

// One GET of `url`, an absolute http or https URL, with this system's HTTP client, its
// trust store as the environment amends it (see trust_environment.h) and the proxy that
// the environment or the system names. Redirects are followed to http and https URLs only.
// Credentials, unless `options` withholds them: those written in the URL, else the bearer
// token of `options`, else the user's .netrc entry for the host, for the first URL's origin
// only (see credential_policy.h). Fails on any transfer failure, when the body breaks off, and when
// a limit of `limits` is passed. No message carries a credential.
Result<HttpResponse> http_get(const std::string& url, const HttpLimits& limits,
                              const HttpRequestOptions& options = {});

// Releases the HTTP client's process-wide state, if a request ever made any.
void shutdown_http_client();

}  // namespace quarn
