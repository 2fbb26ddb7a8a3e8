#pragma once

#include <string_view>

#include "utils/error.h"

namespace quarn {

// Readies the standard streams before anything runs. POSIX: a closed standard stream is
// parked on /dev/null, and a closed pipe surfaces as a write error instead of SIGPIPE.
// Windows: nothing can fail here; consoles are set up when colour is decided.
Status prepare_standard_streams();

// Whether standard output is a terminal that shows escape sequences as colour. On Windows
// that is a console, whose virtual-terminal processing this turns on.
bool stdout_is_terminal();

// Writes the UTF-8 `text` whole; failures are ignored, the output being informational.
// A Windows console gets it as UTF-16, so every glyph shows whatever the code page.
void write_stdout(std::string_view text);
void write_stderr(std::string_view text);

}  // namespace quarn
