#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "terminal/console.h"

namespace quarn {
namespace {

void write_whole(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

Status prepare_standard_streams() {
  // A closed standard stream would hand its number to the next file opened, and status
  // lines would land in that file: park the missing ones on /dev/null.
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF &&
        ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) == -1) {
      return fail(Error::last_os_error());
    }
  }
  // A closed standard output must surface as a write error that the status lines can
  // ignore, not as a signal that kills the command halfway through its file work.
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  if (::sigaction(SIGPIPE, &ignore, nullptr) != 0) return fail(Error::last_os_error());
  return {};
}

bool stdout_is_terminal() {
  return ::isatty(STDOUT_FILENO) == 1;
}

void write_stdout(std::string_view text) {
  write_whole(STDOUT_FILENO, text);
}

void write_stderr(std::string_view text) {
  write_whole(STDERR_FILENO, text);
}

}  // namespace quarn
