/*
 * Checks the Windows console code where standard output is not a console. A handle redirected to a
 * file counts as no terminal, and the UTF-8 bytes reach it unchanged. A null handle also counts as
 * no terminal and takes writes quietly.
 */
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "terminal/console.h"
#include "utils/fs.h"
#include "utils/temporary_directory_testing.h"

namespace quarn {
namespace {

// Standard output redirected to a file, as a pipe or `> file` gives it.
TEST(ConsoleWin32, RedirectedOutputIsNoTerminalAndGetsTheUtf8BytesUnchanged) {
  testing_support::TemporaryDirectory dir;
  const std::wstring name = dir.wide() + L"\\out.txt";
  HANDLE file = ::CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  HANDLE saved = ::GetStdHandle(STD_OUTPUT_HANDLE);
  ::SetStdHandle(STD_OUTPUT_HANDLE, file);
  // Asked while redirected: a file has no console mode.
  const bool terminal = stdout_is_terminal();
  // The text mixes multibyte UTF-8 and escape sequences, and a file must get both byte for byte,
  // without the UTF-16 path a console takes.
  write_stdout("\xF0\x9F\x9A\x80 Initializing Quarn...\n\xE2\x9C\x94 \x1b[32mCreated\x1b[0m\n");
  ::SetStdHandle(STD_OUTPUT_HANDLE, saved);
  ::CloseHandle(file);
  EXPECT_FALSE(terminal);
  EXPECT_EQ(read_file(dir.path() + "\\out.txt").value(),
            "\xF0\x9F\x9A\x80 Initializing Quarn...\n\xE2\x9C\x94 \x1b[32mCreated\x1b[0m\n");
}

TEST(ConsoleWin32, AMissingStandardHandleIsNoTerminalAndWritesNothing) {
  HANDLE saved = ::GetStdHandle(STD_OUTPUT_HANDLE);
  ::SetStdHandle(STD_OUTPUT_HANDLE, nullptr);
  EXPECT_FALSE(stdout_is_terminal());
  write_stdout("lost\n");  // must neither crash nor block
  ::SetStdHandle(STD_OUTPUT_HANDLE, saved);
  // On Windows it has nothing to do, and succeeds.
  EXPECT_TRUE(prepare_standard_streams());
}

}  // namespace
}  // namespace quarn
