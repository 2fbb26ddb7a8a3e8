/*
 * Prints the packages, then runs npm install through run_program with each package as its own
 * argument. It tells apart a program that could not be run, which becomes an error with context,
 * from one that ran and failed, which only earns a warning.
 */
#include "utils/installer.h"

#include <cstdio>
#include <iostream>
#include <string_view>

#include "main/style.h"
#include "utils/subprocess.h"

namespace quarn {
namespace {

constexpr const char* kProgram = "npm";

// The separator goes only between items, so no packages give "" and one gives it unchanged.
std::string join(const std::vector<std::string>& items, std::string_view separator) {
  std::string joined;
  for (const auto& item : items) {
    if (!joined.empty()) joined += separator;
    joined += item;
  }
  return joined;
}

}  // namespace

Status install_dependencies(const std::vector<std::string>& packages) {
  print_line(paint(colored("📦 Installing dependencies:", Color::kBrightBlue)) + " " +
             join(packages, ", ") + "...");
  // Anything still buffered in stdio must not land after npm's output.
  std::cout.flush();
  std::fflush(stdout);

  std::vector<std::string> argv = {kProgram, "install"};
  argv.insert(argv.end(), packages.begin(), packages.end());

  Result<bool> succeeded = run_program(argv);
  if (!succeeded) return fail(std::move(succeeded.error()).context("Failed to run npm install"));
  if (*succeeded) return {};
  print_line(paint(colored("⚠ Failed to install some dependencies. Please install them manually.",
                           Color::kYellow)));
  return {};
}

}  // namespace quarn
