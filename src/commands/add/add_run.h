#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "commands/add/component_source.h"
#include "commands/add/unadded_imports.h"
#include "config/import_paths.h"
#include "config/quarn_config.h"
#include "utils/error.h"

namespace quarn::add {

// How many components one run asks for at most, the named one included: a registry whose
// files import ever new names cannot keep a run going.
inline constexpr std::size_t kMaxComponentsPerRun = 32;

// One run of `quarn add`: the named component, then the components of its folder that it
// imports ("./button"), as `add` would add each without --overwrite, depth first in import
// order; then the packages of all that was written, installed at once.
class AddRun {
 public:
  AddRun(const QuarnConfig& config, std::optional<ImportPaths> paths);

  // Adds the component `name`: an existing file is kept (with the red notice) unless
  // `overwrite`, and its imports are still added. With `overwrite`, a file is not replaced by
  // the built-in copy because a registry of the user's own failed: the yellow line tells why
  // and the run fails.
  Status add(const std::string& name, bool overwrite);

  // Installs the packages of the built-in names written, with one run of the project's
  // package manager, then names once what the written files import and the project lacks:
  // npm packages (name_undeclared_packages) and components (name_unadded_imports).
  Status finish();

 private:
  std::string target(const std::string& name) const;
  std::string helper_specifier(const std::string& file) const;
  bool visited(const std::string& name) const;
  Status write(const std::string& name, const std::string& file, const ComponentSource& found);
  Status add_imported(const std::string& name, const std::string& importer,
                      const std::string& specifier);
  Status add_imports_of(const std::string& file, const std::string& source);

  const QuarnConfig& config_;
  std::optional<ImportPaths> paths_;
  std::vector<std::string> visited_;        // names asked for or read, each once
  std::size_t asked_ = 0;                   // names asked of the registry and built-in copies
  std::vector<std::string> written_names_;  // in the order written
  std::vector<std::string> written_files_;
  std::vector<UnaddedImport> unadded_;
};

}  // namespace quarn::add
