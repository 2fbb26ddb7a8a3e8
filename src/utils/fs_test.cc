/*
 * Tests the portable contract of the fs functions on both platforms, with each platform's own
 * cases switched in by _WIN32. parent_directory is checked from a table. The rest runs in FsTest,
 * whose fixture gives each test a fresh temporary directory, builds paths inside it and reads
 * files back. Expected failure messages are fixed per platform: on Windows they come from
 * Error::from_os for the matching code, elsewhere they are literal text with the errno. POSIX-only
 * tests cover permission bits, the file-creation mask, symbolic links and a read-only directory,
 * while Windows-only ones cover UTF-16 names and a file held open.
 */
#include "utils/fs.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "utils/error.h"
#include "utils/temporary_directory_testing.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>

#include "utils/unprivileged_testing.h"
#endif

namespace quarn {
namespace {

TEST(ParentDirectory, IsTheDirectoryPartOfThePath) {
  struct Case {
    const char* path;
    const char* parent;
  };
  // Traced through parent_directory: for "a//b.ts" the last slash is at 2 and the last non-slash
  // before it is 'a' at 0, giving "a"; for "/x.ts" no non-slash precedes the slash, so the root
  // "/" is kept; for a trailing slash the parent is the path without it.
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
  // Streaming the path names the failing case in the message.
  for (const Case& c : cases) EXPECT_EQ(parent_directory(c.path), c.parent) << c.path;
}

// The system's errors as quarn reports them: the text and the number.
#ifdef _WIN32
std::string os_error(DWORD code) {
  return Error::from_os(static_cast<int>(code)).message;
}
// ERROR_ACCESS_DENIED is what Windows gives for writing to a directory, hence the name.
const std::string kIsADirectory = os_error(ERROR_ACCESS_DENIED);
const std::string kNoSuchDirectory = os_error(ERROR_PATH_NOT_FOUND);
const std::string kNoSuchFile = os_error(ERROR_FILE_NOT_FOUND);
const std::string kFileExists = os_error(ERROR_ALREADY_EXISTS);
#else
const std::string kIsADirectory = "Is a directory (os error 21)";
const std::string kNoSuchDirectory = "No such file or directory (os error 2)";
// The same ENOENT text serves both a missing directory and a missing file here.
const std::string kNoSuchFile = "No such file or directory (os error 2)";
const std::string kFileExists = "File exists (os error 17)";
#endif

// Each case in a fresh temporary directory whose name is not ASCII.
class FsTest : public testing::Test {
 protected:
  // Without a directory, path() would turn every name into one directly under the root "/".
  void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }

  std::string path(const std::string& name) const { return dir_.path() + "/" + name; }
  std::string read(const std::string& name) const { return read_file(path(name)).value(); }
#ifndef _WIN32
  mode_t mode(const std::string& name) const {
    struct stat info;
    EXPECT_EQ(::stat(path(name).c_str(), &info), 0);
    // The mask keeps the permission bits and the setuid, setgid and sticky bits, dropping the
    // file-type bits.
    return info.st_mode & 07777;
  }
#endif

  testing_support::TemporaryDirectory dir_;
};

TEST_F(FsTest, ReplacingLeavesTheNewContentAndNoTemporaryFile) {
  ASSERT_TRUE(write_file_atomically(path("f"), "old content that is longer"));
#ifndef _WIN32
  // 0750 is not what a new file would get, so finding it afterwards shows the bits were carried
  // over.
  ASSERT_EQ(::chmod(path("f").c_str(), 0750), 0);
#endif
  ASSERT_TRUE(write_file_atomically(path("f"), "new"));
  EXPECT_EQ(read("f"), "new");
#ifndef _WIN32
  EXPECT_EQ(mode("f"), 0750u);  // the permission bits are kept
#endif
  EXPECT_EQ(dir_.entries(), std::vector<std::string>{"f"});
}

TEST_F(FsTest, FailuresCarryTheOsErrorAndLeaveNoTemporaryFile) {
  ASSERT_TRUE(create_directories(path("dir")));
  auto into_directory = write_file_atomically(path("dir"), "x");
  ASSERT_FALSE(into_directory);
  EXPECT_EQ(into_directory.error().message, kIsADirectory);

  // An empty path fails as if its directory were missing.
  auto empty = write_file_atomically("", "x");
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().message, kNoSuchDirectory);

  auto no_parent = write_file_atomically(path("none/f"), "x");
  ASSERT_FALSE(no_parent);
  EXPECT_EQ(no_parent.error().message, kNoSuchDirectory);

  auto missing = read_file(path("absent"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, kNoSuchFile);
  // Only the directory remains, so none of the failed writes left a temporary file.
  EXPECT_EQ(dir_.entries(), std::vector<std::string>{"dir"});
}

TEST_F(FsTest, CreateDirectoriesMakesEveryLevelAndNamesWhatIsInTheWay) {
  // The repeat and the doubled, dot and trailing separators all name the same directory, which
  // already exists after the first call.
  const char* spellings[] = {
      "a/b/c",   "a/b/c",    "a//b/./c/",
#ifdef _WIN32
      "a\\b\\c", "a/b\\c\\",
#endif
  };
  for (const char* spelling : spellings) {
    EXPECT_TRUE(create_directories(path(spelling))) << spelling;
  }
  EXPECT_TRUE(is_directory(path("a/b/c")));
  ASSERT_TRUE(write_file_atomically(path("file"), ""));
  EXPECT_FALSE(is_directory(path("file")));
  auto blocked = create_directories(path("file/sub"));
  ASSERT_FALSE(blocked);
#ifdef _WIN32
  EXPECT_NE(blocked.error().message.find("(os error "), std::string::npos);
#else
  EXPECT_EQ(blocked.error().message, "Not a directory (os error 20)");
#endif
  // An existing file where the directory should be is an error, unlike an existing directory.
  auto exists_as_file = create_directories(path("file"));
  ASSERT_FALSE(exists_as_file);
  EXPECT_EQ(exists_as_file.error().message, kFileExists);
}

TEST_F(FsTest, PathExistsOnlyForWhatIsThere) {
  EXPECT_TRUE(path_exists(dir_.path()));
  EXPECT_FALSE(path_exists(path("absent")));
  EXPECT_FALSE(path_exists(""));
#ifndef _WIN32
  // Links are followed: a dangling one names nothing.
  ASSERT_EQ(::symlink("nowhere", path("dangling").c_str()), 0);
  EXPECT_FALSE(path_exists(path("dangling")));
#endif
}

#ifdef _WIN32

TEST_F(FsTest, NonAsciiPathsReachTheSystemAsTheirUtf16Names) {
  // Both slashes, as quarn.json may spell them.
  const std::string file = dir_.path() + "/components\\ui/b\xC3\xBCtton.tsx";
  ASSERT_TRUE(create_directories(parent_directory(file)));
  ASSERT_TRUE(write_file_atomically(file, "export {};\n"));
  EXPECT_EQ(read_file(file).value(), "export {};\n");
  EXPECT_TRUE(path_exists(file));
  EXPECT_TRUE(is_directory(dir_.path() + "\\components"));
  EXPECT_FALSE(is_directory(file));
  // The name on disk is the real one, not the UTF-8 bytes read in some code page.
  const std::wstring on_disk = dir_.wide() + L"\\components\\ui\\b\u00fctton.tsx";
  EXPECT_NE(::GetFileAttributesW(on_disk.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(FsTest, AFailedReplacementKeepsTheOldContent) {
  const std::string file = dir_.path() + "\\locked.txt";
  ASSERT_TRUE(write_file_atomically(file, "old"));
  // Held open without delete sharing, the file cannot be replaced.
  HANDLE holder = ::CreateFileW((dir_.wide() + L"\\locked.txt").c_str(), GENERIC_READ,
                                FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  auto refused = write_file_atomically(file, "new");
  ::CloseHandle(holder);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message.find("(os error "), std::string::npos);
  EXPECT_EQ(read_file(file).value(), "old");
  EXPECT_EQ(dir_.entries(), std::vector<std::string>{"locked.txt"});
}

#else

TEST_F(FsTest, NewFileGetsReadWriteForAllLessTheMask) {
  // umask returns the old mask, which is restored right after the write so that the rest of the
  // process is unaffected.
  mode_t old = ::umask(027);
  ASSERT_TRUE(write_file_atomically(path("new.txt"), "hello\n"));
  ::umask(old);
  EXPECT_EQ(read("new.txt"), "hello\n");
  // 0666 less the mask 027 is 0640.
  EXPECT_EQ(mode("new.txt"), 0640u);
  EXPECT_EQ(dir_.entries(), std::vector<std::string>{"new.txt"});
}

TEST_F(FsTest, WritesThroughSymbolicLinksToTheFileTheyName) {
  ASSERT_TRUE(write_file_atomically(path("real"), "old"));
  ASSERT_EQ(::symlink("real", path("link").c_str()), 0);
  ASSERT_TRUE(write_file_atomically(path("link"), "new"));
  struct stat info;
  // lstat does not follow the link, so it is still a link and the new content went to "real".
  ASSERT_EQ(::lstat(path("link").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(read("real"), "new");

  // A dangling link: the file it names is created.
  ASSERT_EQ(::symlink("missing", path("dangling").c_str()), 0);
  ASSERT_TRUE(write_file_atomically(path("dangling"), "made"));
  // The link's relative target is resolved in the link's directory, so the file appears beside it.
  EXPECT_EQ(read("missing"), "made");
}

TEST_F(FsTest, ReadOnlyDirectoryRefusesTheWrite) {
  testing_support::run_unprivileged(dir_.path(), [this] {
    ASSERT_TRUE(write_file_atomically(path("f"), "old"));
    // Without write permission on the directory, no temporary file can be made beside f.
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0555), 0);
    auto refused = write_file_atomically(path("f"), "new");
    ::chmod(dir_.path().c_str(), 0755);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "Permission denied (os error 13)");
    EXPECT_EQ(read("f"), "old");
  });
}

#endif

}  // namespace
}  // namespace quarn
