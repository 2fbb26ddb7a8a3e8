// The QUARN_DEBUG switch and its lines on standard error, which say why quarn did what it did.
#include "terminal/debug_log.h"

#include <string>

#include "terminal/console.h"
#include "utils/ascii.h"

namespace quarn {

bool debug_requested(const EnvironmentLookup& lookup) {
  return environment_switch(kDebugVariable, lookup);
}

bool debug_enabled() {
  static const bool enabled = debug_requested(process_environment);
  return enabled;
}

std::string debug_line_text(std::string_view event) {
  return "quarn: debug: " + with_controls_escaped(event) + "\n";
}

void debug_line(std::string_view event) {
  if (!debug_enabled()) return;
  // Unbuffered, so that the line lands in order with the status lines and a child's output.
  write_stderr(debug_line_text(event));
}

}  // namespace quarn
