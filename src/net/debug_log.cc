// The QUARN_DEBUG switch and its lines on standard error, which say why quarn did what it did.
#include "net/debug_log.h"

#include <optional>
#include <string>

#include "terminal/console.h"

namespace quarn {

bool debug_requested(const EnvironmentLookup& lookup) {
  const std::optional<std::string> value = lookup(kDebugVariable);
  return value && !value->empty() && *value != "0";
}

bool debug_enabled() {
  static const bool enabled = debug_requested(process_environment);
  return enabled;
}

void debug_line(std::string_view event) {
  if (!debug_enabled()) return;
  std::string line = "quarn: debug: ";
  line += event;
  line += '\n';
  // Unbuffered, so that the line lands in order with the status lines and a child's output.
  write_stderr(line);
}

}  // namespace quarn
