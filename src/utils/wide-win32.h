#pragma once
// Windows only: the UTF-16 text of the system's wide calls and the UTF-8 text of the rest of
// the program. Malformed input becomes U+FFFD rather than failing.

#include <string>
#include <string_view>

namespace quarn {

std::wstring to_wide(std::string_view utf8);
std::string to_utf8(std::wstring_view wide);

}  // namespace quarn
