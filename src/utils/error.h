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
  // The user interrupted the run (Ctrl-C): what was left undone has been said already, so the
  // entry reports nothing more and ends with kInterruptedExitStatus.
  bool interrupted = false;

  explicit Error(std::string message_text) : message(std::move(message_text)) {}

  // The system's text for error number `code`, then " (os error N)": an errno value on
  // POSIX systems, a Windows error code (GetLastError) on Windows.
  static Error from_os(int code);
  // The same for the calling thread's latest error (errno, or GetLastError()).
  static Error last_os_error();

  // The failure of a run that the user interrupted.
  static Error interruption();

  // Wraps this error under a new outermost message.
  Error context(std::string outer) &&;
};

// The exit status of a run that the user interrupted, as callers know it from other programs:
// 128 + SIGINT on POSIX systems, as shells report a command that SIGINT ended; on Windows
// STATUS_CONTROL_C_EXIT, the code that Ctrl-C's default handling ends a console program with
// (130 means nothing there).
#ifdef _WIN32
inline constexpr int kInterruptedExitStatus = static_cast<int>(0xC000013Au);
#else
inline constexpr int kInterruptedExitStatus = 130;
#endif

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
