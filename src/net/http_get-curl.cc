// The HTTP client of Linux and macOS: libcurl, loaded on the first request.
#include "net/http_get.h"

#include <cstdlib>
#include <memory>

#include "net/credential_policy.h"
#include "net/curl_library.h"
#include "net/curl_transfer.h"
#include "net/curl_trust.h"
#include "net/debug_notes.h"
#include "net/proxy_environment.h"
#include "net/redirect_location.h"
#include "net/trust_environment.h"
#include "terminal/debug_log.h"
#include "utils/ascii.h"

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
struct ListCleanup {
  const CurlApi* api;
  void operator()(curl_slist* list) const { api->slist_free_all(list); }
};
using ParsedUrl = std::unique_ptr<CURLU, UrlCleanup>;

std::optional<std::string> url_part(const CurlApi& api, CURLU* url, CURLUPart part,
                                    unsigned flags) {
  char* text = nullptr;
  if (api.url_get(url, part, &text, flags) != CURLUE_OK || text == nullptr) return std::nullopt;
  std::string copy(text);
  api.free(text);
  return copy;
}

// Parses `url` into `parsed`, which must parse on its own as an absolute URL: no scheme is
// guessed for it. The user and password written in it are taken out and returned: what
// each request carries is the credential policy's decision, not libcurl's.
Result<std::optional<UserCredentials>> set_url(const CurlApi& api, CURLU* parsed,
                                               const std::string& url) {
  if (CURLUcode code = api.url_set(parsed, CURLUPART_URL, url.c_str(), 0); code != CURLUE_OK) {
    std::string reason = "URL error " + std::to_string(code);
    if (api.url_strerror != nullptr) reason += std::string(": ") + api.url_strerror(code);
    return fail("Invalid URL '" + without_user_info(url) + "' (" + reason + ")");
  }
  std::optional<std::string> user = url_part(api, parsed, CURLUPART_USER, CURLU_URLDECODE);
  std::optional<std::string> password = url_part(api, parsed, CURLUPART_PASSWORD, CURLU_URLDECODE);
  api.url_set(parsed, CURLUPART_USER, nullptr, 0);
  api.url_set(parsed, CURLUPART_PASSWORD, nullptr, 0);
  if (!user && !password) return std::optional<UserCredentials>();
  return std::optional(UserCredentials{user.value_or(""), password.value_or("")});
}

UrlOrigin origin_of(const CurlApi& api, CURLU* url) {
  UrlOrigin origin;
  auto lower = [](std::string text) {
    for (char& c : text) c = ascii_lower(c);
    return text;
  };
  origin.scheme = lower(url_part(api, url, CURLUPART_SCHEME, 0).value_or(""));
  origin.host = lower(url_part(api, url, CURLUPART_HOST, 0).value_or(""));
  if (origin.host.size() >= 2 && origin.host.front() == '[' && origin.host.back() == ']') {
    origin.host = origin.host.substr(1, origin.host.size() - 2);
  }
  const std::string port = url_part(api, url, CURLUPART_PORT, CURLU_DEFAULT_PORT).value_or("0");
  origin.port = std::strtol(port.c_str(), nullptr, 10);
  return origin;
}

std::optional<UrlOrigin> token_origin(const CurlApi& api, const HttpRequestOptions& options) {
  if (options.bearer_token.empty()) return std::nullopt;
  ParsedUrl parsed(api.url(), UrlCleanup{&api});
  if (!parsed || !set_url(api, parsed.get(), options.token_origin_url)) return std::nullopt;
  return origin_of(api, parsed.get());
}

// Plain HTTP and HTTPS only, also for redirects. The library is loaded at run time and may
// be older than these headers: when it does not know the named form, the bit-mask form
// that every version knows sets the same limit.
Status limit_to_web_protocols(const CurlApi& api, CURL* easy) {
#if CURL_AT_LEAST_VERSION(7, 85, 0)
  if (api.easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK) return {};
#endif
  if (api.easy_setopt(easy, CURLOPT_PROTOCOLS, CURLPROTO_HTTP | CURLPROTO_HTTPS) != CURLE_OK) {
    return fail("The HTTP library cannot limit requests to HTTP and HTTPS");
  }
  return {};
}

// As many redirects as curl follows by default.
constexpr int kMaxRedirects = 10;

Result<HttpResponse> perform_get(const CurlApi& api, const std::string& url,
                                 const HttpLimits& limits, const HttpRequestOptions& options) {
  ParsedUrl parsed(api.url(), UrlCleanup{&api});
  if (!parsed) return fail("Out of memory");
  Result<std::optional<UserCredentials>> url_user = set_url(api, parsed.get(), url);
  if (!url_user) return fail(std::move(url_user.error()));
  const CredentialSources sources{std::move(*url_user), options.bearer_token,
                                  token_origin(api, options), options.token_name,
                                  options.credentials_withheld};
  const RequestAuthorization authorization(origin_of(api, parsed.get()), sources,
                                           user_netrc_credentials);
  debug_line("credentials: " + authorization.source());

  // Whatever the handle points to outlives it.
  char error_text[CURL_ERROR_SIZE] = "";
  CurlTrust& trust = process_curl_trust();
  bool trusted = false;
  std::unique_ptr<curl_slist, ListCleanup> headers(nullptr, ListCleanup{&api});
  std::unique_ptr<CURL, EasyCleanup> handle(api.easy_init(), EasyCleanup{&api});
  if (!handle) return fail("Failed to create an HTTP client");
  CURL* easy = handle.get();
  api.easy_setopt(easy, CURLOPT_ERRORBUFFER, error_text);
  if (Status limited = limit_to_web_protocols(api, easy); !limited) return fail(limited.error());

  // Redirects are followed here, so that each request carries exactly the credentials
  // that the policy gives its origin.
  std::string current = url;
  for (int redirects = 0;; ++redirects) {
    const UrlOrigin origin = origin_of(api, parsed.get());
    // libcurl reads the proxy variables itself, as proxy_route does (it knows no system
    // setting); a host that must be reached directly is taken past them (an empty proxy
    // name), and each hop decides anew.
    const ProxyRoute route = proxy_route(origin.scheme, origin.host, process_environment);
    api.easy_setopt(easy, CURLOPT_PROXY, route.kind == ProxyRoute::Kind::kDirect ? "" : nullptr);
    if (debug_enabled()) {
      debug_line("GET " + without_user_info(current) + ", " +
                 proxy_note(route, origin.host, "none"));
    }
    // The certificates matter from the first https request on; plain http never reads them.
    if (origin.scheme == "https" && !trusted) {
      if (debug_enabled()) {
        debug_line(certificates_note(process_trust_settings(), process_environment, true));
      }
      if (Status applied = trust.apply(api, easy); !applied) {
        return fail(std::move(applied.error()));
      }
      trusted = true;
      if (debug_enabled() && !trust.note().empty()) debug_line(trust.note());
    }
    curl_slist* hop_headers = nullptr;
    if (std::optional<std::string> value = authorization.value_for(origin)) {
      hop_headers = api.slist_append(nullptr, ("Authorization: " + *value).c_str());
      if (hop_headers == nullptr) return fail("Out of memory");
    }
    api.easy_setopt(easy, CURLOPT_HTTPHEADER, hop_headers);
    headers.reset(hop_headers);
    api.easy_setopt(easy, CURLOPT_CURLU, parsed.get());
    CurlTransfer transfer(api, easy, limits);
    transfer.attach();
    error_text[0] = '\0';
    // A body cut short (a declared length not reached, a reset connection, an unfinished
    // chunked body) is an error here, so a partial body is never returned.
    if (CURLcode code = api.easy_perform(easy); code != CURLE_OK && !transfer.body_refused()) {
      return fail(transfer.failure(code, error_text));
    }
    // The body of a redirect is refused unread, so libcurl does not resolve its Location.
    std::optional<std::string_view> location = transfer.location();
    if (is_redirect_status(transfer.status()) && location) {
      if (redirects == kMaxRedirects) return fail("Too many redirects");
      Result<std::string> next = redirect_target(current, *location);
      if (!next) return fail(std::move(next.error()));
      current = std::move(*next);
      // A user and password in the Location are the server's, and are not sent.
      if (auto set = set_url(api, parsed.get(), current); !set) return fail(std::move(set.error()));
      continue;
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
}

}  // namespace

Result<HttpResponse> http_get(const std::string& url, const HttpLimits& limits,
                              const HttpRequestOptions& options) {
  Result<const CurlApi*> api = http_library();
  if (!api) return fail(std::move(api.error()));
  return perform_get(**api, url, limits, options);
}

void shutdown_http_client() {
  shutdown_http_library();
}

}  // namespace quarn
