#include "config/layout.h"

#include "utils/fs.h"

namespace quarn {
namespace {

// Declared by quarn's sheet and by nothing a project writes on its own.
constexpr std::string_view kDesignTokenMarker = "--color-quarn-purple";

}  // namespace

bool uses_src_layout(const std::string& project_dir) {
  return is_directory(project_dir + "/src/app") && !path_exists(project_dir + "/app");
}

bool holds_design_tokens(std::string_view sheet) {
  return sheet.find(kDesignTokenMarker) != std::string_view::npos;
}

}  // namespace quarn
