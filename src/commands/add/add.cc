/*
 * Runs `quarn add` for one component and the components it imports. It checks the name, loads
 * quarn.json and writes the component, taking the registry's copy first and the embedded one when
 * the fetch fails, with its helper import pointed at the configured helper. Each imported
 * component with no file yet is written the same way. The packages of all written components are
 * then installed in one package-manager run, and the packages the files use but the project lacks
 * are named.
 */
#include "commands/add/add.h"

#include <optional>
#include <utility>

#include "assets/asset.h"
#include "commands/add/component_name.h"
#include "commands/add/component_table.h"
#include "commands/add/registry.h"
#include "commands/add/undeclared_packages.h"
#include "commands/config_warning.h"
#include "commands/helper_file.h"
#include "commands/helper_import.h"
#include "commands/installer.h"
#include "config/import_paths.h"
#include "config/project.h"
#include "config/quarn_config.h"
#include "net/credential_policy.h"
#include "terminal/debug_log.h"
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

// For QUARN_DEBUG, one line per registry attempt: the URL, what came of it and which copy
// is written. This is the one place where a failed fetch is told.
void debug_registry_attempt(const std::string& component, const QuarnConfig& config,
                            const Result<std::string>& fetched, bool built_in) {
  // Returning first means no URL is built or scrubbed when debugging is off.
  if (!debug_enabled()) return;
  std::string line = "registry";
  if (config.registry_url) {
    line += " " + without_user_info(component_url(*config.registry_url, component));
  }
  line += ": ";
  if (fetched) {
    line +=
        std::to_string(fetched->size()) + " bytes of text received; the registry's copy is used";
  } else {
    line += fetched.error().message;
    // Each cause is joined with ": ", so a message M with causes A and B reads "M: A: B".
    for (const std::string& cause : fetched.error().causes) line += ": " + cause;
    line += built_in ? "; the built-in copy is used" : "; no built-in copy";
  }
  debug_line(line);
}

// The registry first; any failure there falls back, silently, to the embedded copy.
Result<std::string> obtain_source(const std::string& component, const QuarnConfig& config) {
  Result<std::string> fetched = fetch_component_content(component, config);
  std::optional<std::string_view> embedded;
  // The embedded copy is looked up only after a failed fetch, under "ui/{component}.tsx" (button
  // reads "ui/button.tsx"). Whether it exists also decides what the debug line says.
  if (!fetched) embedded = Asset::get("ui/" + component + ".tsx");
  debug_registry_attempt(component, config, fetched, embedded.has_value());
  if (fetched) return std::move(*fetched);
  if (!embedded) {
    return fail("Component '" + component + "' not found in registry or local cache.");
  }
  // Only the embedded text is checked for UTF-8 here before it is copied out of the table.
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
  // The helper's specifier is worked out for this target's location, so a component in a nested
  // folder gets a path that reaches the helper from there.
  const std::string specifier =
      module_specifier(paths, ".", std::string(kHelperSpecifier), config.style_dir, target);
  const std::string text = with_helper_import(*std::move(source), specifier);
  // Parent folders are created before the atomic write. On any failure that Status is returned and
  // the "Added" line is not printed.
  if (Status made = create_directories(parent_directory(target)); !made) return made;
  if (Status written = write_file_atomically(target, text); !written) return written;
  print_line(paint(colored("✔ Added", Color::kGreen)) + " " + paint(bold(component)) + " " +
             paint(dimmed("to " + display_path(target))));
  return {};
}

}  // namespace

std::string target_path(const std::string& components_dir, const std::string& component) {
  std::string file_name = component + ".tsx";
  // An empty directory gives the bare file name, and a name starting with a separator stands
  // alone: "/tmp/x" gives "/tmp/x.tsx".
  if (components_dir.empty() || is_path_separator(file_name.front())) return file_name;
  // A directory already ending in a separator is not given a second one: "components/quarn/" gives
  // "components/quarn/button.tsx".
  if (is_path_separator(components_dir.back())) return components_dir + file_name;
  return components_dir + "/" + file_name;
}

Status handle(std::string component, bool overwrite) {
  // The name is refused before quarn.json is read or anything is printed.
  if (Status valid = check_component_name(component); !valid) return valid;
  const QuarnConfig config = load_config_or_warn();
  warn_about_certificate_variables(config);
  if (auto notice = unimportable_helper_notice(config.style_dir)) {
    print_line(paint(colored(*notice, Color::kYellow)));
  }
  print_fetching(component);

  const std::string target = target_path(config.components_dir, component);
  // An existing file without --overwrite prints the red line but returns success, so no imported
  // component is written and nothing is installed.
  if (!overwrite && path_exists(target)) {
    print_line(paint(colored("✖ Error:", Color::kRed)) + " " + display_path(target) +
               " already exists. Use --overwrite to replace it.");
    return {};
  }
  // The project's import paths are read once and shared by every write and by the helper notice.
  const std::optional<ImportPaths> paths = read_import_paths(".");
  if (Status added = write_component(component, target, config, paths); !added) return added;

  // The components it imports come along when the project lacks them; one the project has
  // is kept as it is, whatever the overwrite flag says.
  std::vector<std::string> written = {component};
  std::vector<std::string> wanted = with_imports(component);
  // The loop starts after the first entry of with_imports' list.
  for (auto imported = wanted.begin() + 1; imported != wanted.end(); ++imported) {
    const std::string imported_target = target_path(config.components_dir, *imported);
    // An imported component whose file exists is not rewritten and is not put in `written`, so its
    // packages are not installed.
    if (path_exists(imported_target)) continue;
    print_fetching(*imported);
    // A failure here ends the run before any install. Files already written stay in place.
    if (Status added = write_component(*imported, imported_target, config, paths); !added) {
      return added;
    }
    written.push_back(*imported);
  }
  if (auto notice = helper_import_notice(paths, config.style_dir, target)) {
    print_line(paint(colored(*notice, Color::kYellow)));
  }

  const std::vector<std::string> packages = packages_for_all(written);
  Status installed;
  // The install's Status is kept rather than returned at once, so the undeclared packages are
  // still named after a failed install.
  if (!packages.empty()) installed = install_dependencies(find_package_manager("."), packages);
  std::vector<std::string> files;
  for (const std::string& name : written) files.push_back(target_path(config.components_dir, name));
  name_undeclared_packages(files, paths, packages);
  return installed;
}

}  // namespace quarn::add
