/*
 * Pins which values of QUARN_DEBUG turn debug lines on, and shows that debug_line_text keeps an
 * event on one line while leaving non-ASCII text alone.
 */
#include "terminal/debug_log.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quarn {
namespace {

TEST(DebugRequested, OnForAnyValueButEmptyAndZero) {
  // Only unset, "" and "0" are off; "00", "false" and " " turn lines on, since the value is never
  // parsed.
  const std::pair<std::optional<std::string>, bool> cases[] = {
      {std::nullopt, false}, {"", false},  {"0", false},    {"1", true},
      {"yes", true},         {"00", true}, {"false", true}, {" ", true},
  };
  for (const auto& [value, expected] : cases) {
    const std::optional<std::string> variable = value;  // clang 14 captures no binding
    const bool requested = debug_requested([&](const char* name) -> std::optional<std::string> {
      // The lookup must be asked for exactly this name.
      EXPECT_STREQ(name, "QUARN_DEBUG");
      return variable;
    });
    EXPECT_EQ(requested, expected) << value.value_or("(unset)");
  }
}

TEST(DebugLineText, OneLineWhateverTheEventHolds) {
  EXPECT_EQ(debug_line_text("proxy: none"), "quarn: debug: proxy: none\n");
  // CR, LF, ESC, DEL and tab become uppercase \xNN escapes, while the printable "[2J" after ESC
  // stays as it is.
  EXPECT_EQ(debug_line_text("GET http://h/a\r\nb\x1B[2J\x7F\t"),
            "quarn: debug: GET http://h/a\\x0D\\x0Ab\\x1B[2J\\x7F\\x09\n");
  // Text outside ASCII is kept as it is.
  EXPECT_EQ(debug_line_text("registry https://d\xC3\xA9p\xC3\xB4t/ui/x.tsx"),
            "quarn: debug: registry https://d\xC3\xA9p\xC3\xB4t/ui/x.tsx\n");
}

}  // namespace
}  // namespace quarn
