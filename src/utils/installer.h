#pragma once

#include <string>
#include <vector>

#include "utils/error.h"

namespace quarn {

// Announces the packages, runs `npm install <packages...>` (found on PATH, no shell, shared
// standard streams) and waits. An npm that cannot be started is an error ("Failed to run
// npm install", caused by the OS error); an npm that fails only earns a printed warning.
Status install_dependencies(const std::vector<std::string>& packages);

}  // namespace quarn
