#include "main/entry.h"

#include <string_view>
#include <type_traits>
#include <variant>

#include "commands/add/add.h"
#include "commands/init/init.h"
#include "main/cli.h"
#include "main/error_report.h"
#include "net/http_get.h"
#include "terminal/console.h"

namespace quarn {
namespace {

// Process-wide start-up before anything else runs. The HTTP library is loaded on the first
// request only, so that commands that make none do not pay for it.
Status start_runtime() {
  return prepare_standard_streams();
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
  if (outcome.error().interrupted) return kInterruptedExitStatus;
  write_stderr(format_error_report(outcome.error()));
  return 1;
}

}  // namespace quarn
