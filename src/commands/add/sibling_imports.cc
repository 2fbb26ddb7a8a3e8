// Which components of its own folder a component file imports, and which imports it cannot have.
#include "commands/add/sibling_imports.h"

#include <algorithm>

#include "commands/add/component_name.h"
#include "commands/add/module_specifiers.h"
#include "config/module_files.h"
#include "utils/fs.h"

namespace quarn::add {
namespace {

// Only "." and ".." alone, or a specifier that starts with "./" or "../", counts; ".x" and "..x"
// do not.
bool is_relative(std::string_view specifier) {
  return specifier == "." || specifier == ".." || specifier.starts_with("./") ||
         specifier.starts_with("../");
}

// An empty folder stands for the working directory, so the relative part is returned as it is; a
// slash is added only when the folder does not already end in a separator, so "ui" and "ui/" give
// the same "ui/./x".
std::string in_folder(const std::string& folder, std::string_view relative) {
  if (folder.empty()) return std::string(relative);
  return folder + (is_path_separator(folder.back()) ? "" : "/") + std::string(relative);
}

// True when the module `specifier` leads to a file that exists: the path itself, or a file
// that TypeScript would take for it.
bool leads_to_a_file(const std::string& folder, std::string_view specifier) {
  const std::string path = in_folder(folder, specifier);
  // Directories never count here, so a folder named like the import does not satisfy it by itself.
  if (path_exists(path) && !is_directory(path)) return true;
  const std::vector<std::string> candidates = module_file_candidates(path, true);
  return std::any_of(candidates.begin(), candidates.end(), [](const std::string& candidate) {
    return path_exists(candidate) && !is_directory(candidate);
  });
}

}  // namespace

std::vector<SiblingImport> sibling_imports(std::string_view source, const std::string& folder,
                                           std::string_view helper_specifier) {
  std::vector<SiblingImport> imports;
  for (std::string& specifier : module_specifiers(source)) {
    // Package and alias specifiers are never sibling imports, and the helper is left for init to
    // write.
    if (!is_relative(specifier) || specifier == helper_specifier) continue;
    // A linear search on the specifier text keeps only the first occurrence, so an import and a
    // re-export of "./ghost" yield one entry at the first one's place.
    const bool seen = std::any_of(imports.begin(), imports.end(), [&](const SiblingImport& known) {
      return known.specifier == specifier;
    });
    if (seen) continue;
    // Only "./x" gives a name; "../x" gets "" and so can never count as a component.
    const std::string name = specifier.starts_with("./") ? specifier.substr(2) : std::string();
    const bool component = !name.empty() && name.find('/') == std::string::npos &&
                           !component_name_problem(name, native_name_rules());
    // The order matters: an existing "{name}.tsx" wins, then any other file the specifier leads to
    // drops it from the result, and only then is it missing or out of reach. "./chart" with only
    // chart.ts is dropped, not reported as missing.
    if (component && path_exists(in_folder(folder, name + ".tsx"))) {
      imports.push_back({std::move(specifier), SiblingImport::Kind::kPresent, name});
    } else if (leads_to_a_file(folder, specifier)) {
      continue;
    } else if (component) {
      imports.push_back({std::move(specifier), SiblingImport::Kind::kMissing, name});
    } else {
      imports.push_back({std::move(specifier), SiblingImport::Kind::kOutOfReach, {}});
    }
  }
  return imports;
}

}  // namespace quarn::add
