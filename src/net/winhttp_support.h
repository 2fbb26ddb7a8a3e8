#pragma once

// The pieces of the WinHTTP request that are not the exchange itself: URL and proxy
// names, the session's proxy, the request's options and error texts. Windows only.
#include <windows.h>
#include <winhttp.h>

#include <optional>
#include <string>
#include <string_view>

#include "net/credential_policy.h"
#include "net/http_limits.h"
#include "utils/error.h"

namespace quarn {

struct CrackedUrl {
  bool https = false;
  std::string host;        // as the URL writes it, for the proxy rules; no IPv6 brackets
  std::wstring host_name;  // for WinHttpConnect
  INTERNET_PORT port = 0;
  std::wstring path;  // path and query
  // The user name and password written in the URL (user:password@), decoded.
  std::optional<UserCredentials> user;
};

// An absolute http or https URL in its parts; any other URL fails.
Result<CrackedUrl> crack_web_url(const std::string& url);

// The scheme, host and port that the URL's credentials are bound to.
UrlOrigin origin_of(const CrackedUrl& url);

// The WinHTTP proxy name ("host:port") for a proxy URL as curl reads it: the scheme may be
// left out; only HTTP proxies are spoken to.
Result<std::wstring> winhttp_proxy_name(const std::string& proxy_url);

// A session that takes the system's proxy setting (automatic detection, a configuration
// script or a named proxy), or nullptr with the error in GetLastError.
HINTERNET open_system_proxy_session();

// No redirects (the caller follows them), no cookies and no automatic logon with the
// user's credentials; the limits.
void configure_request(HINTERNET request, const CrackedUrl& url, const HttpLimits& limits);

// The value of the response header that `query` (WINHTTP_QUERY_...) names, if it is there.
std::optional<std::wstring> response_header(HINTERNET request, DWORD query);

// A header value as its bytes: WinHTTP widens each byte of a header to one character.
std::string header_bytes(std::wstring_view value);

// WinHTTP's name for the error (ERROR_WINHTTP_TIMEOUT: ...) when it has one, the system's
// message, then " (os error N)".
std::string winhttp_error_text(DWORD code);

}  // namespace quarn
