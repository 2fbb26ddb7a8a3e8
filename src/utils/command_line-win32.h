#pragma once
// Windows only: the command lines that CreateProcessW takes. A Windows program receives one
// string and splits it itself; these build the string that splits back into the arguments.

#include <optional>
#include <string>
#include <vector>

namespace quarn {

// The arguments quoted as the C runtime's parser (CommandLineToArgvW and every MSVC or
// mingw program) splits them.
std::wstring program_command_line(const std::vector<std::wstring>& argv);

// The line for running the batch file `script` (npm.cmd and its kin) as
//   cmd.exe /d /e:on /v:off /s /c ""script" arguments..."
// where cmd.exe's own metacharacters (& | < > ^ ( ) %) stay literal and the batch file's
// %* hands the arguments on as the C runtime splits them. Nothing when an argument or the
// script name cannot be passed through cmd.exe intact (line breaks, NUL, a quote in the
// name).
std::optional<std::wstring> batch_command_line(const std::wstring& cmd_exe,
                                               const std::wstring& script,
                                               const std::vector<std::wstring>& arguments);

}  // namespace quarn
