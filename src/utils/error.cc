/*
 * The interruption error, and wrapping under context: the old message becomes the first cause,
 * older causes follow, and the interrupted flag carries over.
 */
#include "utils/error.h"

namespace quarn {

Error Error::interruption() {
  Error error("Interrupted");
  error.interrupted = true;
  return error;
}

Error Error::context(std::string outer) && {
  Error wrapped(std::move(outer));
  wrapped.interrupted = interrupted;
  wrapped.causes.reserve(causes.size() + 1);
  wrapped.causes.push_back(std::move(message));
  for (auto& cause : causes) wrapped.causes.push_back(std::move(cause));
  return wrapped;
}

}  // namespace quarn
