/*
 * Turns URLs and proxy settings into the forms WinHTTP takes, and handles what surrounds a
 * request: the session's proxy, the request's options, header reading and error text.
 * crack_web_url and winhttp_proxy_name both go through crack, whose URL_COMPONENTS point into the
 * wide string it was given rather than holding copies, so that string must stay alive while the
 * parts are read. origin_of works on a cracked URL, response_header feeds header_bytes, and
 * winhttp_error_text puts winhttp_error_name's constant name before the system's message.
 */
#include "net/winhttp_support.h"

#include <memory>

#include "utils/ascii.h"
#include "utils/wide-win32.h"

namespace quarn {
namespace {

// `components` means something only when `ok` is true, and its text pointers lead into the string
// handed to crack.
struct Parts {
  URL_COMPONENTS components{};
  bool ok = false;
};

// WinHttpCrackUrl with every part pointed to in `wide`.
Parts crack(const std::wstring& wide) {
  Parts parts;
  parts.components.dwStructSize = sizeof parts.components;
  // A length of -1 with a null pointer has WinHttpCrackUrl point the field into the input instead
  // of copying into a buffer.
  parts.components.dwSchemeLength = static_cast<DWORD>(-1);
  parts.components.dwHostNameLength = static_cast<DWORD>(-1);
  parts.components.dwUserNameLength = static_cast<DWORD>(-1);
  parts.components.dwPasswordLength = static_cast<DWORD>(-1);
  parts.components.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.components.dwExtraInfoLength = static_cast<DWORD>(-1);
  // Flags 0 asks for no decoding, so a user name and password come back percent-encoded;
  // crack_web_url decodes them itself.
  parts.ok =
      WinHttpCrackUrl(wide.c_str(), static_cast<DWORD>(wide.size()), 0, &parts.components) != FALSE;
  return parts;
}

// WinHTTP's names for its errors, which its documentation and search engines know, while
// the system's message may be missing (wine has few) or in the user's language.
const char* winhttp_error_name(DWORD code) {
// Each use becomes a case that returns the constant's own spelling: ERROR_WINHTTP_TIMEOUT gives
// "ERROR_WINHTTP_TIMEOUT".
#define QUARN_NAMED(name) \
  case name:              \
    return #name
  switch (code) {
    QUARN_NAMED(ERROR_WINHTTP_TIMEOUT);
    QUARN_NAMED(ERROR_WINHTTP_INTERNAL_ERROR);
    QUARN_NAMED(ERROR_WINHTTP_INVALID_URL);
    QUARN_NAMED(ERROR_WINHTTP_UNRECOGNIZED_SCHEME);
    QUARN_NAMED(ERROR_WINHTTP_NAME_NOT_RESOLVED);
    QUARN_NAMED(ERROR_WINHTTP_OPERATION_CANCELLED);
    QUARN_NAMED(ERROR_WINHTTP_CANNOT_CONNECT);
    QUARN_NAMED(ERROR_WINHTTP_CONNECTION_ERROR);
    QUARN_NAMED(ERROR_WINHTTP_RESEND_REQUEST);
    QUARN_NAMED(ERROR_WINHTTP_LOGIN_FAILURE);
    QUARN_NAMED(ERROR_WINHTTP_CLIENT_AUTH_CERT_NEEDED);
    QUARN_NAMED(ERROR_WINHTTP_SECURE_CERT_DATE_INVALID);
    QUARN_NAMED(ERROR_WINHTTP_SECURE_CERT_CN_INVALID);
    QUARN_NAMED(ERROR_WINHTTP_SECURE_INVALID_CA);
    QUARN_NAMED(ERROR_WINHTTP_SECURE_CERT_REV_FAILED);
    QUARN_NAMED(ERROR_WINHTTP_SECURE_CHANNEL_ERROR);
    QUARN_NAMED(ERROR_WINHTTP_SECURE_INVALID_CERT);
    QUARN_NAMED(ERROR_WINHTTP_SECURE_CERT_REVOKED);
    QUARN_NAMED(ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE);
    QUARN_NAMED(ERROR_WINHTTP_SECURE_FAILURE);
    QUARN_NAMED(ERROR_WINHTTP_INVALID_SERVER_RESPONSE);
    QUARN_NAMED(ERROR_WINHTTP_REDIRECT_FAILED);
    QUARN_NAMED(ERROR_WINHTTP_BAD_AUTO_PROXY_SCRIPT);
    QUARN_NAMED(ERROR_WINHTTP_UNABLE_TO_DOWNLOAD_SCRIPT);
    QUARN_NAMED(ERROR_WINHTTP_AUTODETECTION_FAILED);
    QUARN_NAMED(ERROR_WINHTTP_HEADER_SIZE_OVERFLOW);
    // Lies outside the WinHTTP range, so winhttp_error_text takes its message from the system
    // table, not from winhttp.dll.
    QUARN_NAMED(WSAETIMEDOUT);
    default:
      // With no name, winhttp_error_text prints the message alone.
      return nullptr;
  }
#undef QUARN_NAMED
}

}  // namespace

Result<CrackedUrl> crack_web_url(const std::string& url) {
  // `wide` lives to the end of the function, which keeps every pointer in `c` valid.
  const std::wstring wide = to_wide(url);
  Parts parts = crack(wide);
  const URL_COMPONENTS& c = parts.components;
  if (!parts.ok || (c.nScheme != INTERNET_SCHEME_HTTP && c.nScheme != INTERNET_SCHEME_HTTPS) ||
      c.dwHostNameLength == 0) {
    return fail("Invalid URL '" + without_user_info(url) + "'");
  }
  CrackedUrl cracked;
  cracked.https = c.nScheme == INTERNET_SCHEME_HTTPS;
  // host_name keeps an IPv6 literal's brackets for WinHttpConnect; host drops them, so "[::1]"
  // becomes "::1".
  cracked.host_name.assign(c.lpszHostName, c.dwHostNameLength);
  cracked.host = to_utf8(cracked.host_name);
  // The size check keeps a lone "[" from being cut to a negative length.
  if (cracked.host.size() >= 2 && cracked.host.front() == '[' && cracked.host.back() == ']') {
    cracked.host = cracked.host.substr(1, cracked.host.size() - 2);
  }
  cracked.port = c.nPort;
  cracked.path.assign(c.lpszUrlPath, c.dwUrlPathLength);
  // Path and extra info together: "/a" and "?q=1" give "/a?q=1".
  cracked.path.append(c.lpszExtraInfo, c.dwExtraInfoLength);
  if (cracked.path.empty()) cracked.path = L"/";
  if (c.dwUserNameLength > 0 || c.dwPasswordLength > 0) {
    cracked.user = UserCredentials{
        percent_decoded(to_utf8(std::wstring_view(c.lpszUserName, c.dwUserNameLength))),
        percent_decoded(to_utf8(std::wstring_view(c.lpszPassword, c.dwPasswordLength)))};
  }
  return cracked;
}

UrlOrigin origin_of(const CrackedUrl& url) {
  UrlOrigin origin{url.https ? "https" : "http", url.host, url.port};
  // ASCII-only lowering: "Reg.Example.COM" becomes "reg.example.com", and bytes above 0x7F stay as
  // they are.
  for (char& c : origin.host) c = ascii_lower(c);
  return origin;
}

Result<std::wstring> winhttp_proxy_name(const std::string& proxy_url) {
  // As curl reads the variable: no scheme means HTTP, no port means 1080.
  const bool has_scheme = proxy_url.find("://") != std::string::npos;
  std::wstring wide = to_wide(has_scheme ? proxy_url : "http://" + proxy_url);
  // The port is decided from the text. The host part runs from after "://" to the first of "/?#",
  // with any user info up to the first "@" removed. It has a port when a ':' is found that no ']'
  // follows. So "[::1]" has none, "[::1]:8080" has one, and "u:p@proxy" has none.
  const bool has_port = [&] {
    std::wstring_view rest(wide);
    // "://" is always found here, because a scheme was added above when it was missing.
    rest.remove_prefix(rest.find(L"://") + 3);
    rest = rest.substr(0, rest.find_first_of(L"/?#"));
    rest.remove_prefix(rest.find(L'@') == std::wstring_view::npos ? 0 : rest.find(L'@') + 1);
    const std::size_t colon = rest.rfind(L':');
    return colon != std::wstring_view::npos && rest.find(L']', colon) == std::wstring_view::npos;
  }();
  Parts parts = crack(wide);
  const URL_COMPONENTS& c = parts.components;
  if (!parts.ok || c.nScheme != INTERNET_SCHEME_HTTP || c.dwHostNameLength == 0) {
    return fail("Unusable proxy '" + without_user_info(proxy_url) +
                "': only HTTP proxies are supported");
  }
  std::wstring name(c.lpszHostName, c.dwHostNameLength);
  name += L":" + std::to_wstring(has_port ? c.nPort : 1080);
  return name;
}

HINTERNET open_system_proxy_session() {
  // Windows 8.1 and later resolve automatic detection, configuration scripts and the
  // named proxy of the user's setting themselves.
  HINTERNET session = WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                  WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
  // A null session means the automatic access type was refused, so the user's own setting is read
  // instead.
  if (session != nullptr) return session;
  // Elsewhere the user's named proxy, if there is one.
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config{};
  const bool read = WinHttpGetIEProxyConfigForCurrentUser(&config) != FALSE;
  // A named proxy comes with its bypass list, or "" when there is none; without one, the session
  // goes out directly.
  if (read && config.lpszProxy != nullptr) {
    session = WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NAMED_PROXY, config.lpszProxy,
                          config.lpszProxyBypass != nullptr ? config.lpszProxyBypass : L"", 0);
  } else {
    session = WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                          WINHTTP_NO_PROXY_BYPASS, 0);
  }
  // The strings are released only when the read filled `config`, and only after WinHttpOpen has
  // been given them.
  if (read) {
    GlobalFree(config.lpszAutoConfigUrl);
    GlobalFree(config.lpszProxy);
    GlobalFree(config.lpszProxyBypass);
  }
  return session;
}

void configure_request(HINTERNET request, const CrackedUrl&, const HttpLimits& limits) {
  // With redirects off, each 3xx comes back to the caller, which follows it itself.
  DWORD features = WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_REDIRECTS;
  WinHttpSetOption(request, WINHTTP_OPTION_DISABLE_FEATURE, &features, sizeof features);
  // TLS 1.2 and later, as curl asks for.
  DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;
  WinHttpSetOption(request, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols);
  // The high level sends the user's logon credentials to no server on its own.
  DWORD logon = WINHTTP_AUTOLOGON_SECURITY_LEVEL_HIGH;
  WinHttpSetOption(request, WINHTTP_OPTION_AUTOLOGON_POLICY, &logon, sizeof logon);
  // The wait for a response head is silence too.
  DWORD stall = static_cast<DWORD>(limits.stall_timeout.count());
  WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &stall, sizeof stall);
}

std::optional<std::wstring> response_header(HINTERNET request, DWORD query) {
  DWORD size = 0;
  // A first call without a buffer only learns the size in bytes. A missing header fails with an
  // error other than ERROR_INSUFFICIENT_BUFFER, and gives nullopt.
  WinHttpQueryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &size,
                      WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return std::nullopt;
  // The size is in bytes, so it is halved into wide characters.
  std::wstring value(size / sizeof(wchar_t), L'\0');
  if (!WinHttpQueryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &size,
                           WINHTTP_NO_HEADER_INDEX)) {
    return std::nullopt;
  }
  // The second call leaves in `size` the bytes it wrote, so this trims the spare room the first
  // call asked for.
  value.resize(size / sizeof(wchar_t));
  return value;
}

std::string header_bytes(std::wstring_view value) {
  std::string bytes;
  bytes.reserve(value.size());
  // Anything outside ASCII only has to stay outside it: such a header is not read.
  for (wchar_t c : value) bytes += c < 0x80 ? static_cast<char>(c) : '\xFF';
  return bytes;
}

std::string winhttp_error_text(DWORD code) {
  DWORD flags =
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  HMODULE module = nullptr;
  // Messages in the WinHTTP range live in winhttp.dll's table; all other codes are looked up in
  // the system's.
  if (code >= WINHTTP_ERROR_BASE && code <= WINHTTP_ERROR_LAST) {
    module = GetModuleHandleW(L"winhttp.dll");
    flags |= FORMAT_MESSAGE_FROM_HMODULE;
  }
  wchar_t* buffer = nullptr;
  const DWORD length =
      FormatMessageW(flags, module, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer is allocated for us and goes back through
  // LocalFree. Length 0 means no message, and "WinHTTP error" stands in.
  std::string text = length > 0 ? to_utf8(std::wstring_view(buffer, length)) : "WinHTTP error";
  LocalFree(buffer);
  // System messages end in a line break, which would otherwise sit before " (os error".
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  if (const char* name = winhttp_error_name(code)) text = std::string(name) + ": " + text;
  // The result reads "ERROR_WINHTTP_TIMEOUT: <message> (os error N)".
  return text + " (os error " + std::to_string(code) + ")";
}

}  // namespace quarn
