#include "net/debug_log.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quarn {
namespace {

TEST(DebugRequested, OnForAnyValueButEmptyAndZero) {
  const std::pair<std::optional<std::string>, bool> cases[] = {
      {std::nullopt, false}, {"", false},  {"0", false},    {"1", true},
      {"yes", true},         {"00", true}, {"false", true}, {" ", true},
  };
  for (const auto& [value, expected] : cases) {
    const bool requested = debug_requested([&](const char* name) -> std::optional<std::string> {
      EXPECT_STREQ(name, "QUARN_DEBUG");
      return value;
    });
    EXPECT_EQ(requested, expected) << value.value_or("(unset)");
  }
}

}  // namespace
}  // namespace quarn
