// The QUARN_DEBUG switch and its lines on standard error, which say why quarn did what it did.
#include "terminal/debug_log.h"

#include <string>

#include "terminal/console.h"

namespace quarn {

bool debug_requested(const EnvironmentLookup& lookup) {
  return environment_switch(kDebugVariable, lookup);
}

bool debug_enabled() {
  static const bool enabled = debug_requested(process_environment);
  return enabled;
}

std::string debug_line_text(std::string_view event) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string line = "quarn: debug: ";
  for (char c : event) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      line += "\\x";
      line += kHex[byte >> 4];
      line += kHex[byte & 0xF];
    } else {
      line += c;
    }
  }
  line += '\n';
  return line;
}

void debug_line(std::string_view event) {
  if (!debug_enabled()) return;
  // Unbuffered, so that the line lands in order with the status lines and a child's output.
  write_stderr(debug_line_text(event));
}

}  // namespace quarn
