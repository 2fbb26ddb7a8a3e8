/*
 * Checks read_import_paths and module_import on small projects laid out under root_, one per table
 * row: which config file is read (tsconfig.json over jsconfig.json), how extends chains, baseUrl,
 * ${configDir}, allowJs and allowImportingTsExtensions combine, and which specifier quarn's helper
 * gets. Each table loop calls fresh() and make() with the row's files, then passes kWritten as the
 * import the helper's source writes. Every expectation carries the row's name. The FIFO test is
 * built only off Windows, where mkfifo exists.
 */
#include "config/import_paths.h"

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "config/project_testing.h"

#ifndef _WIN32
#include <sys/stat.h>

#include "utils/fifo_testing.h"
#endif

namespace quarn {
namespace {

using testing_support::ProjectTest;

// The import as quarn's source writes it, passed as `written`; a row expects it back unchanged
// when the project's paths, or "@/" read as the project folder when there are none, already lead
// it to the helper.
constexpr const char* kWritten = "@/lib/utils";

std::string paths_config(const std::string& paths) {
  return R"({"compilerOptions": {"paths": {)" + paths + "}}}";
}

// With this alias "@/lib/utils" means lib/utils from the project root; with kSrcAlias it means
// src/lib/utils.
const std::string kRootAlias = paths_config(R"("@/*": ["./*"])");
const std::string kSrcAlias = paths_config(R"("@/*": ["./src/*"])");
// create-next-app's alias widened to the project's root, as a project moved to src/ may have.
const std::string kSrcThenRoot = paths_config(R"("@/*": ["./src/*", "./*"])");
// A file of the project's own, in the way of quarn's helper.
constexpr const char* kOwn = "export const own = 1;\n";

// Each row gives the project's files, the helper's path and the importing component, both relative
// to the project, and the specifier module_specifier must return.
TEST_F(ProjectTest, HelperSpecifierFollowsTheProjectsImportPaths) {
  struct Case {
    // Streamed with a failing expectation to name the row.
    const char* name;
    // Path from the project to content; a key ending in "/" with empty content stands where a row
    // needs a directory of that name, as in "config that is a directory".
    std::map<std::string, std::string> files;
    // The helper, passed as `module`; no row lists it among its files, so it exists only as
    // module_import counts it.
    const char* style_dir;
    // The importer; relative specifiers start from its folder, so from components/quarn/b.tsx the
    // helper lib/utils.ts is "../../lib/utils".
    const char* component;
    const char* expected;
  };
  // Traces: in "alias misses the helper" kSrcAlias can only reach files under src/, and the helper
  // is lib/utils.ts, so the relative path wins; in "extends a package" "@tsconfig/next" starts
  // with neither "./" nor "../", so it is not followed and no paths are found; in "a cycle of
  // extends" a.json extends tsconfig.json while that file is still in `reading`, so that step
  // yields nothing and a.json's own paths stand; "unreadable config" and "config that is a
  // directory" give no ImportPaths, so "@/" is read as the project folder and kWritten returns.
  const Case cases[] = {
      // The two layouts of create-next-app with quarn's defaults change nothing.
      {"root alias",
       {{"tsconfig.json", kRootAlias}},
       "lib/utils.ts",
       "components/quarn/b.tsx",
       kWritten},
      {"src alias",
       {{"tsconfig.json", kSrcAlias}},
       "src/lib/utils.ts",
       "src/components/quarn/b.tsx",
       kWritten},
      {"no config, default helper", {}, "lib/utils.ts", "components/quarn/b.tsx", kWritten},
      {"no config, same helper spelled otherwise", {}, "./lib//utils.ts", "ui/b.tsx", kWritten},
      // A moved helper: through the alias that reaches it, else by a relative path.
      {"root alias, moved",
       {{"tsconfig.json", kRootAlias}},
       "utils/cn.ts",
       "components/b.tsx",
       "@/utils/cn"},
      {"src alias, moved",
       {{"tsconfig.json", kSrcAlias}},
       "src/utils/cn.ts",
       "src/ui/b.tsx",
       "@/utils/cn"},
      {"comments and trailing commas",
       {{"tsconfig.json",
         "{\n  // the alias\n  \"compilerOptions\": {\n    \"paths\": {\n"
         "      \"@/*\": [\"./src/*\",], /* src, */\n    },\n  },\n}\n"}},
       "src/utils/cn.ts",
       "src/ui/b.tsx",
       "@/utils/cn"},
      {"no config, moved", {}, "src/utils/cn.ts", "src/ui/b.tsx", "../utils/cn"},
      {"alias misses the helper",
       {{"tsconfig.json", kSrcAlias}},
       "lib/utils.ts",
       "components/quarn/b.tsx",
       "../../lib/utils"},
      {"config without paths",
       {{"tsconfig.json", R"({"compilerOptions": {"strict": true}})"}},
       "lib/utils.ts",
       "components/quarn/b.tsx",
       "../../lib/utils"},
      {"component in a subfolder",
       {},
       "src/utils/cn.ts",
       "src/ui/forms/input.tsx",
       "../../utils/cn"},
      {"helper beside the component", {}, "ui/cn.ts", "ui/b.tsx", "./cn"},
      {"helper below the components", {}, "ui/lib/cn.ts", "ui/b.tsx", "./lib/cn"},
      {"other extensions",
       {{"tsconfig.json", kSrcAlias}},
       "src/utils/cn.tsx",
       "src/ui/b.tsx",
       "@/utils/cn"},
      {"no script extension", {}, "src/utils/cn.mts", "src/ui/b.tsx", "../utils/cn.mts"},
      // extends: relative names only, with ".json" added when needed; the file's own settings win.
      {"extends",
       {{"tsconfig.json", R"({"extends": "./tsconfig.base.json"})"},
        {"tsconfig.base.json", kSrcAlias}},
       "src/utils/cn.ts",
       "src/ui/b.tsx",
       "@/utils/cn"},
      {"extends without .json",
       {{"tsconfig.json", R"({"extends": "./base"})"}, {"base.json", kSrcAlias}},
       "src/utils/cn.ts",
       "src/ui/b.tsx",
       "@/utils/cn"},
      {"paths relative to the file that holds them",
       {{"tsconfig.json", R"({"extends": "./config/base.json"})"},
        {"config/base.json", paths_config(R"("@/*": ["../src/*"])")}},
       "src/utils/cn.ts",
       "src/ui/b.tsx",
       "@/utils/cn"},
      {"extends a package",
       {{"tsconfig.json", R"({"extends": "@tsconfig/next"})"},
        {"node_modules/@tsconfig/next/tsconfig.json", kSrcAlias}},
       "src/utils/cn.ts",
       "src/ui/b.tsx",
       "../utils/cn"},
      {"own paths over the extended ones",
       {{"tsconfig.json",
         R"({"extends": "./base.json", "compilerOptions": {"paths": {"~/*": ["./src/*"]}}})"},
        {"base.json", kSrcAlias}},
       "src/utils/cn.ts",
       "src/ui/b.tsx",
       "~/utils/cn"},
      {"the last of several extended wins",
       {{"tsconfig.json", R"({"extends": ["./a.json", "./b.json"]})"},
        {"a.json", paths_config(R"("~/*": ["./src/*"])")},
        {"b.json", kSrcAlias}},
       "src/utils/cn.ts",
       "src/ui/b.tsx",
       "@/utils/cn"},
      {"a cycle of extends",
       {{"tsconfig.json", R"({"extends": "./a.json"})"},
        {"a.json",
         R"({"extends": "./tsconfig.json", "compilerOptions": {"paths": {"@/*": ["./src/*"]}}})"}},
       "src/utils/cn.ts",
       "src/ui/b.tsx",
       "@/utils/cn"},
      // baseUrl, relative to the file that gives it.
      {"baseUrl",
       {{"tsconfig.json", R"({"compilerOptions": {"baseUrl": "src", "paths": {"@/*": ["*"]}}})"}},
       "src/utils/cn.ts",
       "src/ui/b.tsx",
       "@/utils/cn"},
      {"own baseUrl over the extended one",
       {{"tsconfig.json", R"({"extends": "./base.json", "compilerOptions": {"baseUrl": "./src"}})"},
        {"base.json", R"({"compilerOptions": {"baseUrl": ".", "paths": {"@/*": ["*"]}}})"}},
       "src/utils/cn.ts",
       "src/ui/b.tsx",
       "@/utils/cn"},
      {"extended baseUrl",
       {{"tsconfig.json",
         R"({"extends": "./config/base.json", "compilerOptions": {"paths": {"@/*": ["./*"]}}})"},
        {"config/base.json", R"({"compilerOptions": {"baseUrl": "../src"}})"}},
       "src/utils/cn.ts",
       "src/ui/b.tsx",
       "@/utils/cn"},
      // jsconfig.json only without tsconfig.json.
      {"jsconfig",
       {{"jsconfig.json", paths_config(R"("~/*": ["./*"])")}},
       "lib/utils.ts",
       "components/quarn/b.tsx",
       "~/lib/utils"},
      {"tsconfig over jsconfig",
       {{"tsconfig.json", kRootAlias}, {"jsconfig.json", paths_config(R"("~/*": ["./*"])")}},
       "lib/utils.ts",
       "components/quarn/b.tsx",
       kWritten},
      // Several targets, several patterns.
      {"second target",
       {{"tsconfig.json", paths_config(R"("@/*": ["./app/*", "./src/*"])")}},
       "src/utils/cn.ts",
       "src/ui/b.tsx",
       "@/utils/cn"},
      {"second pattern",
       {{"tsconfig.json", paths_config(R"("#app/*": ["./app/*"], "#lib/*": ["./src/lib/*"])")}},
       "src/lib/cn.ts",
       "src/ui/b.tsx",
       "#lib/cn"},
      {"exact pattern",
       {{"tsconfig.json", paths_config(R"("@cn": ["./src/utils/cn.ts"])")}},
       "src/utils/cn.ts",
       "src/ui/b.tsx",
       "@cn"},
      // An exact pattern wins over a wildcard that also matches, wherever each is written.
      {"exact pattern to the helper, wildcard after",
       {{"tsconfig.json", paths_config(R"("@/lib/utils": ["./src/cn.ts"], "@/*": ["./*"])")}},
       "src/cn.ts",
       "components/quarn/b.tsx",
       kWritten},
      {"exact pattern to the helper, wildcard before",
       {{"tsconfig.json", paths_config(R"("@/*": ["./*"], "@/lib/utils": ["./src/cn.ts"])")}},
       "src/cn.ts",
       "components/quarn/b.tsx",
       kWritten},
      {"exact pattern elsewhere, wildcard after",
       {{"tsconfig.json", paths_config(R"("@/lib/utils": ["./own/utils.ts"], "@/*": ["./*"])")},
        {"own/utils.ts", kOwn}},
       "lib/utils.ts",
       "components/quarn/b.tsx",
       "../../lib/utils"},
      {"exact pattern elsewhere, wildcard before",
       {{"tsconfig.json", paths_config(R"("@/*": ["./*"], "@/lib/utils": ["./own/utils.ts"])")},
        {"own/utils.ts", kOwn}},
       "lib/utils.ts",
       "components/quarn/b.tsx",
       "../../lib/utils"},
      // A specifier that a longer pattern takes elsewhere is no way to the helper.
      {"longer pattern wins",
       {{"tsconfig.json", paths_config(R"("@/*": ["./src/*"], "@/utils/*": ["./other/*"])")}},
       "src/utils/cn.ts",
       "src/ui/b.tsx",
       "../utils/cn"},
      {"longer pattern wins, written first",
       {{"tsconfig.json", paths_config(R"("@/utils/*": ["./other/*"], "@/*": ["./src/*"])")}},
       "src/utils/cn.ts",
       "src/ui/b.tsx",
       "../utils/cn"},
      {"longer pattern leads to the helper, written first",
       {{"tsconfig.json", paths_config(R"("@/utils/*": ["./src/utils/*"], "@/*": ["./other/*"])")}},
       "src/utils/cn.ts",
       "src/ui/b.tsx",
       "@/utils/cn"},
      {"longer pattern leads to the helper, written last",
       {{"tsconfig.json", paths_config(R"("@/*": ["./other/*"], "@/utils/*": ["./src/utils/*"])")}},
       "src/utils/cn.ts",
       "src/ui/b.tsx",
       "@/utils/cn"},
      // Several targets: the first under which a file exists decides, in TypeScript's order
      // of extensions; quarn's helper counts as there.
      {"first target without a file",
       {{"tsconfig.json", kSrcThenRoot}},
       "lib/utils.ts",
       "components/quarn/b.tsx",
       kWritten},
      {"first target with a .ts file of the project's own",
       {{"tsconfig.json", kSrcThenRoot}, {"src/lib/utils.ts", kOwn}},
       "lib/utils.ts",
       "components/quarn/b.tsx",
       "../../lib/utils"},
      {"first target with a .tsx file",
       {{"tsconfig.json", kSrcThenRoot}, {"src/lib/utils.tsx", kOwn}},
       "lib/utils.ts",
       "components/quarn/b.tsx",
       "../../lib/utils"},
      {"first target with a .d.ts file",
       {{"tsconfig.json", kSrcThenRoot}, {"src/lib/utils.d.ts", kOwn}},
       "lib/utils.ts",
       "components/quarn/b.tsx",
       "../../lib/utils"},
      {"first target with a folder index",
       {{"tsconfig.json", kSrcThenRoot}, {"src/lib/utils/index.ts", kOwn}},
       "lib/utils.ts",
       "components/quarn/b.tsx",
       "../../lib/utils"},
      {"first target with a folder named like the file",
       {{"tsconfig.json", kSrcThenRoot}, {"src/lib/utils.ts/", ""}},
       "lib/utils.ts",
       "components/quarn/b.tsx",
       kWritten},
      {"first target with a .js file, allowJs off",
       {{"tsconfig.json", kSrcThenRoot}, {"src/lib/utils.js", kOwn}},
       "lib/utils.ts",
       "components/quarn/b.tsx",
       kWritten},
      {"first target with a .js file, allowJs on",
       {{"tsconfig.json",
         R"({"compilerOptions": {"allowJs": true, "paths": {"@/*": ["./src/*", "./*"]}}})"},
        {"src/lib/utils.js", kOwn}},
       "lib/utils.ts",
       "components/quarn/b.tsx",
       "../../lib/utils"},
      {"first target with a .jsx file, allowJs from the extended file",
       {{"tsconfig.json",
         R"({"extends": "./base.json", "compilerOptions": {"paths": {"@/*": ["./src/*", "./*"]}}})"},
        {"base.json", R"({"compilerOptions": {"allowJs": true}})"},
        {"src/lib/utils.jsx", kOwn}},
       "lib/utils.ts",
       "components/quarn/b.tsx",
       "../../lib/utils"},
      {"first target with a .js file, jsconfig",
       {{"jsconfig.json", kSrcThenRoot}, {"src/lib/utils.js", kOwn}},
       "lib/utils.js",
       "components/quarn/b.tsx",
       "../../lib/utils"},
      {"hidden behind one pattern, reached through another",
       {{"tsconfig.json", paths_config(R"("@/*": ["./src/*", "./*"], "~/*": ["./*"])")},
        {"src/lib/utils.ts", kOwn}},
       "lib/utils.ts",
       "components/quarn/b.tsx",
       "~/lib/utils"},
      // A JavaScript helper: a .ts file beside it is found first, so the import names the .js.
      {"JavaScript helper",
       {{"jsconfig.json", kRootAlias}},
       "lib/utils.js",
       "components/quarn/b.tsx",
       kWritten},
      {"JavaScript helper behind a .ts file",
       {{"jsconfig.json", kRootAlias}, {"lib/utils.ts", kOwn}},
       "lib/utils.js",
       "components/quarn/b.tsx",
       "@/lib/utils.js"},
      // ${configDir}: the folder of the project's own config, in whichever file it is written.
      {"${configDir} in paths",
       {{"tsconfig.json", paths_config(R"("@/*": ["${configDir}/src/*"])")}},
       "src/utils/cn.ts",
       "src/ui/b.tsx",
       "@/utils/cn"},
      {"${configDir} in the paths of an extended file",
       {{"tsconfig.json", R"({"extends": "./config/base.json"})"},
        {"config/base.json", paths_config(R"("@/*": ["${configDir}/src/*"])")}},
       "src/utils/cn.ts",
       "src/ui/b.tsx",
       "@/utils/cn"},
      {"${configDir} in the baseUrl of an extended file",
       {{"tsconfig.json", R"({"extends": "./config/base.json"})"},
        {"config/base.json",
         R"({"compilerOptions": {"baseUrl": "${configDir}/src", "paths": {"@/*": ["*"]}}})"}},
       "src/utils/cn.ts",
       "src/ui/b.tsx",
       "@/utils/cn"},
      {"unreadable config",
       {{"tsconfig.json", "{\"compilerOptions\": "}},
       "lib/utils.ts",
       "components/quarn/b.tsx",
       kWritten},
      {"config that is a directory",
       {{"tsconfig.json/", ""}},
       "lib/utils.ts",
       "components/quarn/b.tsx",
       kWritten},
#ifdef _WIN32
      {"backslashes", {}, "src\\utils\\cn.ts", "src\\ui\\b.tsx", "../utils/cn"},
      {"backslashes and an alias",
       {{"tsconfig.json", kSrcAlias}},
       "src\\utils\\cn.ts",
       "src\\ui\\b.tsx",
       "@/utils/cn"},
#endif
  };
  // Rows share root_, and a row's own files (src/lib/utils.ts and the like) change the answer, so
  // each row calls fresh() before make().
  for (const Case& c : cases) {
    fresh();
    make(c.files);
    // One path serves both as the folder whose config is read and as project_dir, from which the
    // helper and component paths are taken.
    const std::string project = root_.string();
    // A nullopt from read_import_paths is passed on as is, which exercises module_specifier's
    // branch for a project without paths.
    EXPECT_EQ(
        module_specifier(read_import_paths(project), project, kWritten, c.style_dir, c.component),
        c.expected)
        << c.name;
  }
}

// Another file before the helper in TypeScript's order (the project's lib/utils.ts before
// quarn's lib/utils.tsx): the import names the helper's extension where TypeScript takes that,
// else it tells the file it reaches instead.
TEST_F(ProjectTest, AnImportThatReachesAnotherFileFirst) {
  // Rows share the importer components/quarn/b.tsx; they vary the config and the project's files
  // that may stand in the helper's way.
  struct Case {
    const char* name;
    std::map<std::string, std::string> files;
    const char* style_dir;
    const char* expected;
    // Compared with reaches_instead, which gives the other file as a path from the project.
    const char* instead;  // nullptr: the import reaches the helper
  };
  // allowImportingTsExtensions alone, placed in base.json by the extends rows to show that the
  // setting travels through the chain and can be switched off above it.
  const std::string ts_extensions = R"({"compilerOptions": {"allowImportingTsExtensions": true}})";
  // Traces: in "no config" the project's lib/utils.ts comes before the helper lib/utils.tsx, and
  // without allowImportingTsExtensions a .tsx may not be named, so the specifier stays
  // "../../lib/utils" and lib/utils.ts is reported; with that option on it becomes
  // "../../lib/utils.tsx" and nothing is reported. A .js or .jsx helper keeps its extension when a
  // .ts is in the way. The last two rows show that a .js file is not in the way while allowJs is
  // off.
  const Case cases[] = {
      {"no config", {{"lib/utils.ts", kOwn}}, "lib/utils.tsx", "../../lib/utils", "lib/utils.ts"},
      {"root alias",
       {{"tsconfig.json", kRootAlias}, {"lib/utils.ts", kOwn}},
       "lib/utils.tsx",
       "../../lib/utils",
       "lib/utils.ts"},
      {"an index helper",
       {{"lib/utils/index.ts", kOwn}},
       "lib/utils/index.tsx",
       "../../lib/utils/index",
       "lib/utils/index.ts"},
      {"allowImportingTsExtensions, root alias",
       {{"tsconfig.json",
         R"({"compilerOptions": {"allowImportingTsExtensions": true, "paths": {"@/*": ["./*"]}}})"},
        {"lib/utils.ts", kOwn}},
       "lib/utils.tsx",
       "@/lib/utils.tsx",
       nullptr},
      {"allowImportingTsExtensions from the extended file, no paths",
       {{"tsconfig.json", R"({"extends": "./base.json"})"},
        {"base.json", ts_extensions},
        {"lib/utils.ts", kOwn}},
       "lib/utils.tsx",
       "../../lib/utils.tsx",
       nullptr},
      {"allowImportingTsExtensions turned off over the extended file",
       {{"tsconfig.json",
         R"({"extends": "./base.json", "compilerOptions": {"allowImportingTsExtensions": false}})"},
        {"base.json", ts_extensions},
        {"lib/utils.ts", kOwn}},
       "lib/utils.tsx",
       "../../lib/utils",
       "lib/utils.ts"},
      // A JavaScript helper named with its extension: the bundler takes that very file.
      {".js helper", {{"lib/utils.ts", kOwn}}, "lib/utils.js", "../../lib/utils.js", nullptr},
      {".jsx helper, allowJs",
       {{"tsconfig.json", R"({"compilerOptions": {"allowJs": true}})"}, {"lib/utils.js", kOwn}},
       "lib/utils.jsx",
       "../../lib/utils.jsx",
       nullptr},
      // Nothing in the way: what comes after the helper, or no file found at all.
      {".tsx of the project's after a .ts helper",
       {{"lib/utils.tsx", kOwn}},
       "lib/utils.ts",
       kWritten,
       nullptr},
      {"a .d.ts of the project's after a .tsx helper",
       {{"tsconfig.json", kRootAlias}, {"lib/utils.d.ts", kOwn}},
       "lib/utils.tsx",
       kWritten,
       nullptr},
      {"a folder of the helper's name",
       {{"lib/utils/index.ts", kOwn}},
       "lib/utils.tsx",
       kWritten,
       nullptr},
      {"a .js file, allowJs off",
       {{"tsconfig.json", "{}"}, {"lib/utils.js", kOwn}},
       "lib/utils.tsx",
       "../../lib/utils",
       nullptr},
      {".js helper, allowJs off",
       {{"tsconfig.json", "{}"}},
       "lib/utils.js",
       "../../lib/utils",
       nullptr},
  };
  for (const Case& c : cases) {
    fresh();
    make(c.files);
    const std::string project = root_.string();
    // module_import rather than module_specifier, so the file reached instead can be checked as
    // well as the specifier.
    const ModuleImport import = module_import(read_import_paths(project), project, kWritten,
                                              c.style_dir, "components/quarn/b.tsx");
    EXPECT_EQ(import.specifier, c.expected) << c.name;
    // reaches_instead must be empty exactly when the row's `instead` is nullptr, and otherwise
    // equal that path.
    EXPECT_EQ(import.reaches_instead,
              c.instead ? std::optional<std::string>(c.instead) : std::nullopt)
        << c.name;
  }
}

TEST_F(ProjectTest, AbsoluteHelperPathsAreSeenFromTheProject) {
  make({{"tsconfig.json", kSrcAlias}});
  const std::string project = root_.string();
  // Built from root_, so it lies inside project_dir and can be seen from the project as
  // src/utils/cn.ts.
  const std::string helper = (root_ / "src" / "utils" / "cn.ts").string();
  EXPECT_EQ(module_specifier(read_import_paths(project), project, kWritten, helper, "src/ui/b.tsx"),
            "@/utils/cn");
  // With no paths, "@/lib/utils" read from the project is lib/utils, not this helper, so only the
  // relative path from src/ui is left.
  EXPECT_EQ(module_specifier(std::nullopt, project, kWritten, helper, "src/ui/b.tsx"),
            "../utils/cn");
}

// read_import_paths keeps the mappings and their targets as the file writes them and in its order;
// only the base is made absolute.
TEST_F(ProjectTest, ImportPathsKeepTheBaseAndTheOrderOfTheFile) {
  make({{"tsconfig.json", R"({"compilerOptions": {"baseUrl": "./src",
         "paths": {"~/*": ["./*"], "@/*": ["./a/*", "b/*"], "x": ["./x.ts"]}}})"}});
  const std::optional<ImportPaths> paths = read_import_paths(root_.string());
  ASSERT_TRUE(paths);
  // baseUrl "./src" in root_'s tsconfig.json comes back absolute, with "/" between names, because
  // paths.base passes through generic_utf8.
  EXPECT_EQ(paths->base, (root_ / "src").generic_string());
  ASSERT_EQ(paths->mappings.size(), 3u);
  EXPECT_EQ(paths->mappings[0].pattern, "~/*");
  EXPECT_EQ(paths->mappings[1].pattern, "@/*");
  EXPECT_EQ(paths->mappings[1].targets, (std::vector<std::string>{"./a/*", "b/*"}));
  EXPECT_EQ(paths->mappings[2].pattern, "x");
  // A folder with neither tsconfig.json nor jsconfig.json makes both fs::exists checks fail, so
  // nothing comes back.
  EXPECT_FALSE(read_import_paths((root_ / "nothing-here").string()));
}

#ifndef _WIN32
// Reading a FIFO waits for a writer that never comes: one in the place of tsconfig.json, or of a
// file it extends, counts as a file that cannot be read.
TEST_F(ProjectTest, AFifoInTheTsconfigChainIsNotRead) {
  // tsconfig.json as a FIFO: read_settings checks is_regular_file before any read, so the chain's
  // first file gives nothing and read_import_paths returns nothing.
  const std::string config = (root_ / "tsconfig.json").string();
  ASSERT_EQ(mkfifo(config.c_str(), 0644), 0);
  {
    // The watchdog exists only for the one call inside its braces.
    testing_support::FifoWatchdog watchdog(config);
    EXPECT_FALSE(read_import_paths(root_.string()));
  }

  // Second part: the FIFO further down the chain, with a real tsconfig.json in front of it.
  fresh();
  make({{"tsconfig.json",
         R"({"extends": "./base.json", "compilerOptions": {"paths": {"~/*": ["./src/*"]}}})"}});
  // base.json, which tsconfig.json extends, as a FIFO: read_settings skips an extended file that
  // gives nothing, so tsconfig.json's own settings still come through.
  const std::string base = (root_ / "base.json").string();
  ASSERT_EQ(mkfifo(base.c_str(), 0644), 0);
  std::optional<ImportPaths> paths;
  {
    testing_support::FifoWatchdog watchdog(base);
    paths = read_import_paths(root_.string());
  }
  ASSERT_TRUE(paths);
  ASSERT_EQ(paths->mappings.size(), 1u);
  EXPECT_EQ(paths->mappings[0].pattern, "~/*");
}
#endif

}  // namespace
}  // namespace quarn
