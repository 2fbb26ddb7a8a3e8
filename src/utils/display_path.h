#pragma once

#include <string>
#include <string_view>

namespace quarn {

// Paths as messages show them. quarn.json's values, and the paths quarn makes from them, may
// mix both slashes on Windows, where a user expects the system's backslash throughout; file
// contents and import specifiers keep their forward slashes and never pass through here.

// The separator that messages show in paths: the system's own.
#ifdef _WIN32
inline constexpr char kDisplaySeparator = '\\';
#else
inline constexpr char kDisplaySeparator = '/';
#endif

// `path` as a message shows it, with one separator throughout: `separator`, the system's own
// unless a test asks for the other. A backslash separates only where it is the separator
// shown (Windows, which takes both slashes); elsewhere it is part of a name and stays, so
// with '/' the path is shown as written. Control characters are shown as \xNN
// (with_controls_escaped), so that a path stays one line and cannot steer the terminal.
std::string display_path(std::string_view path, char separator = kDisplaySeparator);

}  // namespace quarn
