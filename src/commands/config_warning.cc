#include "commands/config_warning.h"

#include <utility>

#include "terminal/style.h"

namespace quarn {

QuarnConfig load_config_or_warn() {
  LoadedConfig loaded = QuarnConfig::load_checked();
  if (loaded.problem) {
    print_line(paint(colored(std::string("⚠ ") + kConfigFileName + " is not valid (" +
                                 *loaded.problem + "): using the defaults.",
                             Color::kYellow)));
  }
  return std::move(loaded.config);
}

}  // namespace quarn
