/*
 * Tests the POSIX file helpers in a fresh directory that mkdtemp makes in SetUp and rm -rf removes
 * in TearDown. The cases check content, permission bits, links and error texts, and list the
 * directory to show that no temporary file was left.
 */
#include "utils/fs.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "utils/unprivileged_testing.h"

namespace quarn {
namespace {

class FsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quarn-fs-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  std::string read(const std::string& name) const { return read_file(path(name)).value(); }
  mode_t mode(const std::string& name) const {
    struct stat info;
    EXPECT_EQ(::stat(path(name).c_str(), &info), 0);
    return info.st_mode & 07777;
  }
  // Lists every name in dir_ except . and .. in readdir order; each comparison expects a single
  // name, so the order does not matter.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    DIR* directory = ::opendir(dir_.c_str());
    while (dirent* entry = ::readdir(directory)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(directory);
    return names;
  }

  std::string dir_;
};

TEST_F(FsTest, NewFileGetsReadWriteForAllLessTheMask) {
  // umask returns the previous mask, restored after the write. With 027, a new file gets 0666 &
  // ~027 = 0640.
  mode_t old = ::umask(027);
  ASSERT_TRUE(write_file_atomically(path("new.txt"), "hello\n"));
  ::umask(old);
  EXPECT_EQ(read("new.txt"), "hello\n");
  EXPECT_EQ(mode("new.txt"), 0640u);
  EXPECT_EQ(entries(), std::vector<std::string>{"new.txt"});
}

TEST_F(FsTest, ReplacingKeepsPermissionBitsAndLeavesNoTemporaryFile) {
  ASSERT_TRUE(write_file_atomically(path("f"), "old content that is longer"));
  // 0750 has execute bits, which 0666 less a mask never gives, so keeping them shows the mode came
  // from the replaced file.
  ASSERT_EQ(::chmod(path("f").c_str(), 0750), 0);
  ASSERT_TRUE(write_file_atomically(path("f"), "new"));
  EXPECT_EQ(read("f"), "new");
  EXPECT_EQ(mode("f"), 0750u);
  EXPECT_EQ(entries(), std::vector<std::string>{"f"});
}

TEST_F(FsTest, WritesThroughSymbolicLinksToTheFileTheyName) {
  ASSERT_TRUE(write_file_atomically(path("real"), "old"));
  ASSERT_EQ(::symlink("real", path("link").c_str()), 0);
  ASSERT_TRUE(write_file_atomically(path("link"), "new"));
  struct stat info;
  ASSERT_EQ(::lstat(path("link").c_str(), &info), 0);
  // The link must remain a link; only the file it names changes.
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(read("real"), "new");

  // A dangling link: the file it names is created.
  ASSERT_EQ(::symlink("missing", path("dangling").c_str()), 0);
  ASSERT_TRUE(write_file_atomically(path("dangling"), "made"));
  EXPECT_EQ(read("missing"), "made");
}

TEST_F(FsTest, FailuresReportTheOsErrorAndKeepTheOldContent) {
  ASSERT_EQ(::mkdir(path("dir").c_str(), 0777), 0);
  auto into_directory = write_file_atomically(path("dir"), "x");
  ASSERT_FALSE(into_directory);
  EXPECT_EQ(into_directory.error().message, "Is a directory (os error 21)");

  auto empty = write_file_atomically("", "x");
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().message, "No such file or directory (os error 2)");

  // A missing parent makes mkstemp fail. The listing then holds only dir, so no failed write left
  // a temporary file.
  auto no_parent = write_file_atomically(path("none/f"), "x");
  ASSERT_FALSE(no_parent);
  EXPECT_EQ(no_parent.error().message, "No such file or directory (os error 2)");
  EXPECT_EQ(entries(), std::vector<std::string>{"dir"});
}

TEST_F(FsTest, ReadOnlyDirectoryRefusesTheWrite) {
  // Without write permission on the directory, mkstemp fails and the old content stays. The mode
  // is restored before the asserts, so TearDown can remove the directory.
  testing_support::run_unprivileged(dir_, [this] {
    ASSERT_TRUE(write_file_atomically(path("f"), "old"));
    ASSERT_EQ(::chmod(dir_.c_str(), 0555), 0);
    auto refused = write_file_atomically(path("f"), "new");
    ::chmod(dir_.c_str(), 0755);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "Permission denied (os error 13)");
    EXPECT_EQ(read("f"), "old");
  });
}

TEST_F(FsTest, CreateDirectoriesMakesEveryMissingLevel) {
  ASSERT_TRUE(create_directories(path("a/b/c")));
  ASSERT_TRUE(create_directories(path("a/b/c")));
  // Doubled slashes, a "." and a trailing slash still name the level already made, so this
  // succeeds.
  ASSERT_TRUE(create_directories(path("a//b/./c/")));
  EXPECT_TRUE(path_exists(path("a/b/c")));
  ASSERT_TRUE(write_file_atomically(path("file"), ""));
  // mkdir under a regular file fails with ENOTDIR, not ENOENT, so there is no climb.
  auto blocked = create_directories(path("file/sub"));
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().message, "Not a directory (os error 20)");
  // EEXIST is reported because the closing stat check accepts only a directory.
  auto exists_as_file = create_directories(path("file"));
  ASSERT_FALSE(exists_as_file);
  EXPECT_EQ(exists_as_file.error().message, "File exists (os error 17)");
}

TEST_F(FsTest, PathExistsFollowsLinks) {
  // stat follows the link, so a dangling link reads as absent.
  ASSERT_EQ(::symlink("nowhere", path("dangling").c_str()), 0);
  EXPECT_FALSE(path_exists(path("dangling")));
  EXPECT_FALSE(path_exists(path("absent")));
  EXPECT_TRUE(path_exists(dir_));
}

}  // namespace
}  // namespace quarn
