/*
 * Checks that each command line splits back as Windows' own parser splits it. program_command_line
 * must round-trip awkward arguments and leave plain ones unquoted. batch_command_line must produce
 * exact text that keeps cmd.exe metacharacters, % and ! literal. It must also refuse line breaks,
 * a quote in the script name and a name ending in a backslash.
 */
#include "utils/command_line-win32.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quarn {
namespace {

// How a program splits `line`, as the system's own parser does it.
std::vector<std::wstring> split(const std::wstring& line) {
  int count = 0;
  // CommandLineToArgvW splits as the C runtime does, so the expected arguments come from the
  // system and not from this code's own rules.
  wchar_t** words = ::CommandLineToArgvW(line.c_str(), &count);
  std::vector<std::wstring> argv(words, words + count);
  ::LocalFree(words);
  return argv;
}

// These cover the empty argument, a lone quote, backslashes before a quote and at the end, a tab,
// and non-ASCII characters.
const std::vector<std::wstring> kAwkwardArguments = {
    L"install",    L"@radix-ui/react-slot", L"",     L"two words",
    L"tab\there",  L"quote\"inside",        L"\"",   L"back\\slash",
    L"trailing\\", L"trailing\\\\",         L"\\\"", L"Zo\u00eb \u2714"};

TEST(ProgramCommandLine, SplitsBackIntoTheSameArguments) {
  std::vector<std::wstring> argv = {L"C:\\Program Files\\nodejs\\node.exe"};
  argv.insert(argv.end(), kAwkwardArguments.begin(), kAwkwardArguments.end());
  EXPECT_EQ(split(program_command_line(argv)), argv);
}

TEST(ProgramCommandLine, LeavesPlainArgumentsUnquoted) {
  EXPECT_EQ(program_command_line({L"npm", L"install", L"@radix-ui/react-slot"}),
            L"npm install @radix-ui/react-slot");
  // An empty argument still needs its quotes, or it would vanish from the split.
  EXPECT_EQ(program_command_line({L"a b", L""}), L"\"a b\" \"\"");
}

TEST(BatchCommandLine, QuotesWhatCmdWouldInterpret) {
  struct Case {
    std::wstring argument;
    std::wstring written;
  };
  // For example, %PATH% gets quotes, and each % is written as %%cd:~,%. In "dir\", the trailing
  // backslash is doubled so that it does not escape the closing quote.
  const Case cases[] = {
      {L"@radix-ui/react-slot", L"@radix-ui/react-slot"},
      {L"next-themes", L"next-themes"},
      {L"", L"\"\""},
      {L"a&b", L"\"a&b\""},
      {L"x|y>z<w^v(u)", L"\"x|y>z<w^v(u)\""},
      {L"%PATH%", L"\"%%cd:~,%PATH%%cd:~,%\""},
      {L"say \"hi\"", L"\"say \"\"hi\"\"\""},
      {L"dir\\", L"\"dir\\\\\""},
      {L"!x!", L"\"!x!\""},
  };
  for (const Case& c : cases) {
    auto line =
        batch_command_line(L"C:\\Windows\\system32\\cmd.exe", L"C:\\n\\npm.cmd", {c.argument});
    ASSERT_TRUE(line);
    EXPECT_EQ(*line,
              L"C:\\Windows\\system32\\cmd.exe /d /e:on /v:off /s /c "
              L"\"\"C:\\n\\npm.cmd\" " +
                  c.written + L"\"");
  }
}

TEST(BatchCommandLine, RefusesWhatCmdCannotCarry) {
  const std::wstring cmd = L"C:\\Windows\\system32\\cmd.exe";
  EXPECT_FALSE(batch_command_line(cmd, L"C:\\n\\npm.cmd", {L"line\nbreak"}));
  EXPECT_FALSE(batch_command_line(cmd, L"C:\\n\\npm.cmd", {L"carriage\rreturn"}));
  EXPECT_FALSE(batch_command_line(cmd, L"C:\\a\"b\\npm.cmd", {}));
  EXPECT_FALSE(batch_command_line(cmd, L"C:\\n\\", {}));
  // Spaces in the script name are fine, because the name is always quoted.
  EXPECT_TRUE(batch_command_line(cmd, L"C:\\Program Files\\nodejs\\npm.cmd", {}));
}

}  // namespace
}  // namespace quarn
