#include "utils/display_path.h"

namespace quarn {

std::string display_path(std::string_view path, char separator) {
  std::string shown(path);
  if (separator != '\\') return shown;
  for (char& c : shown) {
    if (c == '/') c = '\\';
  }
  return shown;
}

}  // namespace quarn
