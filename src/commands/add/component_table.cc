#include "commands/add/component_table.h"

#include <algorithm>
#include <array>

namespace quarn::add {
namespace {

struct Row {
  std::string_view component;
  std::vector<std::string> names;
};

std::vector<std::string> look_up(const auto& table, std::string_view component) {
  for (const Row& row : table) {
    if (row.component == component) return row.names;
  }
  return {};
}

// The npm packages installed with each component: what its source imports, and for the
// button @radix-ui/react-slot, which its source does not import.
const std::array<Row, 4>& package_rows() {
  static const std::array<Row, 4> rows = {{
      {"button", {"@radix-ui/react-slot"}},
      {"tabs", {"@radix-ui/react-tabs"}},
      {"theme-provider", {"next-themes"}},
      {"theme-toggle", {"next-themes", "lucide-react"}},
  }};
  return rows;
}

}  // namespace

std::vector<std::string> packages_for(std::string_view component) {
  return look_up(package_rows(), component);
}

std::vector<std::string> packages_for_all(const std::vector<std::string>& components) {
  std::vector<std::string> packages;
  for (const std::string& component : components) {
    for (std::string& package : packages_for(component)) {
      if (std::find(packages.begin(), packages.end(), package) == packages.end()) {
        packages.push_back(std::move(package));
      }
    }
  }
  return packages;
}

}  // namespace quarn::add
