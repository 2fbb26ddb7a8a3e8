// The HTTP client of Linux and macOS: libcurl, loaded on the first request.
#include "net/http_get.h"

#include <memory>

#include "net/curl_library.h"
#include "net/curl_transfer.h"

namespace quarn {
namespace {

struct EasyCleanup {
  const CurlApi* api;
  void operator()(CURL* handle) const { api->easy_cleanup(handle); }
};
struct UrlCleanup {
  const CurlApi* api;
  void operator()(CURLU* url) const { api->url_cleanup(url); }
};

Result<HttpResponse> perform_get(const CurlApi& api, const std::string& url,
                                 const HttpLimits& limits) {
  // The URL must parse on its own, as an absolute URL: no scheme is guessed for it.
  std::unique_ptr<CURLU, UrlCleanup> parsed(api.url(), UrlCleanup{&api});
  if (!parsed) return fail("Out of memory");
  if (CURLUcode code = api.url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0);
      code != CURLUE_OK) {
    return fail("Invalid URL '" + url + "' (URL error " + std::to_string(code) + ")");
  }
  char error_text[CURL_ERROR_SIZE] = "";  // outlives the handle that writes it
  std::unique_ptr<CURL, EasyCleanup> handle(api.easy_init(), EasyCleanup{&api});
  if (!handle) return fail("Failed to create an HTTP client");

  CURL* easy = handle.get();
  CurlTransfer transfer(api, easy, limits);
  api.easy_setopt(easy, CURLOPT_CURLU, parsed.get());
  api.easy_setopt(easy, CURLOPT_ERRORBUFFER, error_text);
  api.easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  api.easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
  // Plain HTTP and HTTPS only, also for redirects. The library is loaded at run time and
  // may be older than these headers: when it does not know the named form, the bit-mask
  // form that every version knows sets the same limit.
  const long web_protocols = CURLPROTO_HTTP | CURLPROTO_HTTPS;
#if CURL_AT_LEAST_VERSION(7, 85, 0)
  if (api.easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") != CURLE_OK ||
      api.easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") != CURLE_OK)
#endif
  {
    if (api.easy_setopt(easy, CURLOPT_PROTOCOLS, web_protocols) != CURLE_OK ||
        api.easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS, web_protocols) != CURLE_OK) {
      return fail("The HTTP library cannot limit requests to HTTP and HTTPS");
    }
  }
  transfer.attach();

  // A body cut short (a declared length not reached, a reset connection, an unfinished
  // chunked body) is an error here, so a partial body is never returned.
  if (CURLcode code = api.easy_perform(easy); code != CURLE_OK && !transfer.body_refused()) {
    return fail(transfer.failure(code, error_text));
  }
  HttpResponse response;
  response.status = transfer.status();
  if (!transfer.succeeded()) return response;
  if (std::optional<std::string_view> type = transfer.content_type()) {
    response.content_type = std::string(*type);
  }
  response.body = transfer.take_body();
  return response;
}

}  // namespace

Result<HttpResponse> http_get(const std::string& url, const HttpLimits& limits) {
  Result<const CurlApi*> api = http_library();
  if (!api) return fail(std::move(api.error()));
  return perform_get(**api, url, limits);
}

void shutdown_http_client() {
  shutdown_http_library();
}

}  // namespace quarn
