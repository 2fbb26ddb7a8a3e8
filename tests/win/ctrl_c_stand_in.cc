// Test helper: a package manager that the user stops with Ctrl-C. It says that it started,
// then sends Ctrl-C to every process of its console, as the user's key reaches them all, the
// one that started it included. With QUARN_TEST_CTRL_C=handle it catches the event, has a
// last word after a while (cleaning up) and exits with status 3; otherwise Windows' default
// handling ends it with STATUS_CONTROL_C_EXIT. Cleaning up lasts until the file that
// QUARN_TEST_OUTPUT names (where the standard output goes) holds quarn's line at the
// interrupt, a minute at most, so that the test sees that line come while the manager still
// runs; without that variable, 0.3 s. Without a console it says so and exits with status 4.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

volatile LONG interrupted = 0;

BOOL WINAPI on_interrupt(DWORD event) {
  if (event != CTRL_C_EVENT) return FALSE;
  ::InterlockedExchange(&interrupted, 1);
  return TRUE;
}

// Whether the file `path` holds `text`.
bool holds(const char* path, const std::string& text) {
  std::ifstream file(path, std::ios::binary);
  const std::string content((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
  return content.find(text) != std::string::npos;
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
  if (const char* output = std::getenv("QUARN_TEST_OUTPUT")) {
    for (int waited = 0; waited < 600 && !holds(output, "waiting for npm"); ++waited) ::Sleep(100);
  } else {
    ::Sleep(300);
  }
  std::printf("npm-stand-in: cleaned up\n");
  return 3;
}
