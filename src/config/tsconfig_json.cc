// tsconfig.json and jsconfig.json: JSON with comments and trailing commas, as TypeScript reads
// them; only the fields that say how imports resolve.
#include <algorithm>

#include <nlohmann/json.hpp>

#include "config/json_reader.h"

namespace quarn {
namespace {

// Ordered: the mappings keep the order of the file.
using Json = nlohmann::ordered_json;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Where the string literal opening at `at` ends, just past its closing quote.
std::size_t string_end(std::string_view text, std::size_t at) {
  for (std::size_t i = at + 1; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '"') {
      return i + 1;
    }
  }
  return text.size();
}

// Where the comment starting at `at` ends (a line comment before its line feed); `at` itself
// when none starts there.
std::size_t comment_end(std::string_view text, std::size_t at) {
  if (text.substr(at, 2) == "//") return std::min(text.find('\n', at), text.size());
  if (text.substr(at, 2) == "/*") {
    const std::size_t close = text.find("*/", at + 2);
    return close == std::string_view::npos ? text.size() : close + 2;
  }
  return at;
}

std::size_t skip_blanks_and_comments(std::string_view text, std::size_t at) {
  while (at < text.size()) {
    if (std::string_view(" \t\r\n").find(text[at]) != std::string_view::npos) {
      ++at;
    } else if (std::size_t end = comment_end(text, at); end != at) {
      at = end;
    } else {
      break;
    }
  }
  return at;
}

// `text` without the commas that TypeScript allows and JSON does not: those followed, past
// white space and comments, by a closing brace or bracket. Strings and comments stay as they
// are; the JSON reader skips the comments itself.
std::string without_trailing_commas(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text[at] == '"' ? string_end(text, at) : comment_end(text, at);
    if (end == at) {
      end = at + 1;
      if (text[at] == ',') {
        const std::size_t next = skip_blanks_and_comments(text, end);
        if (next < text.size() && (text[next] == '}' || text[next] == ']')) {
          at = end;
          continue;
        }
      }
    }
    kept.append(text.substr(at, end - at));
    at = end;
  }
  return kept;
}

bool at_most_one_star(const std::string& text) {
  return std::count(text.begin(), text.end(), '*') <= 1;
}

std::optional<std::vector<PathMapping>> paths_of(const Json& paths) {
  if (!paths.is_object()) return std::nullopt;
  std::vector<PathMapping> mappings;
  for (const auto& [pattern, targets] : paths.items()) {
    if (!targets.is_array() || !at_most_one_star(pattern)) continue;
    PathMapping mapping{pattern, {}};
    for (const Json& target : targets) {
      if (target.is_string() && at_most_one_star(target.get<std::string>())) {
        mapping.targets.push_back(target.get<std::string>());
      }
    }
    mappings.push_back(std::move(mapping));
  }
  return mappings;
}

}  // namespace

std::optional<CompilerConfig> read_tsconfig_json(std::string_view text) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  const Json document = Json::parse(without_trailing_commas(text), nullptr,
                                    /*allow_exceptions=*/false, /*ignore_comments=*/true);
  if (!document.is_object()) return std::nullopt;  // a text that does not parse included
  CompilerConfig config;
  if (auto extends = document.find("extends"); extends != document.end()) {
    if (extends->is_string()) config.extends.push_back(extends->get<std::string>());
    if (extends->is_array()) {
      for (const Json& name : *extends) {
        if (name.is_string()) config.extends.push_back(name.get<std::string>());
      }
    }
  }
  auto options = document.find("compilerOptions");
  if (options == document.end() || !options->is_object()) return config;
  if (auto base = options->find("baseUrl"); base != options->end() && base->is_string()) {
    config.base_url = base->get<std::string>();
  }
  auto boolean = [&](const char* name) -> std::optional<bool> {
    auto value = options->find(name);
    if (value == options->end() || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
  };
  config.allow_js = boolean("allowJs");
  config.allow_ts_extensions = boolean("allowImportingTsExtensions");
  if (auto paths = options->find("paths"); paths != options->end()) {
    config.paths = paths_of(*paths);
  }
  return config;
}

}  // namespace quarn
