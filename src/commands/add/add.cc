#include "commands/add/add.h"

#include <optional>
#include <utility>

#include "assets/asset.h"
#include "commands/add/component_table.h"
#include "commands/add/registry.h"
#include "commands/config_warning.h"
#include "commands/helper_import.h"
#include "commands/installer.h"
#include "config/import_paths.h"
#include "config/project.h"
#include "config/quarn_config.h"
#include "terminal/style.h"
#include "text/utf8.h"
#include "utils/display_path.h"
#include "utils/fs.h"

namespace quarn::add {
namespace {

void print_fetching(const std::string& component) {
  print_line(paint(colored("📥 Fetching", Color::kBrightCyan)) + " " + paint(bold(component)) +
             "...");
}

// The registry first; any failure there falls back, silently, to the embedded copy.
Result<std::string> obtain_source(const std::string& component, const QuarnConfig& config) {
  if (auto fetched = fetch_component_content(component, config)) return std::move(*fetched);
  std::optional<std::string_view> embedded = Asset::get("ui/" + component + ".tsx");
  if (!embedded) {
    return fail("Component '" + component + "' not found in registry or local cache.");
  }
  if (!is_valid_utf8(*embedded)) return fail(kInvalidUtf8Message);
  return std::string(*embedded);
}

// Fetches one component and writes it to `target`, replacing what is there, with its import of
// the class-name helper pointing where quarn.json puts the helper, as the project's import
// `paths` reach it.
Status write_component(const std::string& component, const std::string& target,
                       const QuarnConfig& config, const std::optional<ImportPaths>& paths) {
  auto source = obtain_source(component, config);
  if (!source) return fail(std::move(source.error()));
  const std::string specifier =
      module_specifier(paths, ".", std::string(kHelperSpecifier), config.style_dir, target);
  const std::string text = with_helper_import(*std::move(source), specifier);
  if (Status made = create_directories(parent_directory(target)); !made) return made;
  if (Status written = write_file_atomically(target, text); !written) return written;
  print_line(paint(colored("✔ Added", Color::kGreen)) + " " + paint(bold(component)) + " " +
             paint(dimmed("to " + display_path(target))));
  return {};
}

}  // namespace

std::string target_path(const std::string& components_dir, const std::string& component) {
  std::string file_name = component + ".tsx";
  if (components_dir.empty() || is_path_separator(file_name.front())) return file_name;
  if (is_path_separator(components_dir.back())) return components_dir + file_name;
  return components_dir + "/" + file_name;
}

Status handle(std::string component, bool overwrite) {
  const QuarnConfig config = load_config_or_warn();
  warn_about_certificate_variables(config);
  print_fetching(component);

  const std::string target = target_path(config.components_dir, component);
  if (!overwrite && path_exists(target)) {
    print_line(paint(colored("✖ Error:", Color::kRed)) + " " + display_path(target) +
               " already exists. Use --overwrite to replace it.");
    return {};
  }
  const std::optional<ImportPaths> paths = read_import_paths(".");
  if (Status added = write_component(component, target, config, paths); !added) return added;

  // The components it imports come along when the project lacks them; one the project has
  // is kept as it is, whatever the overwrite flag says.
  std::vector<std::string> written = {component};
  std::vector<std::string> wanted = with_imports(component);
  for (auto imported = wanted.begin() + 1; imported != wanted.end(); ++imported) {
    const std::string imported_target = target_path(config.components_dir, *imported);
    if (path_exists(imported_target)) continue;
    print_fetching(*imported);
    if (Status added = write_component(*imported, imported_target, config, paths); !added) {
      return added;
    }
    written.push_back(*imported);
  }

  if (std::vector<std::string> packages = packages_for_all(written); !packages.empty()) {
    return install_dependencies(find_package_manager("."), packages);
  }
  return {};
}

}  // namespace quarn::add
