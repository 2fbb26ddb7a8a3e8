/*
 * Turns errno values into errors: strerror's text, then " (os error N)"; last_os_error reads
 * errno.
 */
#include <cerrno>
#include <cstring>

#include "utils/error.h"

namespace quarn {

Error Error::from_os(int code) {
  return Error(std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")");
}

Error Error::last_os_error() {
  return from_os(errno);
}

}  // namespace quarn
