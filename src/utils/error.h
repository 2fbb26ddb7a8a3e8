#pragma once

#include <string>
#include <vector>

#include <tl/expected.hpp>

namespace quarn {

// The one error type of the program: an outermost message and the chain of its causes,
// outermost first. Failures travel upward as values and are reported once, at the entry.
struct Error {
  std::string message;
  std::vector<std::string> causes;

  explicit Error(std::string message_text) : message(std::move(message_text)) {}

  // The system's text for error number `code`, then " (os error N)": an errno value on
  // POSIX systems, a Windows error code (GetLastError) on Windows.
  static Error from_os(int code);
  // The same for the calling thread's latest error (errno, or GetLastError()).
  static Error last_os_error();

  // Wraps this error under a new outermost message.
  Error context(std::string outer) &&;
};

template <typename T>
using Result = tl::expected<T, Error>;
using Status = tl::expected<void, Error>;

inline tl::unexpected<Error> fail(Error error) {
  return tl::unexpected<Error>(std::move(error));
}
inline tl::unexpected<Error> fail(std::string message) {
  return tl::unexpected<Error>(Error(std::move(message)));
}

}  // namespace quarn
