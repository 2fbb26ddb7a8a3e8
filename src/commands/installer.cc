#include "commands/installer.h"

#include <cstdio>
#include <iostream>
#include <string_view>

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

  Result<bool> succeeded = run_program(argv);
  // "Failed to run npm install", "Failed to run pnpm add", ...: the command that did not start.
  if (!succeeded) {
    return fail(
        std::move(succeeded.error()).context("Failed to run " + program + " " + subcommand));
  }
  if (*succeeded) return {};
  print_line(paint(colored("⚠ Failed to install some dependencies. Please install them manually.",
                           Color::kYellow)));
  print_install_advice(argv);
  return {};
}

}  // namespace quarn
