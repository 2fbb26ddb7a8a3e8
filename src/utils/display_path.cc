/*
 * Escapes controls, then turns forward slashes into backslashes only when the separator shown is a
 * backslash.
 */
#include "utils/display_path.h"

#include "utils/ascii.h"

namespace quarn {

std::string display_path(std::string_view path, char separator) {
  std::string shown = with_controls_escaped(path);
  if (separator != '\\') return shown;
  for (char& c : shown) {
    if (c == '/') c = '\\';
  }
  return shown;
}

}  // namespace quarn
