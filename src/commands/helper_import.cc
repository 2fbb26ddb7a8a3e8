// The components' import of the class-name helper: rewritten to reach quarn.json's helper,
// and the notice when nothing can reach it.
#include "commands/helper_import.h"

#include <algorithm>

#include "utils/display_path.h"

namespace quarn {
namespace {

constexpr std::string_view kBlanks = " \t";

// Reads `text` from `at` on: moves past `word` (after any blanks) and yields true, or yields
// false and leaves `at` somewhere after it.
bool take(std::string_view text, std::size_t& at, std::string_view word) {
  at = std::min(text.find_first_not_of(kBlanks, at), text.size());
  if (text.substr(at, word.size()) != word) return false;
  at += word.size();
  return true;
}

// `text` as the inside of a string literal in `quote`s.
std::string escaped(std::string_view text, char quote) {
  std::string out;
  for (char c : text) {
    if (c == quote || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

std::string with_helper_import(std::string source, std::string_view specifier) {
  if (specifier == kHelperSpecifier) return source;
  for (std::size_t line = 0; line < source.size();) {
    std::size_t at = line;
    if (take(source, at, "import") && take(source, at, "{") && take(source, at, "cn") &&
        take(source, at, "}") && take(source, at, "from") && at < source.size() &&
        (take(source, at, "\"") || take(source, at, "'"))) {
      const char quote = source[at - 1];
      if (source.compare(at, kHelperSpecifier.size(), kHelperSpecifier) == 0 &&
          source[at + kHelperSpecifier.size()] == quote) {
        const std::string replacement = escaped(specifier, quote);
        source.replace(at, kHelperSpecifier.size(), replacement);
      }
    }
    const std::size_t end = source.find('\n', line);
    line = end == std::string::npos ? source.size() : end + 1;
  }
  return source;
}

std::optional<std::string> helper_import_notice(const std::optional<ImportPaths>& paths,
                                                const std::string& style_dir,
                                                const std::string& importer) {
  const ModuleImport import =
      module_import(paths, ".", std::string(kHelperSpecifier), style_dir, importer);
  if (!import.reaches_instead) return std::nullopt;
  const bool typescript = style_dir.ends_with(".ts") || style_dir.ends_with(".tsx");
  return "⚠ Components import " + display_path(style_dir) + " as " + import.specifier +
         ", which TypeScript resolves to " + display_path(*import.reaches_instead) +
         ": rename one of the two files" +
         (typescript ? ", or turn on allowImportingTsExtensions." : ".");
}

}  // namespace quarn
