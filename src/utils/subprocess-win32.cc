#include <windows.h>

#include <atomic>
#include <cwctype>
#include <functional>
#include <optional>
#include <string>

#include "utils/command_line-win32.h"
#include "utils/environment-win32.h"
#include "utils/subprocess.h"
#include "utils/wide-win32.h"

namespace quarn {
namespace {

std::wstring lower(std::wstring text) {
  for (auto& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

bool is_file(const std::wstring& path) {
  DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// `name` as the search path finds it: each directory of PATH in order, trying the name
// with each extension of PATHEXT (and as written when it has an extension of its own).
// Unlike CreateProcessW's own search, neither the program's directory nor the current one
// is searched first, so a project cannot plant its own npm.cmd.
std::optional<std::wstring> find_program(const std::wstring& name) {
  if (name.find_first_of(L"/\\:") != std::wstring::npos) {
    return is_file(name) ? std::optional(name) : std::nullopt;
  }
  std::wstring extensions = process_environment_wide(L"PATHEXT").value_or(L"");
  if (extensions.empty()) extensions = L".COM;.EXE;.BAT;.CMD";
  std::vector<std::wstring> suffixes;
  if (name.find(L'.') != std::wstring::npos) suffixes.emplace_back();
  for (std::size_t start = 0; start <= extensions.size();) {
    std::size_t end = std::min(extensions.find(L';', start), extensions.size());
    if (end > start) suffixes.push_back(extensions.substr(start, end - start));
    start = end + 1;
  }
  const std::wstring path = process_environment_wide(L"PATH").value_or(L"");
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t end = std::min(path.find(L';', start), path.size());
    std::wstring directory = path.substr(start, end - start);
    start = end + 1;
    if (directory.size() >= 2 && directory.front() == L'"' && directory.back() == L'"') {
      directory = directory.substr(1, directory.size() - 2);
    }
    if (directory.empty()) continue;
    if (directory.back() != L'\\' && directory.back() != L'/') directory += L'\\';
    for (const auto& suffix : suffixes) {
      std::wstring candidate = directory + name + suffix;
      if (is_file(candidate)) return candidate;
    }
  }
  return std::nullopt;
}

bool is_batch_file(const std::wstring& path) {
  std::wstring name = lower(path);
  return name.ends_with(L".cmd") || name.ends_with(L".bat");
}

std::wstring cmd_exe() {
  std::wstring system(MAX_PATH, L'\0');
  system.resize(::GetSystemDirectoryW(system.data(), MAX_PATH));
  return system + L"\\cmd.exe";
}

// The standard handles, as inheritable copies for the child; closed when done.
class InheritedStreams {
 public:
  InheritedStreams() {
    const DWORD which[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    for (int i = 0; i < 3; ++i) {
      HANDLE handle = ::GetStdHandle(which[i]);
      if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
          !::DuplicateHandle(::GetCurrentProcess(), handle, ::GetCurrentProcess(), &handles_[i], 0,
                             TRUE, DUPLICATE_SAME_ACCESS)) {
        handles_[i] = nullptr;
      }
    }
  }
  ~InheritedStreams() {
    for (HANDLE handle : handles_) {
      if (handle != nullptr) ::CloseHandle(handle);
    }
  }
  InheritedStreams(const InheritedStreams&) = delete;
  InheritedStreams& operator=(const InheritedStreams&) = delete;

  void fill(STARTUPINFOW& startup) const {
    startup.dwFlags |= STARTF_USESTDHANDLES;
    startup.hStdInput = handles_[0];
    startup.hStdOutput = handles_[1];
    startup.hStdError = handles_[2];
  }

 private:
  HANDLE handles_[3] = {};
};

std::atomic<bool> interrupt_arrived{false};
// Set with interrupt_arrived, so that the thread waiting for the child learns of it at once.
// A manual-reset event, made before the handler is installed.
HANDLE interrupt_event = nullptr;

BOOL WINAPI record_interrupt(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  interrupt_arrived = true;
  if (interrupt_event != nullptr) ::SetEvent(interrupt_event);
  return TRUE;  // handled: quarn lives on to wait for the child
}

// The console sends Ctrl-C and Ctrl-Break to every process attached to it, the child and
// quarn alike. From the first child's start on, quarn leaves them to the child and goes on
// waiting, noting them to end as interrupted afterwards. The event reaches each process on a
// thread of its own, in no set order, so quarn's may come after the child has ended: the
// handler stays for the rest of quarn's run, which by then only reports how the child ended.
// A handler routine, not SetConsoleCtrlHandler(nullptr, TRUE): that flag would be inherited,
// and the child would ignore Ctrl-C too. Closing the console or logging off still ends quarn.
void leave_interrupts_to_the_child() {
  static const bool installed = [] {
    interrupt_event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return ::SetConsoleCtrlHandler(record_interrupt, TRUE) != 0;
  }();
  (void)installed;
}

// Waits for `process` to end; false when the wait failed. The first interrupt to come runs
// `on_interrupt` here, on this thread, at once, or once the process has ended should it come
// as the process ends.
bool wait_for(HANDLE process, const std::function<void()>& on_interrupt) {
  bool told = false;
  auto tell_once = [&] {
    if (told || !interrupt_arrived) return;
    told = true;
    if (on_interrupt) on_interrupt();
  };
  DWORD woke = WAIT_FAILED;
  if (interrupt_event != nullptr) {
    const HANDLE both[] = {process, interrupt_event};
    woke = ::WaitForMultipleObjects(2, both, FALSE, INFINITE);
    if (woke == WAIT_OBJECT_0 + 1) tell_once();
  }
  if (woke != WAIT_OBJECT_0) woke = ::WaitForSingleObject(process, INFINITE);
  if (woke != WAIT_OBJECT_0) return false;
  tell_once();
  return true;
}

}  // namespace

Result<ProgramEnd> run_program(const std::vector<std::string>& arguments,
                               const std::function<void()>& on_interrupt) {
  if (arguments.empty()) return fail(Error::from_os(ERROR_FILE_NOT_FOUND));
  std::vector<std::wstring> argv;
  for (const auto& argument : arguments) argv.push_back(to_wide(argument));
  std::optional<std::wstring> program = find_program(argv.front());
  if (!program) return fail(Error::from_os(ERROR_FILE_NOT_FOUND));

  std::wstring application = *program;
  std::wstring line;
  if (is_batch_file(*program)) {
    application = cmd_exe();
    std::vector<std::wstring> rest(argv.begin() + 1, argv.end());
    std::optional<std::wstring> batch_line = batch_command_line(application, *program, rest);
    if (!batch_line) return fail(Error::from_os(ERROR_BAD_ARGUMENTS));
    line = std::move(*batch_line);
  } else {
    line = program_command_line(argv);
  }

  InheritedStreams streams;
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  streams.fill(startup);
  PROCESS_INFORMATION process = {};
  // From before the start, so that no interrupt in between ends quarn and leaves the child.
  leave_interrupts_to_the_child();
  interrupt_arrived = false;
  if (interrupt_event != nullptr) ::ResetEvent(interrupt_event);
  if (!::CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, TRUE,
                        CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr, &startup, &process)) {
    return fail(Error::last_os_error());
  }
  ::CloseHandle(process.hThread);
  DWORD exit_code = 1;
  Result<ProgramEnd> outcome = ProgramEnd::kFailed;
  if (!wait_for(process.hProcess, on_interrupt) ||
      !::GetExitCodeProcess(process.hProcess, &exit_code)) {
    outcome = fail(Error::last_os_error());
  } else {
    outcome = program_end({.exited_with_zero = exit_code == 0,
                           .ended_by_interrupt = exit_code == STATUS_CONTROL_C_EXIT,
                           .interrupt_arrived = interrupt_arrived});
  }
  ::CloseHandle(process.hProcess);
  return outcome;
}

}  // namespace quarn
