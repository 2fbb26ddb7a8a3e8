#include "config/layout.h"

#include "utils/fs.h"

namespace quarn {
namespace {

// Declared by quarn's sheet and by nothing a project writes on its own.
constexpr std::string_view kDesignTokenMarker = "--color-quarn-purple";

// The helper's path in a JavaScript project, beside the default lib/utils.ts.
constexpr std::string_view kJavaScriptHelper = "lib/utils.js";

}  // namespace

bool uses_src_layout(const std::string& project_dir) {
  return is_directory(project_dir + "/src/app") && !path_exists(project_dir + "/app");
}

bool uses_javascript(const std::string& project_dir) {
  return path_exists(project_dir + "/jsconfig.json") &&
         !path_exists(project_dir + "/tsconfig.json");
}

QuarnConfig initial_config(const std::string& project_dir) {
  QuarnConfig config = QuarnConfig::defaults();
  if (uses_javascript(project_dir)) config.style_dir = kJavaScriptHelper;
  if (uses_src_layout(project_dir)) {
    config.style_dir = "src/" + config.style_dir;
    config.components_dir = "src/" + config.components_dir;
  }
  return config;
}

bool holds_design_tokens(std::string_view sheet) {
  return sheet.find(kDesignTokenMarker) != std::string_view::npos;
}

}  // namespace quarn
