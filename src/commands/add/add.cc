#include "commands/add/add.h"

#include <array>
#include <optional>
#include <utility>

#include "assets/asset.h"
#include "commands/add/fetch.h"
#include "commands/config_warning.h"
#include "config/project.h"
#include "config/quarn_config.h"
#include "main/style.h"
#include "utils/fs.h"
#include "utils/installer.h"
#include "utils/utf8.h"

namespace quarn::add {
namespace {

struct ComponentPackages {
  std::string_view component;
  std::vector<std::string> packages;
};

// The npm packages that a component's source imports, in the order npm gets them.
const std::array<ComponentPackages, 4>& package_table() {
  static const std::array<ComponentPackages, 4> table = {{
      {"button", {"@radix-ui/react-slot"}},
      {"tabs", {"@radix-ui/react-tabs"}},
      {"theme-provider", {"next-themes"}},
      {"theme-toggle", {"next-themes", "lucide-react"}},
  }};
  return table;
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

}  // namespace

std::string target_path(const std::string& components_dir, const std::string& component) {
  std::string file_name = component + ".tsx";
  if (components_dir.empty() || is_path_separator(file_name.front())) return file_name;
  if (is_path_separator(components_dir.back())) return components_dir + file_name;
  return components_dir + "/" + file_name;
}

std::vector<std::string> packages_for(std::string_view component) {
  for (const auto& entry : package_table()) {
    if (entry.component == component) return entry.packages;
  }
  return {};
}

Status handle(std::string component, bool overwrite) {
  const QuarnConfig config = load_config_or_warn();
  print_line(paint(colored("📥 Fetching", Color::kBrightCyan)) + " " + paint(bold(component)) +
             "...");

  const std::string target = target_path(config.components_dir, component);
  if (!overwrite && path_exists(target)) {
    print_line(paint(colored("✖ Error:", Color::kRed)) + " " + target +
               " already exists. Use --overwrite to replace it.");
    return {};
  }

  auto source = obtain_source(component, config);
  if (!source) return fail(std::move(source.error()));
  if (Status made = create_directories(parent_directory(target)); !made) return made;
  if (Status written = write_file_atomically(target, *source); !written) return written;
  print_line(paint(colored("✔ Added", Color::kGreen)) + " " + paint(bold(component)) + " " +
             paint(dimmed("to " + target)));

  if (std::vector<std::string> packages = packages_for(component); !packages.empty()) {
    return install_dependencies(find_package_manager("."), packages);
  }
  return {};
}

}  // namespace quarn::add
