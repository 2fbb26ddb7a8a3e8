// Reading this process's environment on POSIX systems.
#include <cstdlib>

#include "utils/environment.h"

namespace quarn {

std::optional<std::string> process_environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace quarn
