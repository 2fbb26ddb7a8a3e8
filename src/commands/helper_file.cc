// Which helper template fits the file that quarn.json names, and when no import can reach it.
#include "commands/helper_file.h"

#include <array>

#include "utils/fs.h"

namespace quarn {
namespace {

// The extension of the file name at the end of `path`, its dot included; "" when it has none.
std::string_view extension_of(std::string_view path) {
  std::size_t name = path.size();
  while (name > 0 && !is_path_separator(path[name - 1])) --name;
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || dot <= name) return {};  // ".eslintrc" is a name
  return path.substr(dot);
}

constexpr std::array<std::string_view, 3> kJavaScriptExtensions = {".js", ".jsx", ".mjs"};
constexpr std::array<std::string_view, 2> kTypeScriptExtensions = {".ts", ".tsx"};

bool is_one_of(std::string_view extension, const auto& extensions) {
  for (std::string_view candidate : extensions) {
    if (extension == candidate) return true;
  }
  return false;
}

}  // namespace

std::string_view helper_template_key(std::string_view style_dir) {
  return is_one_of(extension_of(style_dir), kJavaScriptExtensions) ? "base/utils.js"
                                                                   : "base/utils.ts";
}

std::optional<std::string> unimportable_helper_notice(const std::string& style_dir) {
  const std::string_view extension = extension_of(style_dir);
  if (is_one_of(extension, kJavaScriptExtensions) || is_one_of(extension, kTypeScriptExtensions)) {
    return std::nullopt;
  }
  return "⚠ " + style_dir +
         ": components cannot import a file without a script extension (.ts, .tsx, .js, .jsx, "
         ".mjs).";
}

}  // namespace quarn
