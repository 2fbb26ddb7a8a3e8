#include <windows.h>

#include "utils/error.h"
#include "utils/wide-win32.h"

namespace quarn {

// The system's own text in the user's language, as other Windows programs show it.
Error Error::from_os(int code) {
  wchar_t* buffer = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text(buffer != nullptr ? buffer : L"", length);
  if (buffer != nullptr) ::LocalFree(buffer);
  // The texts end with a line break, which the one-line report must not carry.
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) {
    text.pop_back();
  }
  std::string message = text.empty() ? "Unknown error" : to_utf8(text);
  return Error(message + " (os error " + std::to_string(code) + ")");
}

Error Error::last_os_error() {
  return from_os(static_cast<int>(::GetLastError()));
}

}  // namespace quarn
