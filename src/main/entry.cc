#include "main/entry.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <type_traits>
#include <variant>

#include "commands/add/add.h"
#include "commands/add/http_get.h"
#include "commands/init/init.h"
#include "main/cli.h"
#include "main/error_report.h"
#include "utils/fs.h"

namespace quarn {
namespace {

// Nothing is left to report a failure of the report itself to.
void write_stderr(std::string_view text) {
  (void)write_all(STDERR_FILENO, text);
}

// Process-wide start-up before anything else runs. A closed standard output must surface
// as a write error that the status lines can ignore, not as a signal that kills the
// command halfway through its file work. The HTTP library is loaded on the first request
// only, so that commands that make none do not pay for it.
Status start_runtime() {
  // A closed standard stream would hand its number to the next file opened, and status
  // lines would land in that file: park the missing ones on /dev/null.
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF &&
        ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) == -1) {
      return fail(Error::last_os_error());
    }
  }
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  if (::sigaction(SIGPIPE, &ignore, nullptr) != 0) return fail(Error::last_os_error());
  return {};
}

void stop_runtime() {
  shutdown_http_client();
}

Status dispatch(Commands command) {
  return std::visit(
      [](auto&& chosen) -> Status {
        using Chosen = std::decay_t<decltype(chosen)>;
        if constexpr (std::is_same_v<Chosen, Init>) {
          return init::handle();
        } else {
          return add::handle(std::move(chosen.component), chosen.overwrite);
        }
      },
      std::move(command));
}

}  // namespace

int run(int argc, const char* const* argv) {
  if (Status started = start_runtime(); !started) {
    write_stderr("Failed building the Runtime: " + started.error().message + "\n");
    return 101;
  }
  Status outcome = dispatch(Cli::parse(argc, argv).command);
  stop_runtime();
  if (outcome) return 0;
  write_stderr(format_error_report(outcome.error()));
  return 1;
}

}  // namespace quarn
