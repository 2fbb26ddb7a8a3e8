/*
 * Checks the notice's wording across the four package managers and partial declarations. It then
 * checks that its package list matches, in both directions, the modules the embedded TypeScript
 * helper imports.
 */
#include "commands/init/helper_packages.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/asset.h"

namespace quarn::init {
namespace {

TEST(MissingHelperPackages, NamesWhatIsMissingAndTheManagersCommand) {
  using List = std::vector<std::string>;
  struct Case {
    List declared;
    PackageManager manager;
    std::optional<std::string> notice;
  };
  // Only the missing packages are named, and the order of the declared names does not matter:
  // {"tailwind-merge", "clsx"} gives no notice.
  const Case cases[] = {
      {{},
       PackageManager::kNpm,
       "ℹ lib/utils.ts needs clsx and tailwind-merge: run npm install clsx tailwind-merge"},
      {{"next", "react"},
       PackageManager::kPnpm,
       "ℹ lib/utils.ts needs clsx and tailwind-merge: run pnpm add clsx tailwind-merge"},
      {{"clsx"},
       PackageManager::kYarn,
       "ℹ lib/utils.ts needs tailwind-merge: run yarn add tailwind-merge"},
      {{"tailwind-merge", "next"},
       PackageManager::kBun,
       "ℹ lib/utils.ts needs clsx: run bun add clsx"},
      {{"tailwind-merge", "clsx"}, PackageManager::kNpm, std::nullopt},
      // Names are compared exactly, as the package manager does.
      {{"Clsx", "tailwind-merge "},
       PackageManager::kNpm,
       "ℹ lib/utils.ts needs clsx and tailwind-merge: run npm install clsx tailwind-merge"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(missing_helper_packages("lib/utils.ts", c.declared, c.manager), c.notice)
        << testing::PrintToString(c.declared) << " " << manager_program(c.manager);
  }
  // Shows that `style_dir` appears in the notice exactly as it is passed.
  EXPECT_EQ(missing_helper_packages("src/lib/cn.ts", {}, PackageManager::kNpm),
            "ℹ src/lib/cn.ts needs clsx and tailwind-merge: run npm install clsx tailwind-merge");
}

TEST(MissingHelperPackages, AreTheModulesTheHelperImports) {
  // The notice's list must follow the template: a package it imports and the notice never
  // names breaks the user's build just the same.
  std::optional<std::string_view> helper = Asset::get("base/utils.ts");
  ASSERT_TRUE(helper);
  std::vector<std::string> imported;
  // Collects each double-quoted specifier after `from "`. The offset of 6 skips those six
  // characters, and single-quoted imports are not read.
  for (std::size_t at = helper->find("from \""); at != std::string_view::npos;
       at = helper->find("from \"", at + 1)) {
    const std::size_t start = at + 6;
    imported.emplace_back(helper->substr(start, helper->find('"', start) - start));
  }
  ASSERT_FALSE(imported.empty());
  // Declaring every imported module must silence the notice, and leaving out any single one must
  // name exactly that one. A package the template imports but the table lacks fails the first
  // check, and a table entry the template does not import fails the second.
  EXPECT_EQ(missing_helper_packages("h", imported, PackageManager::kNpm), std::nullopt);
  for (const std::string& module : imported) {
    std::vector<std::string> others = imported;
    std::erase(others, module);
    EXPECT_EQ(missing_helper_packages("h", others, PackageManager::kNpm),
              "ℹ h needs " + module + ": run npm install " + module);
  }
}

}  // namespace
}  // namespace quarn::init
