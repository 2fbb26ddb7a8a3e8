// Test helper: new_console.exe PROGRAM [ARGUMENTS...] runs a program in a console of its own,
// as a console window holds the programs started in it, and ends with its exit code. The
// standard streams stay the helper's own (the test's pipes); the console only carries the
// control events, Ctrl-C among them, which the helper leaves to the program. Wine gives a
// program started without a terminal no console for such events; on Windows the new console
// keeps them away from the test runner's. Arguments are passed on in double quotes, so they
// must not hold one.
#include <windows.h>

#include <string>

namespace {

BOOL WINAPI leave_to_the_program(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
}

HANDLE inheritable(HANDLE handle) {
  HANDLE copy = nullptr;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
      !::DuplicateHandle(::GetCurrentProcess(), handle, ::GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS)) {
    return nullptr;
  }
  return copy;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 90;
  const HANDLE input = inheritable(::GetStdHandle(STD_INPUT_HANDLE));
  const HANDLE output = inheritable(::GetStdHandle(STD_OUTPUT_HANDLE));
  const HANDLE error = inheritable(::GetStdHandle(STD_ERROR_HANDLE));
  ::FreeConsole();
  if (!::AllocConsole()) return 91;
  // A handler routine, not the ignore flag, which the program would inherit.
  ::SetConsoleCtrlHandler(leave_to_the_program, TRUE);

  std::wstring line;
  for (int i = 1; i < argc; ++i) line += (i > 1 ? L" \"" : L"\"") + std::wstring(argv[i]) + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = error;
  PROCESS_INFORMATION process = {};
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process)) {
    return 92;
  }
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 93;
  ::GetExitCodeProcess(process.hProcess, &code);
  return static_cast<int>(code);
}
