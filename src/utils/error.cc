#include "utils/error.h"

#include <cerrno>
#include <cstring>

namespace quarn {

Error Error::from_os(int code) {
  return Error(std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")");
}

Error Error::last_os_error() {
  return from_os(errno);
}

Error Error::context(std::string outer) && {
  Error wrapped(std::move(outer));
  wrapped.causes.reserve(causes.size() + 1);
  wrapped.causes.push_back(std::move(message));
  for (auto& cause : causes) wrapped.causes.push_back(std::move(cause));
  return wrapped;
}

}  // namespace quarn
