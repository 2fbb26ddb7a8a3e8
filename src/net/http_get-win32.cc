// The HTTP client of Windows: WinHTTP, so requests use the system's TLS, trust store and
// proxy setting. It runs in synchronous mode on the calling thread.
#include "net/http_get.h"

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <memory>

#include "net/proxy_environment.h"
#include "net/redirect_location.h"
#include "net/winhttp_support.h"
#include "utils/wide-win32.h"

namespace quarn {
namespace {

struct HandleCloser {
  void operator()(HINTERNET handle) const { WinHttpCloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// What the status callback saw of the exchange: whether the request of the latest hop
// (the first one or a redirect's) went out, so a time-out before it is the connect's.
struct Progress {
  bool request_sent = false;
};

void CALLBACK on_status(HINTERNET, DWORD_PTR context, DWORD status, LPVOID, DWORD) {
  auto* progress = reinterpret_cast<Progress*>(context);
  if (progress == nullptr) return;
  if (status == WINHTTP_CALLBACK_STATUS_SENDING_REQUEST) progress->request_sent = true;
}

struct Failure {
  const HttpLimits& limits;
  const Progress& progress;

  Error operator()() const {
    const DWORD code = GetLastError();
    // Some WinHTTP builds pass on the socket's own time-out code.
    if (code == ERROR_WINHTTP_TIMEOUT || code == WSAETIMEDOUT) {
      if (!progress.request_sent) {
        return Error("No connection to the server within " +
                     std::to_string(limits.connect_timeout.count()) +
                     " ms: " + winhttp_error_text(code));
      }
      return Error("The server sent nothing for " + std::to_string(limits.stall_timeout.count()) +
                   " ms");
    }
    return Error(winhttp_error_text(code));
  }
};

Error too_large(const HttpLimits& limits) {
  return Error("HTTP response larger than " + std::to_string(limits.max_body_bytes) + " bytes");
}

// The session, with the proxy that the environment names for this URL, else the system's.
Result<Handle> open_session(const CrackedUrl& url) {
  ProxyRoute route = proxy_route(url.https ? "https" : "http", url.host, process_environment);
  HINTERNET session = nullptr;
  if (route.kind == ProxyRoute::Kind::kProxy) {
    Result<std::wstring> proxy = winhttp_proxy_name(route.proxy);
    if (!proxy) return fail(std::move(proxy.error()));
    session = WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NAMED_PROXY, proxy->c_str(), L"", 0);
  } else if (route.kind == ProxyRoute::Kind::kDirect) {
    session = WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                          WINHTTP_NO_PROXY_BYPASS, 0);
  } else {
    session = open_system_proxy_session();
  }
  if (session == nullptr) return fail(winhttp_error_text(GetLastError()));
  return Handle(session);
}

std::optional<std::string> content_type(HINTERNET request) {
  DWORD size = 0;
  WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_TYPE, WINHTTP_HEADER_NAME_BY_INDEX,
                      WINHTTP_NO_OUTPUT_BUFFER, &size, WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return std::nullopt;
  std::wstring value(size / sizeof(wchar_t), L'\0');
  if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_TYPE, WINHTTP_HEADER_NAME_BY_INDEX,
                           value.data(), &size, WINHTTP_NO_HEADER_INDEX)) {
    return std::nullopt;
  }
  value.resize(size / sizeof(wchar_t));
  return header_bytes(value);
}

// The declared length of the body, when the response declares one.
std::optional<unsigned long long> content_length(HINTERNET request) {
  wchar_t value[32];
  DWORD size = sizeof value;
  if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX,
                           value, &size, WINHTTP_NO_HEADER_INDEX)) {
    return std::nullopt;
  }
  unsigned long long length = 0;
  for (const wchar_t* c = value; *c != L'\0'; ++c) {
    if (*c < L'0' || *c > L'9' || length > (~0ULL - 9) / 10) return std::nullopt;
    length = length * 10 + static_cast<unsigned>(*c - L'0');
  }
  return length;
}

Result<std::string> read_body(HINTERNET request, const HttpLimits& limits, const Failure& failure) {
  const std::optional<unsigned long long> declared = content_length(request);
  if (declared && *declared > limits.max_body_bytes) return fail(too_large(limits));
  std::string body;
  if (declared) body.reserve(static_cast<std::size_t>(*declared));
  while (true) {
    DWORD available = 0;
    if (!WinHttpQueryDataAvailable(request, &available)) return fail(failure());
    if (available == 0) break;
    if (available > limits.max_body_bytes - body.size()) return fail(too_large(limits));
    const std::size_t old_size = body.size();
    body.resize(old_size + available);
    DWORD read = 0;
    if (!WinHttpReadData(request, body.data() + old_size, available, &read)) {
      return fail(failure());
    }
    body.resize(old_size + read);
  }
  // WinHTTP ends a body quietly when the connection closes before the declared length.
  if (declared && body.size() != *declared) {
    return fail("HTTP response ended after " + std::to_string(body.size()) + " of " +
                std::to_string(*declared) + " bytes");
  }
  return body;
}

std::optional<std::string> location(HINTERNET request) {
  DWORD size = 0;
  WinHttpQueryHeaders(request, WINHTTP_QUERY_LOCATION, WINHTTP_HEADER_NAME_BY_INDEX,
                      WINHTTP_NO_OUTPUT_BUFFER, &size, WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return std::nullopt;
  std::wstring value(size / sizeof(wchar_t), L'\0');
  if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_LOCATION, WINHTTP_HEADER_NAME_BY_INDEX,
                           value.data(), &size, WINHTTP_NO_HEADER_INDEX)) {
    return std::nullopt;
  }
  value.resize(size / sizeof(wchar_t));
  return to_utf8(value);
}

// One request, its own session and connection: the proxy is chosen for each URL.
struct Exchange {
  Handle session;
  Handle connection;
  Handle request;
  DWORD status = 0;
};

Result<Exchange> exchange(const std::string& url, const HttpLimits& limits, Progress& progress,
                          const Failure& failure) {
  Result<CrackedUrl> cracked = crack_web_url(url);
  if (!cracked) return fail(std::move(cracked.error()));
  Exchange done;
  Result<Handle> session = open_session(*cracked);
  if (!session) return fail(std::move(session.error()));
  done.session = std::move(*session);
  const int connect_ms = static_cast<int>(limits.connect_timeout.count());
  const int stall_ms = static_cast<int>(limits.stall_timeout.count());
  WinHttpSetTimeouts(done.session.get(), connect_ms, connect_ms, stall_ms, stall_ms);
  done.connection.reset(
      WinHttpConnect(done.session.get(), cracked->host_name.c_str(), cracked->port, 0));
  if (!done.connection) return fail(winhttp_error_text(GetLastError()));
  done.request.reset(WinHttpOpenRequest(done.connection.get(), L"GET", cracked->path.c_str(),
                                        nullptr, WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                        cracked->https ? WINHTTP_FLAG_SECURE : 0));
  if (!done.request) return fail(winhttp_error_text(GetLastError()));
  configure_request(done.request.get(), *cracked, limits);
  progress.request_sent = false;
  WinHttpSetStatusCallback(done.request.get(), on_status, WINHTTP_CALLBACK_FLAG_SEND_REQUEST, 0);
  if (!WinHttpSendRequest(done.request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                          WINHTTP_NO_REQUEST_DATA, 0, 0, reinterpret_cast<DWORD_PTR>(&progress)) ||
      !WinHttpReceiveResponse(done.request.get(), nullptr)) {
    return fail(failure());
  }
  DWORD size = sizeof done.status;
  if (!WinHttpQueryHeaders(
          done.request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
          WINHTTP_HEADER_NAME_BY_INDEX, &done.status, &size, WINHTTP_NO_HEADER_INDEX)) {
    return fail(failure());
  }
  return done;
}

// As many redirects as curl follows.
constexpr int kMaxRedirects = 10;

}  // namespace

Result<HttpResponse> http_get(const std::string& url, const HttpLimits& limits) {
  Progress progress;
  Failure failure{limits, progress};
  std::string current = url;
  for (int redirects = 0;; ++redirects) {
    Result<Exchange> done = exchange(current, limits, progress, failure);
    if (!done) return fail(std::move(done.error()));
    // Redirects are followed here rather than by WinHTTP, which would take a Location
    // with another scheme (ftp:, file:) for a path on the same server.
    std::optional<std::string> target;
    if (is_redirect_status(done->status)) target = location(done->request.get());
    if (target) {
      if (redirects == kMaxRedirects) return fail("Too many redirects");
      Result<std::string> next = redirect_target(current, *target);
      if (!next) return fail(std::move(next.error()));
      current = std::move(*next);
      continue;
    }
    HttpResponse response;
    response.status = static_cast<long>(done->status);
    if (!is_success_status(response.status)) return response;
    response.content_type = content_type(done->request.get());
    Result<std::string> body = read_body(done->request.get(), limits, failure);
    if (!body) return fail(std::move(body.error()));
    response.body = std::move(*body);
    return response;
  }
}

void shutdown_http_client() {}

}  // namespace quarn
