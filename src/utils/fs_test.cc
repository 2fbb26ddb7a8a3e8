#include "utils/fs.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

TEST(ParentDirectory, IsTheDirectoryPartOfThePath) {
  struct Case {
    const char* path;
    const char* parent;
  };
  const Case cases[] = {
      {"utils.ts", ""},
      {"lib/utils.ts", "lib"},
      {"a/b/c.ts", "a/b"},
      {"a//b.ts", "a"},
      {"/x.ts", "/"},
      {"/tmp/x", "/tmp"},
      {"components/quarn/", "components/quarn"},
#ifdef _WIN32
      // Either slash, as written in quarn.json, and drive roots.
      {"lib\\utils.ts", "lib"},
      {"src\\lib/utils.ts", "src\\lib"},
      {"components\\ui\\\\", "components\\ui"},
      {"C:\\x.ts", "C:\\"},
      {"C:/Users/Zo\xC3\xAB/app/x.ts", "C:/Users/Zo\xC3\xAB/app"},
      {"\\x.ts", "\\"},
#else
      // Elsewhere a backslash is part of a name.
      {"lib\\utils.ts", ""},
      {"a/b\\c.ts", "a"},
#endif
  };
  for (const Case& c : cases) EXPECT_EQ(parent_directory(c.path), c.parent) << c.path;
}

}  // namespace
}  // namespace quarn
