#include "utils/subprocess.h"

#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "utils/error.h"
#include "utils/fs.h"
#include "utils/temporary_directory_testing.h"

#ifdef _WIN32
#include <windows.h>

#include <iostream>

#include "utils/wide-win32.h"
#else
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#endif

namespace quarn {
namespace {

// Every combination of what the parent saw, on every system.
TEST(ProgramEnd, ZeroIsSuccessElseAnInterruptDecides) {
  using enum ProgramEnd;
  struct Case {
    ObservedEnd observed;
    ProgramEnd expected;
  };
  const Case cases[] = {
      {{.exited_with_zero = true}, kSucceeded},
      {{.exited_with_zero = true, .interrupt_arrived = true}, kSucceeded},
      {{}, kFailed},
      {{.ended_by_interrupt = true}, kInterrupted},
      {{.interrupt_arrived = true}, kInterrupted},
      {{.ended_by_interrupt = true, .interrupt_arrived = true}, kInterrupted},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(program_end(c.observed), c.expected)
        << c.observed.exited_with_zero << c.observed.ended_by_interrupt
        << c.observed.interrupt_arrived;
  }
}

using testing_support::TemporaryDirectory;

// The arguments a stand-in program received, as it wrote them to args.bin beside itself:
// each ended by a NUL byte.
std::vector<std::string> received_arguments(const TemporaryDirectory& dir) {
  const std::string text = read_file(dir.path() + "/args.bin").value_or("");
  std::vector<std::string> arguments;
  for (std::size_t start = 0, end; (end = text.find('\0', start)) != std::string::npos;
       start = end + 1) {
    arguments.push_back(text.substr(start, end - start));
  }
  return arguments;
}

#ifdef _WIN32

// PATH set to `directory` (and the system directory, for cmd.exe's own needs) for the
// life of the object.
class SearchPath {
 public:
  explicit SearchPath(const std::wstring& directory) {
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
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

TEST(RunProgram, RunsACmdFileFromThePathAndReadsItsStatus) {
  TemporaryDirectory dir;
  SearchPath path(dir.wide());
  write_stand_in(dir, 0);
  Result<ProgramEnd> ran = run_program({"npm", "install", "@radix-ui/react-slot"});
  ASSERT_TRUE(ran) << ran.error().message;
  EXPECT_EQ(*ran, ProgramEnd::kSucceeded);
  EXPECT_EQ(recorded(dir), "install @radix-ui/react-slot");

  write_stand_in(dir, 3);
  ran = run_program({"npm", "install", "next-themes", "lucide-react"});
  ASSERT_TRUE(ran) << ran.error().message;
  EXPECT_EQ(*ran, ProgramEnd::kFailed);
  EXPECT_EQ(recorded(dir), "install next-themes lucide-react");
}

TEST(RunProgram, CmdMetacharactersInArgumentsStayArguments) {
  TemporaryDirectory dir;
  SearchPath path(dir.wide());
  write_stand_in(dir, 0);
  ::SetEnvironmentVariableW(L"QUARN_SECRET", L"expanded");
  const std::string injected = "x & echo pwned> \"" + dir.path() + "\\pwned.txt\"";
  Result<ProgramEnd> ran = run_program({"npm", "install", injected, "%QUARN_SECRET%", "a|b"});
  ::SetEnvironmentVariableW(L"QUARN_SECRET", nullptr);
  ASSERT_TRUE(ran) << ran.error().message;
  EXPECT_EQ(*ran, ProgramEnd::kSucceeded);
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

// A stand-in npm.cmd that hands its arguments (%*) on to record_args.exe beside it, which
// records them as the C runtime of node.exe splits them.
void write_relaying_stand_in(const TemporaryDirectory& dir) {
  ASSERT_TRUE(::CopyFileW(to_wide(QUARN_RECORD_ARGS_EXE).c_str(),
                          (dir.wide() + L"\\record_args.exe").c_str(), FALSE));
  ASSERT_TRUE(write_file_atomically(dir.path() + "\\npm.cmd",
                                    "@echo off\r\n\"%~dp0record_args.exe\" %*\r\n"));
}

// The working directory set to `directory` for the life of the object.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::wstring& directory) {
    wchar_t saved[MAX_PATH];
    saved_.assign(saved, ::GetCurrentDirectoryW(MAX_PATH, saved));
    ::SetCurrentDirectoryW(directory.c_str());
  }
  ~WorkingDirectory() { ::SetCurrentDirectoryW(saved_.c_str()); }

 private:
  std::wstring saved_;
};

// A quote inside an argument must not end cmd.exe's quoting, or the & after it would start a
// command of its own (here one writing f into the working directory).
TEST(RunProgram, ABatchFileRunsNothingElseAndPassesEachArgumentOnWhole) {
  TemporaryDirectory dir;
  SearchPath path(dir.wide());
  write_relaying_stand_in(dir);
  WorkingDirectory here(dir.wide());
  const std::vector<std::string> arguments = {
      "install", "a\"&echo pwned>f&\"", "say \"hi\" & bye", "x|y>z", "\"", "dir\\", "", "^(x)"};
  std::vector<std::string> argv = {"npm"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  Result<ProgramEnd> ran = run_program(argv);
  ASSERT_TRUE(ran) << ran.error().message;
  EXPECT_EQ(*ran, ProgramEnd::kSucceeded);
  EXPECT_FALSE(path_exists(dir.path() + "\\f"));
  EXPECT_EQ(received_arguments(dir), arguments);
}

TEST(RunProgram, AProgramThatIsNotOnThePathCannotStart) {
  TemporaryDirectory dir;
  SearchPath path(dir.wide());
  Result<ProgramEnd> ran = run_program({"npm", "install", "next-themes"});
  ASSERT_FALSE(ran);
  EXPECT_EQ(ran.error().message, Error::from_os(ERROR_FILE_NOT_FOUND).message);
  // The current directory is not searched: a project cannot plant its own npm.
  write_stand_in(dir, 0);
  wchar_t saved[MAX_PATH];
  DWORD length = ::GetCurrentDirectoryW(MAX_PATH, saved);
  ASSERT_TRUE(::SetCurrentDirectoryW(dir.wide().c_str()));
  SearchPath elsewhere(L"C:\\quarn-no-such-directory");
  ran = run_program({"npm", "install"});
  ::SetCurrentDirectoryW(std::wstring(saved, length).c_str());
  EXPECT_FALSE(ran);
}

TEST(RunProgram, RunsAnExecutableAndReadsItsExitCode) {
  wchar_t system[MAX_PATH];
  UINT length = ::GetSystemDirectoryW(system, MAX_PATH);
  SearchPath path(std::wstring(system, length));
  Result<ProgramEnd> ran = run_program({"cmd", "/d", "/c", "exit 7"});
  ASSERT_TRUE(ran) << ran.error().message;
  EXPECT_EQ(*ran, ProgramEnd::kFailed);
  ran = run_program({"cmd.exe", "/d", "/c", "exit 0"});
  ASSERT_TRUE(ran) << ran.error().message;
  EXPECT_EQ(*ran, ProgramEnd::kSucceeded);
  // STATUS_CONTROL_C_EXIT: how a console program that Ctrl-C ended exits.
  ran = run_program({"cmd", "/d", "/c", "exit -1073741510"});
  ASSERT_TRUE(ran) << ran.error().message;
  EXPECT_EQ(*ran, ProgramEnd::kInterrupted);
}

#else

// PATH set to `directory`, followed by the old search path when `then_the_rest`, for the
// life of the object.
class SearchPath {
 public:
  SearchPath(const std::string& directory, bool then_the_rest) {
    if (const char* path = ::getenv("PATH")) saved_ = path;
    const std::string path = then_the_rest && saved_ ? directory + ":" + *saved_ : directory;
    ::setenv("PATH", path.c_str(), 1);
  }
  ~SearchPath() {
    if (saved_) {
      ::setenv("PATH", saved_->c_str(), 1);
    } else {
      ::unsetenv("PATH");
    }
  }
  SearchPath(const SearchPath&) = delete;
  SearchPath& operator=(const SearchPath&) = delete;

 private:
  std::optional<std::string> saved_;
};

// An executable shell script `name` in `dir` that runs `body`.
void write_script(const TemporaryDirectory& dir, const std::string& name, const std::string& body) {
  const std::string file = dir.path() + "/" + name;
  ASSERT_TRUE(write_file_atomically(file, "#!/bin/sh\n" + body + "\n"));
  ASSERT_EQ(::chmod(file.c_str(), 0755), 0);
}

// No shell of quarn's between: each argument arrives as one, whatever it holds.
TEST(RunProgram, RunsAProgramFromThePathWithItsArgumentsUntouched) {
  TemporaryDirectory dir;
  SearchPath path(dir.path(), true);
  write_script(dir, "npm", "printf '%s\\0' \"$@\" > \"${0%/*}/args.bin\"");
  // A shell would expand some and run the touch command in one.
  const std::vector<std::string> arguments = {"install",
                                              "@radix-ui/react-slot",
                                              "",
                                              "two words",
                                              "quote\"inside",
                                              "$HOME",
                                              "*",
                                              "a;touch '" + dir.path() + "/pwned'",
                                              "line\nbreak",
                                              "back\\slash",
                                              "Zo\xC3\xAB \xE2\x9C\x94"};
  std::vector<std::string> argv = {"npm"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  Result<ProgramEnd> ran = run_program(argv);
  ASSERT_TRUE(ran) << ran.error().message;
  EXPECT_EQ(*ran, ProgramEnd::kSucceeded);
  EXPECT_EQ(received_arguments(dir), arguments);
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"args.bin", "npm"}));
}

TEST(RunProgram, OnlyAnExitWithStatusZeroIsSuccessAndSigintAnInterruption) {
  using enum ProgramEnd;
  const std::pair<const char*, ProgramEnd> ends[] = {
      {"exit 0", kSucceeded},     {"exit 1", kFailed},
      {"exit 3", kFailed},        {"exit 127", kFailed},
      {"kill -TERM $$", kFailed}, {"kill -KILL $$", kFailed},
      {"exit 130", kFailed},      {"kill -INT $$", kInterrupted},
  };
  TemporaryDirectory dir;
  SearchPath path(dir.path(), true);
  for (const auto& [end, expected] : ends) {
    write_script(dir, "npm", end);
    Result<ProgramEnd> ran = run_program({"npm", "install"});
    ASSERT_TRUE(ran) << end << ": " << ran.error().message;
    EXPECT_EQ(*ran, expected) << end;
  }
}

// The current disposition of `signal_number`: SIG_DFL, SIG_IGN or a handler.
void (*disposition(int signal_number))(int) {
  struct sigaction current {};
  ::sigaction(signal_number, nullptr, &current);
  return current.sa_handler;
}

// The terminal's Ctrl-C and Ctrl-\ reach the whole foreground process group: here the child
// sends them to its parent, the test in quarn's place, which must live on, wait, and learn
// of the SIGINT. SIGQUIT's disposition is back afterwards, and SIGINT's too unless one came:
// then a second copy of it (a launcher passing on its own) is still only noted.
TEST(RunProgram, AnInterruptWhileTheChildRunsIsLeftToItAndNoted) {
  using enum ProgramEnd;
  const std::tuple<const char*, ProgramEnd, bool> ends[] = {
      {"kill -INT $PPID; exit 1", kInterrupted, true},
      {"kill -INT $PPID; exit 130", kInterrupted, true},
      // It finished its work all the same: nothing to do again.
      {"kill -INT $PPID; exit 0", kSucceeded, true},
      {"kill -QUIT $PPID; exit 0", kSucceeded, false},
      {"kill -QUIT $PPID; exit 1", kFailed, false},
  };
  TemporaryDirectory dir;
  SearchPath path(dir.path(), true);
  for (const auto& [end, expected, interrupted] : ends) {
    write_script(dir, "npm", end);
    ASSERT_EQ(disposition(SIGINT), SIG_DFL);
    ASSERT_EQ(disposition(SIGQUIT), SIG_DFL);
    int told = 0;
    Result<ProgramEnd> ran = run_program({"npm", "install"}, [&] { ++told; });
    ASSERT_TRUE(ran) << end << ": " << ran.error().message;
    EXPECT_EQ(*ran, expected) << end;
    EXPECT_EQ(told, interrupted ? 1 : 0) << end;
    EXPECT_EQ(disposition(SIGQUIT), SIG_DFL) << end;
    if (!interrupted) {
      EXPECT_EQ(disposition(SIGINT), SIG_DFL) << end;
      continue;
    }
    const auto noted = disposition(SIGINT);
    EXPECT_TRUE(noted != SIG_DFL && noted != SIG_IGN) << end;
    // The late copy: this process lives on.
    ASSERT_EQ(::kill(::getpid(), SIGINT), 0);
    ::signal(SIGINT, SIG_DFL);
  }
  // Nothing noted stays behind for the next run.
  write_script(dir, "npm", "exit 1");
  Result<ProgramEnd> ran = run_program({"npm", "install"});
  ASSERT_TRUE(ran) << ran.error().message;
  EXPECT_EQ(*ran, kFailed);
}

// The user hears at once that quarn waits: the callback runs while the child still runs (here
// the child interrupts quarn every 0.1 s, up to 20 s, until it sees the file the callback
// makes), and once however many interrupts come.
TEST(RunProgram, AnInterruptIsToldAtOnceAndOnce) {
  TemporaryDirectory dir;
  SearchPath path(dir.path(), true);
  write_script(dir, "npm",
               "here=${0%/*}; i=0\n"
               "while [ ! -e \"$here/told\" ] && [ $i -lt 200 ]; do\n"
               "  kill -INT $PPID; sleep 0.1; i=$((i+1))\n"
               "done\n"
               "if [ -e \"$here/told\" ]; then echo seen; else echo missed; fi > \"$here/child\"\n"
               "exit 1");
  int told = 0;
  Result<ProgramEnd> ran = run_program({"npm", "install"}, [&] {
    ++told;
    EXPECT_TRUE(write_file_atomically(dir.path() + "/told", ""));
  });
  ::signal(SIGINT, SIG_DFL);
  ASSERT_TRUE(ran) << ran.error().message;
  EXPECT_EQ(*ran, ProgramEnd::kInterrupted);
  EXPECT_EQ(told, 1);
  EXPECT_EQ(read_file(dir.path() + "/child").value_or("(not run)"), "seen\n");
}

// Started with SIGINT ignored (a background job of a script), quarn never hears of one.
TEST(RunProgram, AnInterruptIgnoredFromTheStartStaysIgnoredAndUnnoted) {
  TemporaryDirectory dir;
  SearchPath path(dir.path(), true);
  write_script(dir, "npm", "kill -INT $PPID; exit 1");
  struct sigaction ignore {
  }, saved{};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGINT, &ignore, &saved), 0);
  Result<ProgramEnd> ran = run_program({"npm", "install"});
  const auto after = disposition(SIGINT);
  ::sigaction(SIGINT, &saved, nullptr);
  ASSERT_TRUE(ran) << ran.error().message;
  EXPECT_EQ(*ran, ProgramEnd::kFailed);
  EXPECT_EQ(after, SIG_IGN);
}

TEST(RunProgram, AProgramThatCannotStartIsAnErrorWithTheSystemsReason) {
  TemporaryDirectory dir;
  SearchPath path(dir.path(), false);
  Result<ProgramEnd> ran = run_program({"npm", "install"});
  ASSERT_FALSE(ran);
  EXPECT_EQ(ran.error().message, Error::from_os(ENOENT).message);

  ASSERT_TRUE(write_file_atomically(dir.path() + "/npm", "#!/bin/sh\nexit 0\n"));
  ran = run_program({"npm", "install"});  // found, but not executable
  ASSERT_FALSE(ran);
  EXPECT_EQ(ran.error().message, Error::from_os(EACCES).message);

  EXPECT_FALSE(run_program({}));
}

// quarn ignores SIGPIPE for itself; the package manager must start as if run from a shell.
TEST(RunProgram, TheChildStartsWithEverySignalAtItsDefaultAndNoneBlocked) {
  if (!path_exists("/proc/self/status")) GTEST_SKIP() << "no /proc to read a process's signals";
  TemporaryDirectory dir;
  SearchPath path(dir.path(), true);
  // exec: the shell blocks every signal while it forks a command, so grep reads its own.
  write_script(dir, "npm", "exec grep -E '^Sig(Blk|Ign):' /proc/self/status > \"${0%/*}/signals\"");
  struct sigaction ignore {
  }, saved_action{};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &saved_action), 0);
  sigset_t blocked, saved_mask;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR1);
  ASSERT_EQ(::sigprocmask(SIG_BLOCK, &blocked, &saved_mask), 0);
  Result<ProgramEnd> ran = run_program({"npm"});
  ::sigprocmask(SIG_SETMASK, &saved_mask, nullptr);
  ::sigaction(SIGPIPE, &saved_action, nullptr);
  ASSERT_TRUE(ran) << ran.error().message;
  EXPECT_EQ(read_file(dir.path() + "/signals").value_or("(not run)"),
            "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");
}

#endif

}  // namespace
}  // namespace quarn
