// The packages a written component imports that the project lacks, and the notice naming them.
#include "commands/add/undeclared_packages.h"

#include <algorithm>
#include <set>

#include "commands/add/module_specifiers.h"
#include "commands/add/word_list.h"
#include "commands/installer.h"
#include "config/project.h"
#include "terminal/style.h"
#include "utils/display_path.h"
#include "utils/fs.h"

namespace quarn::add {
namespace {

// True when a pattern of `paths` maps `specifier` ("@/*" maps "@/lib/utils"). A pattern that
// is only "*" maps every name, but TypeScript and bundlers try node_modules when its targets
// hold no such file, so it says nothing of packages.
bool mapped(const std::optional<ImportPaths>& paths, std::string_view specifier) {
  if (!paths) return false;
  for (const PathMapping& mapping : paths->mappings) {
    if (mapping.pattern != "*" && pattern_match(mapping.pattern, specifier)) return true;
  }
  return false;
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

std::vector<std::string> undeclared_packages(std::string_view source,
                                             const std::optional<ImportPaths>& paths,
                                             const std::vector<std::string>& listed,
                                             const std::vector<std::string>& installed) {
  std::set<std::string> missing;
  for (const std::string& specifier : module_specifiers(source)) {
    if (mapped(paths, specifier)) continue;
    std::optional<std::string> package = package_of_specifier(specifier);
    if (!package || contains(listed, *package) || contains(installed, *package)) continue;
    missing.insert(std::move(*package));
  }
  return {missing.begin(), missing.end()};
}

void name_undeclared_packages(const std::vector<std::string>& files,
                              const std::optional<ImportPaths>& paths,
                              const std::vector<std::string>& installed) {
  const std::optional<std::vector<std::string>> listed = listed_packages(".");
  if (!listed) return;
  std::vector<std::string> importers;
  std::set<std::string> missing;
  for (const std::string& file : files) {
    Result<std::string> source = read_file(file);
    if (!source) continue;
    const std::vector<std::string> own = undeclared_packages(*source, paths, *listed, installed);
    if (own.empty()) continue;
    importers.push_back(display_path(file));
    missing.insert(own.begin(), own.end());
  }
  if (importers.empty()) return;
  const std::vector<std::string> names(missing.begin(), missing.end());
  print_line(paint(colored("ℹ " + comma_separated(importers) +
                               (importers.size() == 1 ? " imports " : " import ") +
                               comma_separated(names) + ", which package.json does not list.",
                           Color::kYellow)));
  print_install_command(find_package_manager("."), names);
}

}  // namespace quarn::add
