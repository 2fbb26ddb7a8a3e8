#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/import_paths.h"

namespace quarn::add {

// The npm packages that `source` imports (see module_specifiers) and the project does not
// list: each bare specifier that no pattern of `paths` maps, as its package name, left out
// when it is in `listed` (package.json's dependency fields) or `installed` (what quarn
// installs itself in this run). Sorted by name, each once.
std::vector<std::string> undeclared_packages(std::string_view source,
                                             const std::optional<ImportPaths>& paths,
                                             const std::vector<std::string>& listed,
                                             const std::vector<std::string>& installed);

// After `add` wrote the component files `files`: when any imports packages the nearest
// package.json does not list, one yellow line for them all, "ℹ {file} imports {packages}, which
// package.json does not list." (the files joined by ", ", then "import"; the packages of all,
// sorted, each once), then the command that adds them with the project's package manager, as
// after a failed install. Nothing is installed: quarn installs only what its own table names,
// never what a file asks for. Without a readable package.json nothing is said, as nothing can
// be told.
void name_undeclared_packages(const std::vector<std::string>& files,
                              const std::optional<ImportPaths>& paths,
                              const std::vector<std::string>& installed);

}  // namespace quarn::add
