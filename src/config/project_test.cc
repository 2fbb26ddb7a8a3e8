/*
 * Tests the project lookups against real directory trees built in a temporary folder. Most tests
 * are tables: each case calls fresh() to empty the folder, then make() to write its files (a path
 * ending in "/" makes only a directory), then runs the lookup at at(where) and names every file in
 * the failure message. The cases cover the packageManager field beating lockfiles, lockfile rank
 * within one folder, which manifest counts as nearest, the extra fields of listed_packages, and
 * the relative paths returned by config_above and project_above. The tests that change the working
 * directory restore it before they assert.
 */
#include "config/project.h"

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "config/project_testing.h"

#ifndef _WIN32
#include <sys/stat.h>

#include "utils/fifo_testing.h"
#endif

namespace quarn {
namespace {

namespace fs = std::filesystem;

using testing_support::ProjectTest;

// The value is spliced in unescaped, so it must hold no quote or backslash for the text to stay
// valid JSON.
std::string manifest_with_manager(const std::string& value) {
  return R"({"name": "app", "packageManager": ")" + value + R"("})";
}

TEST_F(ProjectTest, PackageManagerFromTheFieldThenTheNearestLockfileThenNpm) {
  // `where` goes through at(), which keeps a trailing slash, so "apps/web/" reaches the code under
  // test with its separator.
  struct Case {
    std::map<std::string, std::string> files;
    std::string where;
    PackageManager expected;
  };
  using enum PackageManager;
  const Case cases[] = {
      {{}, ".", kNpm},
      {{{"package.json", "{}"}}, ".", kNpm},
      {{{"pnpm-lock.yaml", ""}}, ".", kPnpm},
      {{{"yarn.lock", ""}}, ".", kYarn},
      {{{"bun.lock", ""}}, ".", kBun},
      {{{"bun.lockb", ""}}, ".", kBun},
      {{{"package-lock.json", ""}}, ".", kNpm},
      {{{"npm-shrinkwrap.json", ""}}, ".", kNpm},
      {{{"package-lock.json", ""}, {"yarn.lock", ""}}, ".", kYarn},
      {{{"package-lock.json", ""}, {"bun.lockb", ""}, {"yarn.lock", ""}}, ".", kYarn},
      {{{"bun.lock", ""}, {"pnpm-lock.yaml", ""}}, ".", kPnpm},
      {{{"bun.lock", ""}, {"yarn.lock", ""}}, ".", kYarn},
      {{{"bun.lockb", ""}, {"yarn.lock", ""}, {"package-lock.json", ""}}, ".", kYarn},
      {{{"bun.lock", ""}, {"npm-shrinkwrap.json", ""}}, ".", kBun},
      {{{"yarn.lock/", ""}}, ".", kYarn},  // whatever it is, it marks the directory
      {{{"package.json", manifest_with_manager("pnpm@10.2.0")}, {"yarn.lock", ""}}, ".", kPnpm},
      {{{"package.json", manifest_with_manager("yarn@4.5.1+sha512.00ff")}}, ".", kYarn},
      {{{"package.json", manifest_with_manager("bun@1.2.0")}}, ".", kBun},
      {{{"package.json", manifest_with_manager("npm@11.0.0")}, {"bun.lock", ""}}, ".", kNpm},
      {{{"package.json", manifest_with_manager("pnpm")}}, ".", kPnpm},
      {{{"package.json", manifest_with_manager("deno@2.1.0")}, {"bun.lock", ""}}, ".", kBun},
      {{{"package.json", manifest_with_manager("PNPM@10.2.0")}}, ".", kNpm},
      {{{"package.json", R"({"packageManager": 10})"}, {"yarn.lock", ""}}, ".", kYarn},
      {{{"package.json", R"({"packageManager": "pnpm@10.2.0",)"}, {"yarn.lock", ""}}, ".", kYarn},
      // Upward: a field anywhere beats a lockfile, the nearest field and lockfile win.
      {{{"package.json", manifest_with_manager("yarn@1.22.22")},
        {"apps/web/package.json", "{}"},
        {"apps/web/bun.lock", ""}},
       "apps/web",
       kYarn},
      {{{"package.json", manifest_with_manager("yarn@1.22.22")},
        {"apps/web/package.json", manifest_with_manager("pnpm@9.0.0")}},
       "apps/web",
       kPnpm},
      {{{"pnpm-lock.yaml", ""}, {"apps/web/package.json", "{}"}}, "apps/web", kPnpm},
      {{{"pnpm-lock.yaml", ""}, {"apps/web/yarn.lock", ""}}, "apps/web", kYarn},
      {{{"bun.lockb", ""}, {"apps/web/", ""}}, "apps/web/", kBun},
  };
  for (const Case& c : cases) {
    fresh();
    make(c.files);
    std::string described = c.where + " in";
    for (const auto& [path, text] : c.files) described += " [" + path + "]";
    // at() creates the start folder when it is missing, so a case that writes nothing under
    // `where` still has a directory to search from.
    EXPECT_EQ(find_package_manager(at(c.where)), c.expected) << described;
  }
}

// One directory holding two kinds of lockfile: the one first in this list names the manager.
TEST_F(ProjectTest, OfTwoLockfilesInOneDirectoryTheOneRankedHigherWins) {
  using enum PackageManager;
  // This is the order of kLockfiles. The double loop builds each of the 15 pairs from these 6
  // names once, and the name ranked higher is always the expected winner.
  const std::pair<const char*, PackageManager> ranked[] = {
      {"pnpm-lock.yaml", kPnpm}, {"yarn.lock", kYarn},        {"bun.lock", kBun},
      {"bun.lockb", kBun},       {"package-lock.json", kNpm}, {"npm-shrinkwrap.json", kNpm},
  };
  for (std::size_t higher = 0; higher < std::size(ranked); ++higher) {
    for (std::size_t lower = higher + 1; lower < std::size(ranked); ++lower) {
      fresh();
      make({{ranked[higher].first, ""}, {ranked[lower].first, ""}});
      EXPECT_EQ(find_package_manager(at(".")), ranked[higher].second)
          << ranked[higher].first << " beside " << ranked[lower].first;
    }
  }
}

#ifndef _WIN32
// Reading a FIFO would wait for a writer that never comes: it counts as no readable file.
TEST_F(ProjectTest, AFifoInThePlaceOfPackageJsonIsNotRead) {
  // yarn.lock is the expected answer, so yarn shows the search went past the FIFO instead of
  // blocking on it.
  make({{"yarn.lock", ""}});
  const std::string manifest = (root_ / "package.json").string();
  ASSERT_EQ(mkfifo(manifest.c_str(), 0644), 0);
  testing_support::FifoWatchdog watchdog(manifest);
  EXPECT_EQ(find_package_manager(at(".")), PackageManager::kYarn);
  // nearest_manifest finds the FIFO through exists and stops there. manifest_in then refuses it as
  // not a regular file, so the result is nothing rather than a manifest found further up.
  EXPECT_EQ(declared_packages(at(".")), std::nullopt);
}
#endif

TEST_F(ProjectTest, PackageManagerSearchStartsAtARelativeDirectory) {
  make({{"apps/web/package.json", "{}"}, {"yarn.lock", ""}});
  const fs::path before = fs::current_path();
  fs::current_path(root_ / "apps" / "web");
  // "." becomes root_/apps/web through fs::absolute. The empty manifest there has no field, so
  // yarn.lock two levels up decides.
  const PackageManager found = find_package_manager(".");
  fs::current_path(before);
  EXPECT_EQ(found, PackageManager::kYarn);
}

TEST(PackageManagerCommand, NpmInstallsTheOthersAdd) {
  EXPECT_EQ(manager_program(PackageManager::kNpm), "npm");
  EXPECT_EQ(add_subcommand(PackageManager::kNpm), "install");
  for (auto [manager, program] :
       {std::pair{PackageManager::kPnpm, "pnpm"}, std::pair{PackageManager::kYarn, "yarn"},
        std::pair{PackageManager::kBun, "bun"}}) {
    EXPECT_EQ(manager_program(manager), program);
    EXPECT_EQ(add_subcommand(manager), "add");
  }
}

TEST_F(ProjectTest, DeclaredPackagesOfTheNearestManifest) {
  using List = std::vector<std::string>;
  using Names = std::optional<List>;
  struct Case {
    std::map<std::string, std::string> files;
    std::string where;
    Names expected;
  };
  // Within a section, keys come out in sorted order, so "clsx" comes before "next", and peer and
  // optional names are left out. An array under dependencies adds nothing, while the object under
  // devDependencies still counts. A child's "{}" gives an empty list rather than the parent's
  // names. Truncated text, a top-level array, or a directory named package.json each give nothing,
  // because the nearest entry by that name is taken even when it cannot be read.
  const Case cases[] = {
      {{}, ".", std::nullopt},
      {{{"package.json", "{}"}}, ".", Names(List{})},
      {{{"package.json",
         R"({"dependencies": {"next": "16", "clsx": "^2"}, "devDependencies": {"typescript": "5"},
             "peerDependencies": {"react": "19"}, "optionalDependencies": {"x": "1"}})"}},
       ".",
       Names(List{"clsx", "next", "typescript"})},
      {{{"package.json",
         R"({"dependencies": ["clsx"], "devDependencies": {"tailwind-merge": "3"}})"}},
       ".",
       Names(List{"tailwind-merge"})},
      // The nearest manifest speaks for the project, even when the parent's declares more.
      {{{"package.json", R"({"dependencies": {"clsx": "2"}})"}, {"apps/web/package.json", "{}"}},
       "apps/web",
       Names(List{})},
      {{{"package.json", R"({"dependencies": {"clsx": "2"}})"}, {"apps/web/", ""}},
       "apps/web",
       Names(List{"clsx"})},
      // One that cannot be read as an object tells nothing.
      {{{"package.json", R"({"dependencies": {"clsx": "2"})"}}, ".", std::nullopt},
      {{{"package.json", "[]"}}, ".", std::nullopt},
      {{{"package.json/", ""}}, ".", std::nullopt},
  };
  for (const Case& c : cases) {
    fresh();
    make(c.files);
    std::string described = c.where + " in";
    for (const auto& [path, text] : c.files) described += " [" + path + "]";
    EXPECT_EQ(declared_packages(at(c.where)), c.expected) << described;
  }
}

// What a component may import without a notice: every dependency field counts.
TEST_F(ProjectTest, ListedPackagesTakeEveryDependencyField) {
  using List = std::vector<std::string>;
  struct Case {
    const char* manifest;
    std::optional<List> expected;
  };
  // The sections come out in the order dependencies, devDependencies, peerDependencies,
  // optionalDependencies. Fields other than these four, and an array under any of them, add no
  // names.
  const Case cases[] = {
      {R"({"dependencies": {"a": "1"}})", List{"a"}},
      {R"({"devDependencies": {"b": "1"}})", List{"b"}},
      {R"({"peerDependencies": {"c": "1"}})", List{"c"}},
      {R"({"optionalDependencies": {"@s/d": "1"}})", List{"@s/d"}},
      {R"({"dependencies": {"a": "1"}, "devDependencies": {"b": "1"},
           "peerDependencies": {"c": "1"}, "optionalDependencies": {"d": "1"}})",
       List{"a", "b", "c", "d"}},
      // Not a dependency field, or not an object of names.
      {R"({"bundleDependencies": ["e"], "peerDependenciesMeta": {"f": {}},
           "optionalDependencies": ["g"], "name": "h"})",
       List{}},
      {"not json", std::nullopt},
  };
  for (const Case& c : cases) {
    fresh();
    make({{"package.json", c.manifest}});
    EXPECT_EQ(listed_packages(at(".")), c.expected) << c.manifest;
  }
  // The search climbs to the filesystem root, so this expectation holds only while no folder above
  // the temporary directory holds a package.json.
  fresh();
  EXPECT_EQ(listed_packages(at(".")), std::nullopt) << "no package.json";
}

TEST_F(ProjectTest, ConfigAboveIsTheNearestFolderUpwardWithOne) {
  using Found = std::optional<std::string>;
  struct Case {
    std::map<std::string, std::string> files;
    std::string where;
    Found expected;
  };
  // The level counts folders climbed: from a/b/c, a quarn.json at root_ is level 3, giving
  // "../../..". The trailing slash of "app/" is dropped first, so it still gives "..". Anything
  // named quarn.json in the start folder is level 0 and gives nothing, even with unreadable text
  // or as a directory. A directory by that name above does count.
  const Case cases[] = {
      {{}, ".", std::nullopt},
      {{{"quarn.json", "{}"}}, ".", std::nullopt},
      {{{"quarn.json", "{}"}, {"app/", ""}}, "app", Found("..")},
      {{{"quarn.json", "{}"}, {"app/", ""}}, "app/", Found("..")},
      {{{"quarn.json", "{}"}, {"a/b/", ""}}, "a/b", Found("../..")},
      {{{"quarn.json", "{}"}, {"a/b/c/", ""}}, "a/b/c", Found("../../..")},
      {{{"quarn.json", "{}"}, {"a/quarn.json", "{}"}, {"a/b/", ""}}, "a/b", Found("..")},
      // One here is the one used, whatever the folders above hold.
      {{{"quarn.json", "{}"}, {"a/quarn.json", "not json"}}, "a", std::nullopt},
      // Anything by that name counts, as for `quarn init`.
      {{{"quarn.json/", ""}, {"a/", ""}}, "a", Found("..")},
      {{{"a/quarn.json/", ""}}, "a", std::nullopt},
      {{{"a/b/", ""}}, "a/b", std::nullopt},
  };
  for (const Case& c : cases) {
    fresh();
    make(c.files);
    std::string described = c.where + " in";
    for (const auto& [path, text] : c.files) described += " [" + path + "]";
    EXPECT_EQ(config_above(at(c.where)), c.expected) << described;
  }
}

TEST_F(ProjectTest, ProjectAboveIsTheNearestFolderUpwardWithAPackageJsonNotSetUpYet) {
  using Found = std::optional<std::string>;
  struct Case {
    std::map<std::string, std::string> files;
    std::string where;
    Found expected;
  };
  // The quarn.json search starts at level 1, so "app/quarn.json" in the start folder is ignored
  // and ".." still comes back. From a/b, a/quarn.json is level 1, at or below the root project's
  // level 2, so nothing is returned. A root quarn.json over a/package.json is level 2, above
  // project level 1, so ".." is returned.
  const Case cases[] = {
      {{{"package.json", "{}"}, {"app/", ""}}, "app", Found("..")},
      {{{"package.json", "{}"}, {"app/sub/", ""}}, "app/sub", Found("../..")},
      {{{"package.json", "{}"}, {"a/package.json", "{}"}, {"a/b/c/", ""}}, "a/b/c", Found("../..")},
      // Whatever it holds: the folder is a project.
      {{{"package.json", "not json"}, {"app/", ""}}, "app/", Found("..")},
      // A quarn.json here does not make the folder a project.
      {{{"package.json", "{}"}, {"app/quarn.json", "{}"}}, "app", Found("..")},
      // A workspace member, the project root itself, no project anywhere above.
      {{{"package.json", "{}"}, {"apps/web/package.json", "{}"}}, "apps/web", std::nullopt},
      {{{"package.json", "{}"}}, ".", std::nullopt},
      {{{"app/", ""}}, "app", std::nullopt},
      // A quarn.json up to the project's folder: the set-up project is named instead.
      {{{"package.json", "{}"}, {"quarn.json", "{}"}, {"app/", ""}}, "app", std::nullopt},
      {{{"package.json", "{}"}, {"a/quarn.json", "{}"}, {"a/b/", ""}}, "a/b", std::nullopt},
      // Further up than the project's folder, it belongs to a project around this one.
      {{{"quarn.json", "{}"}, {"a/package.json", "{}"}, {"a/b/", ""}}, "a/b", Found("..")},
  };
  for (const Case& c : cases) {
    fresh();
    make(c.files);
    std::string described = c.where + " in";
    for (const auto& [path, text] : c.files) described += " [" + path + "]";
    EXPECT_EQ(project_above(at(c.where)), c.expected) << described;
  }
}

TEST_F(ProjectTest, ConfigAboveTheWorkingDirectory) {
  make({{"quarn.json", "{}"}, {"apps/web/", ""}});
  const fs::path before = fs::current_path();
  fs::current_path(root_ / "apps" / "web");
  // From root_/apps/web, "." resolves to its absolute path, and quarn.json at root_ is two levels
  // up.
  const std::optional<std::string> found = config_above(".");
  fs::current_path(root_);
  const std::optional<std::string> at_root = config_above(".");
  fs::current_path(before);
  EXPECT_EQ(found, "../..");
  EXPECT_EQ(at_root, std::nullopt);
}

}  // namespace
}  // namespace quarn
