#pragma once

#include <string>
#include <string_view>

#include "utils/environment.h"

namespace quarn {

// The variable that turns on debug lines: why a registry request failed, which proxy,
// certificates and credentials it used, and the package manager's command line.
inline constexpr const char* kDebugVariable = "QUARN_DEBUG";

// Whether `lookup` turns debug lines on: QUARN_DEBUG set to anything but "" or "0".
bool debug_requested(const EnvironmentLookup& lookup);

// debug_requested for this process's environment, read on the first call.
bool debug_enabled();

// "quarn: debug: {event}" and a line end, with every control character of `event` written
// as \xNN: a URL from a server's redirect can neither break the line nor steer the terminal.
std::string debug_line_text(std::string_view event);

// When debug lines are on, writes debug_line_text(event) to standard error at once. An event is one
// line and never holds a secret: callers strip user names and passwords from URLs and name the
// source of a credential, not its value.
void debug_line(std::string_view event);

}  // namespace quarn
