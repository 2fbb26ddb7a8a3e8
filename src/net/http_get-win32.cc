// The HTTP client of Windows: WinHTTP, so requests use the system's TLS, trust store and
// proxy setting. It runs in synchronous mode on the calling thread.
#include "net/http_get.h"

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <memory>

#include "net/debug_notes.h"
#include "net/proxy_environment.h"
#include "net/redirect_location.h"
#include "net/winhttp_support.h"
#include "net/winhttp_trust.h"
#include "terminal/debug_log.h"
#include "utils/wide-win32.h"

namespace quarn {
namespace {

struct HandleCloser {
  void operator()(HINTERNET handle) const { WinHttpCloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// What the status callback saw of the exchange: whether the request of the latest hop
// (the first one or a redirect's) went out, so a time-out before it is the connect's; and
// whether the server's certificate was refused.
struct Progress {
  bool request_sent = false;
  // When set, the connection's certificate must chain to the system's roots or to these
  // for `host_name` before anything is written on it.
  const NamedRoots* roots = nullptr;
  std::wstring host_name;
  bool refused = false;
};

void CALLBACK on_status(HINTERNET request, DWORD_PTR context, DWORD status, LPVOID, DWORD) {
  auto* progress = reinterpret_cast<Progress*>(context);
  if (progress == nullptr || status != WINHTTP_CALLBACK_STATUS_SENDING_REQUEST) return;
  progress->request_sent = true;
  // The handshake is done and the request not yet written: closing the request here stops
  // it, as Microsoft documents for a check of the server's certificate.
  if (progress->roots != nullptr &&
      !progress->roots->accept_server_of(request, progress->host_name)) {
    progress->refused = true;
    WinHttpCloseHandle(request);
  }
}

const char* const kRefusedCertificate =
    "The server's certificate chains neither to the system's roots nor to the named ones";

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

// The declared length of the body, when the response declares one.
std::optional<unsigned long long> content_length(HINTERNET request) {
  std::optional<std::wstring> value = response_header(request, WINHTTP_QUERY_CONTENT_LENGTH);
  if (!value || value->empty()) return std::nullopt;
  unsigned long long length = 0;
  for (wchar_t c : *value) {
    if (c < L'0' || c > L'9' || length > (~0ULL - 9) / 10) return std::nullopt;
    length = length * 10 + static_cast<unsigned>(c - L'0');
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

// One request, its own session and connection: the proxy is chosen for each URL.
struct Exchange {
  Handle session;
  Handle connection;
  Handle request;
  DWORD status = 0;
};

// What every hop of one GET shares.
struct Hops {
  const HttpLimits& limits;
  Progress& progress;
  const Failure& failure;
  const RequestAuthorization& authorization;
  const NamedRoots& roots;
  bool& certificates_noted;  // for QUARN_DEBUG, once per GET
};

Result<Exchange> send_hop(const std::string& url, const Hops& hops) {
  Result<CrackedUrl> cracked = crack_web_url(url);
  if (!cracked) return fail(std::move(cracked.error()));
  if (debug_enabled()) {
    const ProxyRoute route =
        proxy_route(cracked->https ? "https" : "http", cracked->host, process_environment);
    debug_line("GET " + without_user_info(url) + ", " +
               proxy_note(route, cracked->host, "the system's setting"));
    if (cracked->https && !hops.certificates_noted) {
      hops.certificates_noted = true;
      debug_line(certificates_note(process_trust_settings(), process_environment, false));
    }
  }
  Exchange done;
  Result<Handle> session = open_session(*cracked);
  if (!session) return fail(std::move(session.error()));
  done.session = std::move(*session);
  const int connect_ms = static_cast<int>(hops.limits.connect_timeout.count());
  const int stall_ms = static_cast<int>(hops.limits.stall_timeout.count());
  WinHttpSetTimeouts(done.session.get(), connect_ms, connect_ms, stall_ms, stall_ms);
  done.connection.reset(
      WinHttpConnect(done.session.get(), cracked->host_name.c_str(), cracked->port, 0));
  if (!done.connection) return fail(winhttp_error_text(GetLastError()));
  done.request.reset(WinHttpOpenRequest(done.connection.get(), L"GET", cracked->path.c_str(),
                                        nullptr, WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                        cracked->https ? WINHTTP_FLAG_SECURE : 0));
  if (!done.request) return fail(winhttp_error_text(GetLastError()));
  configure_request(done.request.get(), *cracked, hops.limits);
  Progress& progress = hops.progress;
  progress = Progress{};
  if (cracked->https && !hops.roots.empty()) {
    // WinHTTP lets a chain to an unknown root through; on_status checks it.
    progress.roots = &hops.roots;
    progress.host_name = to_wide(cracked->host);
    DWORD flags = SECURITY_FLAG_IGNORE_UNKNOWN_CA;
    WinHttpSetOption(done.request.get(), WINHTTP_OPTION_SECURITY_FLAGS, &flags, sizeof flags);
  }
  WinHttpSetStatusCallback(done.request.get(), on_status, WINHTTP_CALLBACK_FLAG_SEND_REQUEST, 0);
  // Sends the request with `headers` and reads the response's status.
  auto send = [&](const std::wstring& headers) -> Status {
    progress.request_sent = false;
    const BOOL sent = WinHttpSendRequest(
        done.request.get(), headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
        static_cast<DWORD>(headers.size()), WINHTTP_NO_REQUEST_DATA, 0, 0,
        reinterpret_cast<DWORD_PTR>(&progress));
    if (progress.refused) {
      done.request.release();  // closed by on_status
      return fail(kRefusedCertificate);
    }
    if (!sent || !WinHttpReceiveResponse(done.request.get(), nullptr)) return fail(hops.failure());
    // Should the callback not have come, the answer is still taken from an accepted server only.
    if (progress.roots != nullptr &&
        !progress.roots->accept_server_of(done.request.get(), progress.host_name)) {
      return fail(kRefusedCertificate);
    }
    DWORD size = sizeof done.status;
    if (!WinHttpQueryHeaders(
            done.request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
            WINHTTP_HEADER_NAME_BY_INDEX, &done.status, &size, WINHTTP_NO_HEADER_INDEX)) {
      return fail(hops.failure());
    }
    return {};
  };
  std::wstring credentials;
  if (std::optional<std::string> value = hops.authorization.value_for(origin_of(*cracked))) {
    credentials = L"Authorization: " + to_wide(*value) + L"\r\n";
  }
  // Where the certificate is checked here, credentials wait for a connection whose check
  // has passed: the request goes out without them first, and again with them when the
  // server did not answer it. Not every WinHTTP stops a request closed in the callback.
  const bool held_back = progress.roots != nullptr && !credentials.empty();
  if (Status sent = send(held_back ? std::wstring() : credentials); !sent)
    return fail(sent.error());
  if (held_back && !is_success_status(done.status)) {
    if (Status sent = send(credentials); !sent) return fail(sent.error());
  }
  return done;
}

// As many redirects as curl follows.
constexpr int kMaxRedirects = 10;

}  // namespace

Result<HttpResponse> http_get(const std::string& url, const HttpLimits& limits,
                              const HttpRequestOptions& options) {
  Result<CrackedUrl> first = crack_web_url(url);
  if (!first) return fail(std::move(first.error()));
  CredentialSources sources{first->user, options.bearer_token, std::nullopt, options.token_name,
                            options.credentials_withheld};
  if (Result<CrackedUrl> token_url = crack_web_url(options.token_origin_url)) {
    sources.token_origin = origin_of(*token_url);
  }
  const RequestAuthorization authorization(origin_of(*first), sources, user_netrc_credentials);
  debug_line("credentials: " + authorization.source());
  Progress progress;
  Failure failure{limits, progress};
  bool certificates_noted = false;
  const Hops hops{
      limits, progress, failure, authorization, process_named_roots(), certificates_noted};
  std::string current = url;
  for (int redirects = 0;; ++redirects) {
    Result<Exchange> done = send_hop(current, hops);
    if (!done) return fail(std::move(done.error()));
    // Redirects are followed here rather than by WinHTTP, which would take a Location
    // with another scheme (ftp:, file:) for a path on the same server.
    std::optional<std::string> target;
    if (is_redirect_status(done->status)) {
      if (std::optional<std::wstring> location =
              response_header(done->request.get(), WINHTTP_QUERY_LOCATION)) {
        target = to_utf8(*location);
      }
    }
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
    if (std::optional<std::wstring> type =
            response_header(done->request.get(), WINHTTP_QUERY_CONTENT_TYPE)) {
      response.content_type = header_bytes(*type);
    }
    Result<std::string> body = read_body(done->request.get(), limits, failure);
    if (!body) return fail(std::move(body.error()));
    response.body = std::move(*body);
    return response;
  }
}

void shutdown_http_client() {}

}  // namespace quarn
