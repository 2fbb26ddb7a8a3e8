#include "utils/error.h"

#include <string>

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include "utils/wide-win32.h"
#else
#include <cerrno>
#endif

namespace quarn {
namespace {

#ifdef _WIN32

// The system's own text for `code`, as FormatMessageW gives it, without its line break.
std::string system_text(DWORD code) {
  wchar_t buffer[512];
  DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, buffer, 512, nullptr);
  std::wstring text(buffer, length);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r')) text.pop_back();
  return to_utf8(text);
}

TEST(OsError, ReadsAsTheWindowsTextAndTheWindowsCode) {
  for (DWORD code :
       {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_PATH_NOT_FOUND, ERROR_SHARING_VIOLATION}) {
    const std::string text = system_text(code);
    ASSERT_FALSE(text.empty()) << code;
    EXPECT_EQ(Error::from_os(static_cast<int>(code)).message,
              text + " (os error " + std::to_string(code) + ")");
  }
  // One line, whatever the system's text ends with.
  EXPECT_EQ(Error::from_os(ERROR_ACCESS_DENIED).message.find_first_of("\r\n"), std::string::npos);
}

TEST(OsError, LastErrorIsGetLastError) {
  ::SetLastError(ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(Error::last_os_error().message, Error::from_os(ERROR_PATH_NOT_FOUND).message);
  // Not an errno: 2 is "file not found" here, not ENOENT's text.
  EXPECT_EQ(Error::from_os(2).message, system_text(2) + " (os error 2)");
}

TEST(OsError, ACodeWithoutTextStillCarriesItsNumber) {
  EXPECT_EQ(Error::from_os(0x7654321).message, "Unknown error (os error 124076833)");
}

#else

TEST(OsError, ReadsAsTheSystemTextAndTheNumber) {
  EXPECT_EQ(Error::from_os(EACCES).message, "Permission denied (os error 13)");
  EXPECT_EQ(Error::from_os(EISDIR).message, "Is a directory (os error 21)");
  errno = ENOENT;
  EXPECT_EQ(Error::last_os_error().message, "No such file or directory (os error 2)");
}

#endif

// The entry tells an interrupted run by the flag, whatever context was added on the way up.
TEST(Error, AnInterruptionStaysOneUnderContext) {
  EXPECT_TRUE(Error::interruption().interrupted);
  EXPECT_TRUE(Error::interruption().context("Failed to add button").interrupted);
  EXPECT_FALSE(Error("No such file or directory").context("Failed to run npm install").interrupted);
}

}  // namespace
}  // namespace quarn
