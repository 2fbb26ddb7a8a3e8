/*
 * Loads quarn.json from the working directory, printing a yellow notice first when a folder above
 * has one, and again when load_checked reports a problem, in which case the config it returned is
 * used as it stands.
 */
#include "commands/config_warning.h"

#include <utility>

#include "config/project.h"
#include "terminal/style.h"
#include "utils/display_path.h"

namespace quarn {

QuarnConfig load_config_or_warn() {
  if (std::optional<std::string> above = config_above(".")) {
    print_line(paint(colored(std::string("ℹ No ") + kConfigFileName + " here: " +
                                 display_path(*above) + " has one. Run quarn there to use it.",
                             Color::kYellow)));
  }
  LoadedConfig loaded = QuarnConfig::load_checked();
  if (loaded.problem) {
    print_line(paint(colored(std::string("⚠ ") + kConfigFileName + " is not valid (" +
                                 *loaded.problem + "): using the defaults.",
                             Color::kYellow)));
  }
  return std::move(loaded.config);
}

}  // namespace quarn
