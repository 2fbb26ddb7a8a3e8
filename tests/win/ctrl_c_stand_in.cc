// Test helper: a package manager that the user stops with Ctrl-C. It says that it started,
// then sends Ctrl-C to every process of its console, as the user's key reaches them all, the
// one that started it included. With QUARN_TEST_CTRL_C=handle it catches the event, has a
// last word after a while (cleaning up) and exits with status 3; otherwise Windows' default
// handling ends it with STATUS_CONTROL_C_EXIT. Without a console it says so and exits with
// status 4.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

volatile LONG interrupted = 0;

BOOL WINAPI on_interrupt(DWORD event) {
  if (event != CTRL_C_EVENT) return FALSE;
  ::InterlockedExchange(&interrupted, 1);
  return TRUE;
}

}  // namespace

int main() {
  std::printf("npm-stand-in: started\n");
  std::fflush(stdout);
  const char* mode = std::getenv("QUARN_TEST_CTRL_C");
  const bool handle = mode != nullptr && std::strcmp(mode, "handle") == 0;
  if (handle) ::SetConsoleCtrlHandler(on_interrupt, TRUE);
  if (!::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) {
    std::printf("npm-stand-in: no console (error %lu)\n", ::GetLastError());
    return 4;
  }
  // The event arrives on a thread of its own; a minute at most.
  for (int waited = 0; waited < 600 && interrupted == 0; ++waited) ::Sleep(100);
  if (interrupted == 0) return 5;
  ::Sleep(300);
  std::printf("npm-stand-in: cleaned up\n");
  return 3;
}
