#include "utils/fs.h"

namespace quarn {

std::string parent_directory(const std::string& path) {
  std::size_t slash = path.find_last_of(kPathSeparators);
  if (slash == std::string::npos) return "";
  std::size_t end = path.find_last_not_of(kPathSeparators, slash);
  if (end == std::string::npos) return path.substr(0, 1);  // a file right under the root
#ifdef _WIN32
  // "C:\x" lives in "C:\", not in "C:", which names the drive's current directory.
  if (end == 1 && path[1] == ':') return path.substr(0, 3);
#endif
  return path.substr(0, end + 1);
}

}  // namespace quarn
