#include <windows.h>

#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "utils/error.h"
#include "utils/fs.h"
#include "utils/subprocess.h"
#include "utils/win32_testing.h"

namespace quarn {
namespace {

using testing_support::TemporaryDirectory;

// PATH set to `directory` (and the system directory, for cmd.exe's own needs) for the
// life of the object.
class SearchPath {
 public:
  explicit SearchPath(const std::wstring& directory) {
    // With a null buffer the call returns the size needed including the NUL; the second call
    // returns the length without it, so the second resize trims the NUL (an unset PATH leaves
    // saved_ empty).
    DWORD size = ::GetEnvironmentVariableW(L"PATH", nullptr, 0);
    saved_.resize(size);
    saved_.resize(::GetEnvironmentVariableW(L"PATH", saved_.data(), size));
    wchar_t system[MAX_PATH];
    UINT length = ::GetSystemDirectoryW(system, MAX_PATH);
    ::SetEnvironmentVariableW(L"PATH", (directory + L";" + std::wstring(system, length)).c_str());
  }
  ~SearchPath() { ::SetEnvironmentVariableW(L"PATH", saved_.c_str()); }

 private:
  std::wstring saved_;
};

// Wine's ntdll exports wine_get_version and Windows' ntdll does not, so finding that export tells
// the two apart.
bool running_under_wine() {
  HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// A stand-in npm.cmd: records its command line (%*) in args.txt beside itself and ends with
// `status`.
void write_stand_in(const TemporaryDirectory& dir, int status) {
  const std::string script =
      "@echo off\r\n"
      ">\"%~dp0args.txt\" echo %*\r\n"
      "exit /b " +
      std::to_string(status) + "\r\n";
  ASSERT_TRUE(write_file_atomically(dir.path() + "\\npm.cmd", script));
}

std::string recorded(const TemporaryDirectory& dir) {
  std::string text = read_file(dir.path() + "\\args.txt").value_or("(not run)");
  // echo ends its line with CRLF, which is dropped along with trailing spaces, so tests can
  // compare the bare argument text.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

TEST(RunProgram, RunsACmdFileFromThePathAndReadsItsStatus) {
  TemporaryDirectory dir;
  SearchPath path(dir.wide());
  write_stand_in(dir, 0);
  Result<bool> ran = run_program({"npm", "install", "@radix-ui/react-slot"});
  ASSERT_TRUE(ran) << ran.error().message;
  EXPECT_TRUE(*ran);
  EXPECT_EQ(recorded(dir), "install @radix-ui/react-slot");

  write_stand_in(dir, 3);
  ran = run_program({"npm", "install", "next-themes", "lucide-react"});
  ASSERT_TRUE(ran) << ran.error().message;
  EXPECT_FALSE(*ran);
  EXPECT_EQ(recorded(dir), "install next-themes lucide-react");
}

TEST(RunProgram, CmdMetacharactersInArgumentsStayArguments) {
  TemporaryDirectory dir;
  SearchPath path(dir.wide());
  write_stand_in(dir, 0);
  ::SetEnvironmentVariableW(L"QUARN_SECRET", L"expanded");
  // Were & taken by cmd.exe as a command separator, the echo after it would create pwned.txt,
  // which the test expects not to exist.
  const std::string injected = "x & echo pwned> \"" + dir.path() + "\\pwned.txt\"";
  Result<bool> ran = run_program({"npm", "install", injected, "%QUARN_SECRET%", "a|b"});
  ::SetEnvironmentVariableW(L"QUARN_SECRET", nullptr);
  ASSERT_TRUE(ran) << ran.error().message;
  EXPECT_TRUE(*ran);
  EXPECT_FALSE(path_exists(dir.path() + "\\pwned.txt"));
  const std::string line = recorded(dir);
  EXPECT_NE(line.find("a|b"), std::string::npos) << line;
  if (running_under_wine()) {
    // Wine's cmd.exe expands %NAME% even behind the %cd:~,% guard that Windows' cmd.exe
    // honours; the guard's text is checked in command_line-win32_test.cc.
    std::cout << "note: %NAME% staying literal through cmd.exe is not checked under wine\n";
  } else {
    EXPECT_EQ(line.find("expanded"), std::string::npos) << line;
    EXPECT_NE(line.find("%QUARN_SECRET%"), std::string::npos) << line;
  }
}

TEST(RunProgram, AProgramThatIsNotOnThePathCannotStart) {
  TemporaryDirectory dir;
  SearchPath path(dir.wide());
  Result<bool> ran = run_program({"npm", "install", "next-themes"});
  ASSERT_FALSE(ran);
  EXPECT_EQ(ran.error().message, Error::from_os(ERROR_FILE_NOT_FOUND).message);
  // The current directory is not searched: a project cannot plant its own npm.
  write_stand_in(dir, 0);
  wchar_t saved[MAX_PATH];
  DWORD length = ::GetCurrentDirectoryW(MAX_PATH, saved);
  ASSERT_TRUE(::SetCurrentDirectoryW(dir.wide().c_str()));
  // With PATH naming a directory that does not exist and npm.cmd sitting in the working directory,
  // a successful start could only come from searching the current directory.
  SearchPath elsewhere(L"C:\\quarn-no-such-directory");
  ran = run_program({"npm", "install"});
  ::SetCurrentDirectoryW(std::wstring(saved, length).c_str());
  EXPECT_FALSE(ran);
}

TEST(RunProgram, RunsAnExecutableAndReadsItsExitCode) {
  wchar_t system[MAX_PATH];
  UINT length = ::GetSystemDirectoryW(system, MAX_PATH);
  SearchPath path(std::wstring(system, length));
  // Plain "cmd" has to be found as cmd.exe through the PATHEXT forms; exit 7 reports false.
  Result<bool> ran = run_program({"cmd", "/d", "/c", "exit 7"});
  ASSERT_TRUE(ran) << ran.error().message;
  EXPECT_FALSE(*ran);
  ran = run_program({"cmd.exe", "/d", "/c", "exit 0"});
  ASSERT_TRUE(ran) << ran.error().message;
  EXPECT_TRUE(*ran);
}

}  // namespace
}  // namespace quarn
