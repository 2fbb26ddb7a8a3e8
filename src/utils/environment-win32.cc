// Reading this process's environment on Windows: the UTF-16 block, whatever the code page.
#include "utils/environment-win32.h"

#include <windows.h>

#include "utils/environment.h"
#include "utils/wide-win32.h"

namespace quarn {

std::optional<std::wstring> process_environment_wide(const wchar_t* name) {
  // The size changes if another thread sets the variable in between: ask again.
  for (;;) {
    ::SetLastError(ERROR_SUCCESS);
    const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) {
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::wstring();
    }
    std::wstring value(size, L'\0');
    ::SetLastError(ERROR_SUCCESS);
    const DWORD written = ::GetEnvironmentVariableW(name, value.data(), size);
    if (written == 0 && ::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    if (written < size) {
      value.resize(written);
      return value;
    }
  }
}

std::optional<std::string> process_environment(const char* name) {
  std::optional<std::wstring> value = process_environment_wide(to_wide(name).c_str());
  if (!value) return std::nullopt;
  return to_utf8(*value);
}

}  // namespace quarn
