#include "config/layout.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/asset.h"

namespace quarn {
namespace {

class SrcLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quarn-layout-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  // "name/" makes a directory, "name -> target" a symbolic link, "name" an empty file.
  void make(const std::string& entry) const {
    const std::string path = dir_ + "/" + entry.substr(0, entry.find(' '));
    if (entry.back() == '/') {
      ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << entry;
    } else if (std::size_t arrow = entry.find(" -> "); arrow != std::string::npos) {
      ASSERT_EQ(::symlink(entry.substr(arrow + 4).c_str(), path.c_str()), 0) << entry;
    } else {
      int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0644);
      ASSERT_GE(fd, 0) << entry;
      ::close(fd);
    }
  }

  // A new directory holding `entries` (as make() takes them); returns them for messages.
  std::string make_afresh(const std::vector<std::string>& entries) {
    TearDown();
    SetUp();
    std::string described;
    for (const std::string& entry : entries) {
      make(entry);
      described += "[" + entry + "] ";
    }
    return described;
  }

  std::string dir_;
};

TEST_F(SrcLayoutTest, OnlyASrcAppDirectoryWithNothingAtAppCounts) {
  struct Case {
    std::vector<std::string> entries;
    bool src_layout;
  };
  const Case cases[] = {
      {{}, false},
      {{"app/"}, false},
      {{"src/", "src/app/"}, true},
      {{"src/", "src/app/", "app/"}, false},
      {{"src/", "src/app/", "app"}, false},  // a file in the way still counts
      {{"src/"}, false},
      {{"src/", "src/app"}, false},  // a file, not a directory
      {{"pages/", "src/", "src/app -> ../pages"}, true},
      {{"src/", "src/app/", "app -> gone"}, true},  // links are followed, as Next.js does
  };
  for (const Case& c : cases) {
    const std::string described = make_afresh(c.entries);
    EXPECT_EQ(uses_src_layout(dir_), c.src_layout) << described;
  }
}

// The quarn.json init writes: create-next-app --js gives a jsconfig.json in place of the
// tsconfig.json, and a project with both stays a TypeScript one.
TEST_F(SrcLayoutTest, InitialConfigFollowsTheLayoutAndTheLanguage) {
  struct Case {
    std::vector<std::string> entries;
    std::string style_dir;
    std::string components_dir;
  };
  const Case cases[] = {
      {{}, "lib/utils.ts", "components/quarn"},
      {{"app/", "tsconfig.json"}, "lib/utils.ts", "components/quarn"},
      {{"app/", "jsconfig.json"}, "lib/utils.js", "components/quarn"},
      {{"app/", "jsconfig.json", "tsconfig.json"}, "lib/utils.ts", "components/quarn"},
      {{"src/", "src/app/", "tsconfig.json"}, "src/lib/utils.ts", "src/components/quarn"},
      {{"src/", "src/app/", "jsconfig.json"}, "src/lib/utils.js", "src/components/quarn"},
      {{"src/", "src/app/", "jsconfig.json", "tsconfig.json"},
       "src/lib/utils.ts",
       "src/components/quarn"},
      {{"src/", "src/jsconfig.json"}, "lib/utils.ts", "components/quarn"},  // the root's only
  };
  for (const Case& c : cases) {
    const std::string described = make_afresh(c.entries);
    const QuarnConfig config = initial_config(dir_);
    EXPECT_EQ(config.style_dir, c.style_dir) << described;
    EXPECT_EQ(config.components_dir, c.components_dir) << described;
    EXPECT_EQ(config.registry_url, QuarnConfig::defaults().registry_url) << described;
  }
}

TEST(DesignTokens, FoundInQuarnsSheetAndInASheetItWasMergedInto) {
  auto quarn_sheet = Asset::get("base/globals.css");
  ASSERT_TRUE(quarn_sheet);
  EXPECT_TRUE(holds_design_tokens(*quarn_sheet));

  // The sheet create-next-app writes, with theme variables of its own (--color-background).
  std::ifstream file(QUARN_PROJECT_FIXTURE_DIR "/root-app/app/globals.css", std::ios::binary);
  const std::string project_sheet{std::istreambuf_iterator<char>(file), {}};
  ASSERT_NE(project_sheet.find("@theme inline {\n  --color-background:"), std::string::npos)
      << project_sheet;
  EXPECT_FALSE(holds_design_tokens(project_sheet));
  EXPECT_FALSE(holds_design_tokens(""));
  EXPECT_TRUE(holds_design_tokens(project_sheet + std::string(*quarn_sheet)));
}

}  // namespace
}  // namespace quarn
