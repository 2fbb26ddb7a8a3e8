/*
 * Builds the notice that names which of the helper's two packages package.json does not declare,
 * and the package manager command that adds them. It returns nothing when both are declared.
 */
#include "commands/init/helper_packages.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace quarn::init {
namespace {

// What base/utils.ts imports. quarn leaves installing them to the project: the notice only
// names them, since a build fails without them.
constexpr std::array<std::string_view, 2> kHelperPackages = {"clsx", "tailwind-merge"};

}  // namespace

std::optional<std::string> missing_helper_packages(const std::string& style_dir,
                                                   const std::vector<std::string>& declared,
                                                   PackageManager manager) {
  // Compares names exactly and keeps kHelperPackages' order, whatever order `declared` has.
  std::vector<std::string_view> missing;
  for (std::string_view package : kHelperPackages) {
    if (std::find(declared.begin(), declared.end(), package) == declared.end()) {
      missing.push_back(package);
    }
  }
  if (missing.empty()) return std::nullopt;
  std::string names(missing.front());
  std::string arguments(missing.front());
  // Joins the names with ", " and puts " and " before the last, while the command arguments are
  // joined by spaces. With both missing this gives "clsx and tailwind-merge" and "clsx
  // tailwind-merge".
  for (std::size_t i = 1; i < missing.size(); ++i) {
    names += (i + 1 == missing.size() ? " and " : ", ") + std::string(missing[i]);
    arguments += " " + std::string(missing[i]);
  }
  return "ℹ " + style_dir + " needs " + names + ": run " + std::string(manager_program(manager)) +
         " " + std::string(add_subcommand(manager)) + " " + arguments;
}

}  // namespace quarn::init
