#pragma once
// Windows only: an environment variable as the system's wide calls want it.

#include <optional>
#include <string>

namespace quarn {

// The UTF-16 value of `name` as set (the empty text included), or nothing when it is unset.
// For a variable of utils/environment.h's table that a wide call takes as it is (PATH).
std::optional<std::wstring> process_environment_wide(const wchar_t* name);

}  // namespace quarn
