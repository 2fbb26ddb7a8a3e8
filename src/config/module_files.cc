// Which files TypeScript's bundler resolution looks at for a module path, in its order.
#include "config/module_files.h"

#include <array>
#include <string_view>

namespace quarn {
namespace {

constexpr std::array<std::string_view, 3> kTypeScriptExtensions = {".ts", ".tsx", ".d.ts"};
constexpr std::array<std::string_view, 2> kJavaScriptExtensions = {".js", ".jsx"};
constexpr std::array<std::string_view, 10> kKnownExtensions = {
    ".ts", ".tsx", ".d.ts", ".js", ".jsx", ".mjs", ".cjs", ".mts", ".cts", ".json"};

void add_with_extensions(std::vector<std::string>& files, const std::string& stem, bool allow_js) {
  for (std::string_view extension : kTypeScriptExtensions)
    files.push_back(stem + std::string(extension));
  if (!allow_js) return;
  for (std::string_view extension : kJavaScriptExtensions)
    files.push_back(stem + std::string(extension));
}

}  // namespace

std::vector<std::string> module_file_candidates(const std::string& candidate, bool allow_js) {
  std::vector<std::string> files;
  const std::string_view name = std::string_view(candidate).substr(candidate.rfind('/') + 1);
  for (std::string_view extension : kKnownExtensions) {
    if (name.size() > extension.size() && name.ends_with(extension)) {
      files.push_back(candidate);
      break;
    }
  }
  // A specifier that names a .js file may also stand for its .ts source; quarn's specifiers
  // never end in .js, so that replacement is not looked at here.
  add_with_extensions(files, candidate, allow_js);
  add_with_extensions(files, candidate + "/index", allow_js);
  return files;
}

}  // namespace quarn
