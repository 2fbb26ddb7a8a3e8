/*
 * Checks each path against both separators: a backslash makes the slashes uniform, and a slash
 * leaves the path as written. The default follows the system.
 */
#include "utils/display_path.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

TEST(DisplayPath, OneSeparatorThroughoutOnWindowsAsWrittenElsewhere) {
  struct Case {
    const char* path;
    const char* with_backslash;  // as Windows shows it
    const char* with_slash;      // as POSIX systems show it
  };
  const Case cases[] = {
      {"src/ui/card.tsx", "src\\ui\\card.tsx", "src/ui/card.tsx"},
      {"src\\ui/card.tsx", "src\\ui\\card.tsx", "src\\ui/card.tsx"},
      {"ui\\Zoë\\card.tsx", "ui\\Zoë\\card.tsx", "ui\\Zoë\\card.tsx"},
      {"../..", "..\\..", "../.."},
      {"C:/work/app/lib/utils.ts", "C:\\work\\app\\lib\\utils.ts", "C:/work/app/lib/utils.ts"},
      {"//server/share/x", "\\\\server\\share\\x", "//server/share/x"},
      {"quarn.json", "quarn.json", "quarn.json"},
      {"", "", ""},
      {"ui/\x1b[2Jcard\n.tsx", "ui\\\\x1B[2Jcard\\x0A.tsx", "ui/\\x1B[2Jcard\\x0A.tsx"},
  };
  for (const Case& c : cases) {
    // Escaping runs before the slash swap, so the backslash of an inserted \x1B stays as written.
    // A UNC path's leading // becomes \\.
    EXPECT_EQ(display_path(c.path, '\\'), c.with_backslash) << c.path;
    EXPECT_EQ(display_path(c.path, '/'), c.with_slash) << c.path;
  }
}

TEST(DisplayPath, TheSystemsOwnSeparatorByDefault) {
#ifdef _WIN32
  EXPECT_EQ(display_path("components/quarn\\card.tsx"), "components\\quarn\\card.tsx");
#else
  // Off Windows, the backslash is part of a file name and is not turned into a slash.
  EXPECT_EQ(display_path("components/quarn\\card.tsx"), "components/quarn\\card.tsx");
#endif
}

}  // namespace
}  // namespace quarn
