#pragma once

#include <string>
#include <vector>

#include "config/project.h"
#include "utils/error.h"

namespace quarn {

// Announces the packages, runs the manager's command that adds them to the project in the
// working directory (`npm install <packages...>`, `pnpm add <packages...>`, ...; found on PATH,
// no shell, shared standard streams) and waits. A manager that cannot be started is an error
// ("Failed to run npm install", "Failed to run pnpm add", ..., caused by the OS error); one that
// fails or is killed only earns a printed warning, followed by the command as it ran, indented
// by two spaces and uncoloured, for the user to run again ("  pnpm add next-themes").
Status install_dependencies(PackageManager manager, const std::vector<std::string>& packages);

// Prints the command that adds `packages` with `manager`, for the user to copy: indented by two
// spaces, uncoloured, "  pnpm add next-themes lucide-react". The names must be npm package
// names, which hold nothing a shell would read otherwise: they are not quoted.
void print_install_command(PackageManager manager, const std::vector<std::string>& packages);

}  // namespace quarn
