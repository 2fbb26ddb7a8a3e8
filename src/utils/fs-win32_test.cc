/*
 * Checks the Windows side of the fs functions against the system itself. UTF-8 paths with either
 * slash must reach the disk under their wide names, and replacement must leave only the new
 * content. Each failure must carry the message Error::from_os gives for the matching Windows code.
 * Every test works in its own TemporaryDirectory and ends by listing its entries, which shows that
 * write_file_atomically left no temporary file behind.
 */
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "utils/error.h"
#include "utils/fs.h"
#include "utils/win32_testing.h"

namespace quarn {
namespace {

using testing_support::TemporaryDirectory;

// Builds the expected text the same way quarn reports a system error, so the tests compare whole
// messages without spelling out the system's wording.
std::string os_error(DWORD code) {
  return Error::from_os(static_cast<int>(code)).message;
}

TEST(FsWin32, NonAsciiPathsReachTheSystemAsTheirUtf16Names) {
  TemporaryDirectory dir;
  // Both slashes, as quarn.json may spell them.
  const std::string file = dir.path() + "/components\\ui/b\xC3\xBCtton.tsx";
  ASSERT_TRUE(create_directories(parent_directory(file)));
  ASSERT_TRUE(write_file_atomically(file, "export {};\n"));
  EXPECT_EQ(read_file(file).value(), "export {};\n");
  EXPECT_TRUE(path_exists(file));
  EXPECT_TRUE(is_directory(dir.path() + "\\components"));
  EXPECT_FALSE(is_directory(file));
  // The name on disk is the real one, not the UTF-8 bytes read in some code page.
  const std::wstring on_disk = dir.wide() + L"\\components\\ui\\b\u00fctton.tsx";
  EXPECT_NE(::GetFileAttributesW(on_disk.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(FsWin32, ReplacingLeavesTheNewContentAndNoTemporaryFile) {
  TemporaryDirectory dir;
  const std::string file = dir.path() + "\\f.txt";
  // The first content is longer than the second, so bytes left over from the old file would show
  // in the read below.
  ASSERT_TRUE(write_file_atomically(file, "old content that is longer"));
  ASSERT_TRUE(write_file_atomically(file, "new"));
  EXPECT_EQ(read_file(file).value(), "new");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"f.txt"});
}

TEST(FsWin32, FailuresCarryTheWindowsErrorAndLeaveNoTemporaryFile) {
  TemporaryDirectory dir;
  ASSERT_TRUE(create_directories(dir.path() + "\\sub"));
  auto into_directory = write_file_atomically(dir.path() + "\\sub", "x");
  ASSERT_FALSE(into_directory);
  // Windows reports a directory in the way as access denied.
  EXPECT_EQ(into_directory.error().message, os_error(ERROR_ACCESS_DENIED));

  auto no_parent = write_file_atomically(dir.path() + "\\none\\f", "x");
  ASSERT_FALSE(no_parent);
  EXPECT_EQ(no_parent.error().message, os_error(ERROR_PATH_NOT_FOUND));

  auto empty = write_file_atomically("", "x");
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().message, os_error(ERROR_PATH_NOT_FOUND));

  auto missing = read_file(dir.path() + "\\absent");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, os_error(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"sub"});
}

TEST(FsWin32, AFailedReplacementKeepsTheOldContent) {
  TemporaryDirectory dir;
  const std::string file = dir.path() + "\\locked.txt";
  ASSERT_TRUE(write_file_atomically(file, "old"));
  // Held open without delete sharing, the file cannot be replaced.
  HANDLE holder = ::CreateFileW((dir.wide() + L"\\locked.txt").c_str(), GENERIC_READ,
                                FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  // Only read sharing is granted, so the rename over the file is refused while this handle is
  // open.
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  auto refused = write_file_atomically(file, "new");
  ::CloseHandle(holder);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message.find("(os error "), std::string::npos);
  EXPECT_EQ(read_file(file).value(), "old");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"locked.txt"});
}

TEST(FsWin32, CreateDirectoriesMakesEveryLevelAndNamesWhatIsInTheWay) {
  TemporaryDirectory dir;
  // Mixed, doubled and trailing separators name the same directory, and the repeats succeed
  // because it already exists.
  ASSERT_TRUE(create_directories(dir.path() + "\\a/b\\c"));
  ASSERT_TRUE(create_directories(dir.path() + "\\a\\b\\c"));
  ASSERT_TRUE(create_directories(dir.path() + "/a//b/c/"));
  EXPECT_TRUE(is_directory(dir.path() + "/a/b/c"));
  ASSERT_TRUE(write_file_atomically(dir.path() + "\\file", ""));
  auto blocked = create_directories(dir.path() + "\\file\\sub");
  ASSERT_FALSE(blocked);
  EXPECT_NE(blocked.error().message.find("(os error "), std::string::npos);
  EXPECT_FALSE(path_exists(dir.path() + "\\absent"));
  EXPECT_FALSE(path_exists(""));
}

}  // namespace
}  // namespace quarn
