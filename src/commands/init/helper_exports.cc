#include "commands/init/helper_exports.h"

#include <cctype>

namespace quarn::init {
namespace {

bool is_name_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '$';
}

// The name starting at `at` after any white space; `at` moves past it.
std::string_view next_name(std::string_view text, std::size_t& at) {
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])) != 0) ++at;
  const std::size_t start = at;
  while (at < text.size() && is_name_char(text[at])) ++at;
  return text.substr(start, at - start);
}

// The names an export list `{ a, b as c }` exports, starting past its brace: true when one of
// them is cn.
bool list_exports_cn(std::string_view list) {
  for (std::size_t start = 0; start <= list.size();) {
    std::size_t end = list.find(',', start);
    if (end == std::string_view::npos) end = list.size();
    std::string_view name;
    std::size_t at = start;
    // The last name of "b as c" is the one exported.
    for (std::string_view word = next_name(list.substr(0, end), at); !word.empty();
         word = next_name(list.substr(0, end), at)) {
      name = word;
    }
    if (name == "cn") return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

bool exports_cn(std::string_view source) {
  for (std::size_t found = source.find("export"); found != std::string_view::npos;
       found = source.find("export", found + 1)) {
    if (found > 0 && is_name_char(source[found - 1])) continue;
    std::size_t at = found + 6;
    if (at < source.size() && is_name_char(source[at])) continue;  // "exports", "exported"
    while (at < source.size() && std::isspace(static_cast<unsigned char>(source[at])) != 0) ++at;
    if (at < source.size() && source[at] == '{') {
      const std::size_t close = source.find('}', at);
      if (close == std::string_view::npos) return false;
      if (list_exports_cn(source.substr(at + 1, close - at - 1))) return true;
      continue;
    }
    std::string_view keyword = next_name(source, at);
    if (keyword == "async") keyword = next_name(source, at);
    if (keyword != "function" && keyword != "const" && keyword != "let" && keyword != "var") {
      continue;
    }
    if (next_name(source, at) == "cn") return true;
  }
  return false;
}

}  // namespace quarn::init
