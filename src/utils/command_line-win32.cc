#include "utils/command_line-win32.h"

#include <cwctype>
#include <string_view>

namespace quarn {
namespace {

// Appends `argument` quoted for the C runtime's splitting: inside quotes, backslashes count
// only before a quote, so those are doubled, and each quote is escaped by one backslash.
void append_quoted(std::wstring& line, std::wstring_view argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
    line += argument;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') backslashes = backslashes * 2 + 1;
    line.append(backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

// Whether `c` may stand unquoted in a cmd.exe line: letters, digits and a few harmless
// marks. Everything else in ASCII, and every control character, gets quotes.
bool plain_for_cmd(wchar_t c) {
  if (c < 0x80)
    return std::iswalnum(c) ||
           std::wstring_view(L"#$*+-./:?@\\_").find(c) != std::wstring_view::npos;
  return !std::iswcntrl(c);
}

// Appends `argument` for cmd.exe, which hands it on through %* to a program that splits as
// the C runtime does. Inside quotes cmd.exe leaves & | < > ^ ( ) alone; a quote inside is
// doubled, which keeps cmd.exe's quoting state and reads as one quote to the runtime; and
// each % becomes %%cd:~,% : the empty slice of %cd% that stands after a literal %, so no
// %NAME% is ever expanded.
void append_for_cmd(std::wstring& line, std::wstring_view argument) {
  bool quote = argument.empty() || argument.back() == L'\\';
  for (wchar_t c : argument) {
    if (!plain_for_cmd(c)) quote = true;
  }
  if (quote) line += L'"';
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
    } else {
      if (c == L'"') {
        line.append(backslashes, L'\\');
        line += L'"';
      } else if (c == L'%') {
        line += L"%%cd:~,";
      }
      backslashes = 0;
    }
    line += c;
  }
  if (quote) {
    line.append(backslashes, L'\\');
    line += L'"';
  }
}

}  // namespace

std::wstring program_command_line(const std::vector<std::wstring>& argv) {
  std::wstring line;
  for (const auto& argument : argv) {
    if (!line.empty()) line += L' ';
    append_quoted(line, argument);
  }
  return line;
}

std::optional<std::wstring> batch_command_line(const std::wstring& cmd_exe,
                                               const std::wstring& script,
                                               const std::vector<std::wstring>& arguments) {
  // A file name holds no quote; one ending in a backslash would escape its closing quote.
  if (script.empty() || script.find_first_of(L"\"\r\n", 0) != std::wstring::npos ||
      script.find(L'\0') != std::wstring::npos || script.back() == L'\\') {
    return std::nullopt;
  }
  std::wstring line;
  append_quoted(line, cmd_exe);
  // /d: no AutoRun commands; /e:on for the %cd:~,% slice; /v:off so ! stays literal; /s /c:
  // the outer quotes are removed and the rest runs as written.
  line += L" /d /e:on /v:off /s /c \"\"" + script + L"\"";
  for (const auto& argument : arguments) {
    // A line break ends the command in cmd.exe, whatever the quoting.
    if (argument.find_first_of(L"\r\n") != std::wstring::npos ||
        argument.find(L'\0') != std::wstring::npos) {
      return std::nullopt;
    }
    line += L' ';
    append_for_cmd(line, argument);
  }
  line += L'"';
  return line;
}

}  // namespace quarn
