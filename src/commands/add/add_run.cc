// One run of the add command: the named component, the components it imports, their packages.
#include "commands/add/add_run.h"

#include <algorithm>
#include <utility>

#include "commands/add/add.h"
#include "commands/add/component_table.h"
#include "commands/add/sibling_imports.h"
#include "commands/add/undeclared_packages.h"
#include "commands/helper_import.h"
#include "commands/installer.h"
#include "config/project.h"
#include "terminal/style.h"
#include "utils/ascii.h"
#include "utils/display_path.h"
#include "utils/fs.h"

namespace quarn::add {
namespace {

void print_fetching(const std::string& name) {
  print_line(paint(colored("📥 Fetching", Color::kBrightCyan)) + " " +
             paint(bold(with_controls_escaped(name))) + "...");
}

}  // namespace

AddRun::AddRun(const QuarnConfig& config, std::optional<ImportPaths> paths)
    : config_(config), paths_(std::move(paths)) {}

std::string AddRun::target(const std::string& name) const {
  return target_path(config_.components_dir, name);
}

// How a file at `file` imports the class-name helper: where quarn.json puts it, as the
// project's import `paths` reach it.
std::string AddRun::helper_specifier(const std::string& file) const {
  return module_specifier(paths_, ".", std::string(kHelperSpecifier), config_.style_dir, file);
}

bool AddRun::visited(const std::string& name) const {
  return std::find(visited_.begin(), visited_.end(), name) != visited_.end();
}

Status AddRun::add(const std::string& name, bool overwrite) {
  print_fetching(name);
  visited_.push_back(name);
  const std::string file = target(name);
  const bool exists = path_exists(file);
  if (exists && !overwrite) {
    print_line(paint(colored("✖ Error:", Color::kRed)) + " " + display_path(file) +
               " already exists. Use --overwrite to replace it.");
    // What an earlier run left out is still added: nothing of the project is replaced.
    Result<std::string> kept = read_file(file);
    return kept ? add_imports_of(file, *kept) : Status();
  }
  ++asked_;
  Result<ComponentSource> found = find_component(name, config_);
  if (!found) return fail(std::move(found.error()));
  if (!found->text) return fail(missing_component(name, config_, *found));
  if (exists && found->built_in && found->registry_problem) {
    // The file may be the registry's own version of the component: the built-in one is
    // another, and --overwrite asked for the registry's.
    print_registry_problem(config_, *found->registry_problem,
                           display_path(file) + " was kept as it is.");
    return fail(display_path(file) + " was not replaced. To take the built-in copy instead, " +
                "delete it and run quarn add " + with_controls_escaped(name) + " again.");
  }
  return write(name, file, *found);
}

Status AddRun::write(const std::string& name, const std::string& file,
                     const ComponentSource& found) {
  const std::string text = with_helper_import(*found.text, helper_specifier(file));
  if (Status made = create_directories(parent_directory(file)); !made) return made;
  if (Status written = write_file_atomically(file, text); !written) return written;
  if (found.built_in && found.registry_problem) {
    print_registry_problem(config_, *found.registry_problem,
                           "the built-in copy of " + with_controls_escaped(name) + " was written.");
  }
  print_line(paint(colored("✔ Added", Color::kGreen)) + " " +
             paint(bold(with_controls_escaped(name))) + " " +
             paint(dimmed("to " + display_path(file))));
  written_names_.push_back(name);
  written_files_.push_back(file);
  return add_imports_of(file, text);
}

Status AddRun::add_imports_of(const std::string& file, const std::string& source) {
  for (const SiblingImport& imported :
       sibling_imports(source, parent_directory(file), helper_specifier(file))) {
    if (imported.kind == SiblingImport::Kind::kOutOfReach) {
      unadded_.push_back({file, imported.specifier, std::nullopt});
      continue;
    }
    if (visited(imported.name)) continue;
    visited_.push_back(imported.name);
    if (imported.kind == SiblingImport::Kind::kPresent) {
      // Kept as it is; what it imports is looked at as for a file written now.
      Result<std::string> kept = read_file(target(imported.name));
      if (!kept) continue;
      if (Status added = add_imports_of(target(imported.name), *kept); !added) return added;
      continue;
    }
    if (asked_ == kMaxComponentsPerRun) {
      unadded_.push_back({file, imported.specifier, imported.name});
      continue;
    }
    if (Status added = add_imported(imported.name, file, imported.specifier); !added) return added;
  }
  return {};
}

Status AddRun::add_imported(const std::string& name, const std::string& importer,
                            const std::string& specifier) {
  print_fetching(name);
  ++asked_;
  Result<ComponentSource> found = find_component(name, config_);
  if (!found) return fail(std::move(found.error()));
  if (!found->text) {
    if (found->registry_problem && !found->not_found) {
      print_registry_problem(config_, *found->registry_problem,
                             with_controls_escaped(name) + " was not added.");
    }
    unadded_.push_back({importer, specifier, name});
    return {};
  }
  return write(name, target(name), *found);
}

Status AddRun::finish() {
  // Every component lands in the same folder: one import of the helper serves for all.
  if (!written_files_.empty()) {
    if (auto notice = helper_import_notice(paths_, config_.style_dir, written_files_.front())) {
      print_line(paint(colored(*notice, Color::kYellow)));
    }
  }
  const std::vector<std::string> packages = packages_for_all(written_names_);
  Status installed;
  if (!packages.empty()) installed = install_dependencies(find_package_manager("."), packages);
  name_undeclared_packages(written_files_, paths_, packages);
  name_unadded_imports(unadded_);
  return installed;
}

}  // namespace quarn::add
