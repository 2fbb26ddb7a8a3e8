#include "config/module_files.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quarn {
namespace {

using Files = std::vector<std::string>;

TEST(ModuleFileCandidates, TypeScriptsOrder) {
  EXPECT_EQ(module_file_candidates("/p/lib/utils", false),
            (Files{"/p/lib/utils.ts", "/p/lib/utils.tsx", "/p/lib/utils.d.ts",
                   "/p/lib/utils/index.ts", "/p/lib/utils/index.tsx", "/p/lib/utils/index.d.ts"}));
  EXPECT_EQ(module_file_candidates("/p/lib/utils", true),
            (Files{"/p/lib/utils.ts", "/p/lib/utils.tsx", "/p/lib/utils.d.ts", "/p/lib/utils.js",
                   "/p/lib/utils.jsx", "/p/lib/utils/index.ts", "/p/lib/utils/index.tsx",
                   "/p/lib/utils/index.d.ts", "/p/lib/utils/index.js", "/p/lib/utils/index.jsx"}));
  // A path with a known extension is tried as it is first.
  for (const char* path : {"/p/cn.ts", "/p/cn.mjs", "/p/cn.d.ts", "/p/cn.json"}) {
    const Files files = module_file_candidates(path, false);
    ASSERT_EQ(files.size(), 7u) << path;
    EXPECT_EQ(files[0], path);
    EXPECT_EQ(files[1], std::string(path) + ".ts");
  }
  // Another dot is part of the name; a folder's name is no extension.
  EXPECT_EQ(module_file_candidates("/p/cn.v2", false).front(), "/p/cn.v2.ts");
  EXPECT_EQ(module_file_candidates("/p.ts/cn", false).front(), "/p.ts/cn.ts");
  EXPECT_EQ(module_file_candidates("/p/.ts", false).front(), "/p/.ts.ts");
}

}  // namespace
}  // namespace quarn
