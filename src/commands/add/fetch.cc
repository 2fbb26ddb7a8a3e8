#include "commands/add/fetch.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <string_view>

#include "commands/add/curl_library.h"
#include "commands/add/decode.h"
#include "utils/ascii.h"

namespace quarn {
namespace {

constexpr const char* kStatusMessage = "Failed to fetch from registry";
// A declared length is trusted for the first allocation only up to this size.
constexpr curl_off_t kLargestReservation = curl_off_t{256} << 20;

bool is_success(long status) {
  return status >= 200 && status <= 299;
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         equals_ignoring_case(text.substr(0, prefix.size()), prefix);
}

std::string_view trim_header_value(std::string_view value) {
  auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!value.empty() && is_space(value.front())) value.remove_prefix(1);
  while (!value.empty() && is_space(value.back())) value.remove_suffix(1);
  return value;
}

struct Transfer {
  Transfer(const CurlApi& library, CURL* easy) : api(library), handle(easy) {}

  const CurlApi& api;
  CURL* handle;
  std::optional<std::string> content_type;  // of the latest response
  std::string body;
  bool body_started = false;
  bool status_refused = false;
};

long response_status(const Transfer& transfer) {
  long status = 0;
  transfer.api.easy_getinfo(transfer.handle, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

// Every response of the exchange (redirects, a proxy's CONNECT) begins with its status
// line, so only the final response's Content-Type survives.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    transfer.content_type.reset();
  } else if (!transfer.content_type && starts_with_ignoring_case(line, "content-type:")) {
    transfer.content_type = std::string(trim_header_value(line.substr(13)));
  }
  return size * count;
}

// The body of a refused status is never kept: its first piece ends the transfer.
size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  try {
    if (!transfer.body_started) {
      transfer.body_started = true;
      if (!is_success(response_status(transfer))) {
        transfer.status_refused = true;
        return 0;
      }
      curl_off_t length = -1;
      transfer.api.easy_getinfo(transfer.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
      if (length > 0) {
        transfer.body.reserve(static_cast<std::size_t>(std::min(length, kLargestReservation)));
      }
    }
    transfer.body.append(data, size * count);
  } catch (const std::exception&) {  // out of memory: a failed transfer
    return 0;
  }
  return size * count;
}

struct EasyCleanup {
  const CurlApi* api;
  void operator()(CURL* handle) const { api->easy_cleanup(handle); }
};
struct UrlCleanup {
  const CurlApi* api;
  void operator()(CURLU* url) const { api->url_cleanup(url); }
};

Result<std::string> perform_get(const CurlApi& api, const std::string& url) {
  if (url.find('\0') != std::string::npos) return fail("Registry URL contains a NUL byte");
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

  Transfer transfer{api, handle.get()};
  CURL* easy = handle.get();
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
  api.easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
  api.easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
  api.easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
  api.easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);

  // A body cut short (a declared length not reached, a reset connection, an unfinished
  // chunked body) is an error here, so a partial body is never returned.
  if (CURLcode code = api.easy_perform(easy); code != CURLE_OK) {
    if (transfer.status_refused) return fail(kStatusMessage);
    return fail(error_text[0] != '\0' ? std::string(error_text) : api.easy_strerror(code));
  }
  if (!is_success(response_status(transfer))) return fail(kStatusMessage);

  std::optional<std::string_view> content_type;
  if (transfer.content_type) content_type = *transfer.content_type;
  return decode_owned_body(std::move(transfer.body), content_type);
}

}  // namespace

Result<std::string> fetch_component_content(const std::string& name, const QuarnConfig& config) {
  if (!config.registry_url) return fail("No registry URL configured");
  const std::string url = *config.registry_url + "/ui/" + name + ".tsx";
  Result<const CurlApi*> api = http_library();
  if (!api) return fail(std::move(api.error()));
  return perform_get(**api, url);
}

}  // namespace quarn
