#include "config/layout.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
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
    TearDown();
    SetUp();
    std::string described;
    for (const std::string& entry : c.entries) {
      make(entry);
      described += "[" + entry + "] ";
    }
    EXPECT_EQ(uses_src_layout(dir_), c.src_layout) << described;
  }
}

TEST(DesignTokens, FoundInQuarnsSheetAndInASheetItWasMergedInto) {
  auto quarn_sheet = Asset::get("base/globals.css");
  ASSERT_TRUE(quarn_sheet);
  EXPECT_TRUE(holds_design_tokens(*quarn_sheet));

  const std::string project_sheet =
      "@import \"tailwindcss\";\n\n:root {\n  --background: #ffffff;\n}\n";
  EXPECT_FALSE(holds_design_tokens(project_sheet));
  EXPECT_FALSE(holds_design_tokens(""));
  EXPECT_TRUE(holds_design_tokens(project_sheet + std::string(*quarn_sheet)));
}

}  // namespace
}  // namespace quarn
