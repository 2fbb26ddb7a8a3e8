#include "commands/installer.h"

#include <cstdio>
#include <iostream>
#include <string_view>

#include "terminal/console.h"
#include "terminal/debug_log.h"
#include "terminal/style.h"
#include "utils/subprocess.h"

namespace quarn {
namespace {

std::string join(const std::vector<std::string>& items, std::string_view separator) {
  std::string joined;
  for (const auto& item : items) {
    if (!joined.empty()) joined += separator;
    joined += item;
  }
  return joined;
}

void print_warning(const std::string& warning) {
  print_line(paint(colored(warning, Color::kYellow)));
}

}  // namespace

void print_install_advice(const std::vector<std::string>& argv) {
  print_line("  " + join(argv, " "));
}

Status install_dependencies(PackageManager manager, const std::vector<std::string>& packages) {
  print_line(paint(colored("📦 Installing dependencies:", Color::kBrightBlue)) + " " +
             join(packages, ", ") + "...");
  // Anything still buffered in stdio must not land after npm's output.
  std::cout.flush();
  std::fflush(stdout);

  const std::string program(manager_program(manager));
  const std::string subcommand(add_subcommand(manager));
  std::vector<std::string> argv = {program, subcommand};
  argv.insert(argv.end(), packages.begin(), packages.end());

  debug_line("package manager: " + join(argv, " "));
  // In a terminal, the manager's spinner and the echoed ^C leave the cursor within a line:
  // what quarn says after an interrupt starts on a fresh one. A pipe or file gets whole lines.
  const std::string fresh_line = stdout_is_terminal() ? "\n" : "";
  // A manager may take long to roll back after Ctrl-C: say at once what quarn waits for, lest
  // a second Ctrl-C stop it halfway.
  Result<ProgramEnd> ended = run_program(argv, [&] {
    print_line(fresh_line + paint(colored("ℹ Interrupted: waiting for " + program + " to end...",
                                          Color::kYellow)));
  });
  if (!ended) {
    // Most often the manager is not installed: name it, and what to run once it is.
    print_warning("⚠ Could not start " + program + ". Please install the dependencies manually.");
    print_install_advice(argv);
    // "Failed to run npm install", "Failed to run pnpm add", ...: the command that did not start.
    return fail(std::move(ended.error()).context("Failed to run " + program + " " + subcommand));
  }
  if (*ended == ProgramEnd::kSucceeded) return {};
  const bool interrupted = *ended == ProgramEnd::kInterrupted;
  print_line((interrupted ? fresh_line : "") +
             paint(colored("⚠ Failed to install some dependencies. Please install them manually.",
                           Color::kYellow)));
  print_install_advice(argv);
  // Ctrl-C stopped the manager: quarn ends as interrupted too, after the manager's last words.
  if (interrupted) return fail(Error::interruption());
  return {};
}

void print_install_command(PackageManager manager, const std::vector<std::string>& packages) {
  std::vector<std::string> argv = {std::string(manager_program(manager)),
                                   std::string(add_subcommand(manager))};
  argv.insert(argv.end(), packages.begin(), packages.end());
  print_install_advice(argv);
}

}  // namespace quarn
