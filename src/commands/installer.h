#pragma once

#include <string>
#include <vector>

#include "config/project.h"
#include "utils/error.h"

namespace quarn {

// Announces the packages, runs the manager's command that adds them to the project in the
// working directory (`npm install <packages...>`, `pnpm add <packages...>`, ...; found on PATH,
// no shell, shared standard streams and interrupt) and waits. A manager that fails or is
// killed earns a printed warning, followed by the command as it ran (print_install_advice),
// for the user to run again; its failure is quarn's success. One that cannot be started earns
// a warning naming it and the same command, and is an error ("Failed to run npm install",
// "Failed to run pnpm add", ..., caused by the OS error). At the first Ctrl-C, a line says at
// once that quarn waits for the manager to end ("ℹ Interrupted: waiting for npm to end...");
// one that Ctrl-C stopped earns the warning and the command once it has ended, and the run
// ends as interrupted (Error::interruption). In a terminal, where the manager's spinner and
// the echoed ^C leave the cursor within a line, both lines start on a fresh one.
Status install_dependencies(PackageManager manager, const std::vector<std::string>& packages);

// Prints the command line `argv` as the user would type it to install the packages by hand:
// indented by two spaces, uncoloured, its words joined by single spaces ("  pnpm add a b").
// The names come from quarn's own tables and hold nothing a shell would read otherwise, so
// nothing is quoted.
void print_install_advice(const std::vector<std::string>& argv);

// print_install_advice for the command that adds `packages` with `manager`
// ("  pnpm add next-themes lucide-react"). The names must be npm package names.
void print_install_command(PackageManager manager, const std::vector<std::string>& packages);

}  // namespace quarn
