/*
 * Builds the text written for a failed command: an "Error:" line with the top message, then, when
 * there are causes, a "Caused by:" block with one entry for each cause.
 */
#include "main/error_report.h"

#include <cstdio>

namespace quarn {
namespace {

// Continuation lines of a multi-line cause are indented under its first line.
std::string indent_continuations(const std::string& message, const std::string& indent) {
  std::string out;
  for (char c : message) {
    out += c;
    if (c == '\n') out += indent;
  }
  return out;
}

}  // namespace

std::string format_error_report(const Error& error) {
  std::string report = "Error: " + error.message + "\n";
  if (error.causes.empty()) return report;
  report += "\nCaused by:\n";
  if (error.causes.size() == 1) {
    report += "    " + indent_continuations(error.causes.front(), "    ") + "\n";
    return report;
  }
  for (std::size_t i = 0; i < error.causes.size(); ++i) {
    char number[32];
    // The index is right-aligned in five columns, so index 0 reads "    0: ". The seven spaces
    // below match that width, so continuation lines sit under the text.
    std::snprintf(number, sizeof number, "%5zu: ", i);
    report += number + indent_continuations(error.causes[i], "       ") + "\n";
  }
  return report;
}

}  // namespace quarn
