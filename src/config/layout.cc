#include "config/layout.h"

#include <sys/stat.h>

#include "utils/fs.h"

namespace quarn {
namespace {

// Declared by quarn's sheet and by nothing a project writes on its own.
constexpr std::string_view kDesignTokenMarker = "--color-quarn-purple";

bool is_directory(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

bool uses_src_layout(const std::string& project_dir) {
  return is_directory(project_dir + "/src/app") && !path_exists(project_dir + "/app");
}

bool holds_design_tokens(std::string_view sheet) {
  return sheet.find(kDesignTokenMarker) != std::string_view::npos;
}

}  // namespace quarn
