#include "config/import_paths.h"

#include <filesystem>
#include <set>
#include <system_error>
#include <utility>

#include "config/json_reader.h"
#include "config/module_files.h"
#include "utils/fs.h"

namespace quarn {
namespace {

namespace fs = std::filesystem;

// UTF-8 in and out: std::string alone means the ANSI code page on Windows.
fs::path from_utf8(const std::string& text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

// "/" between names on every system.
std::string generic_utf8(const fs::path& path) {
  const std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

// `path` (relative ones taken from `from`) without "." and ".." and a trailing separator.
fs::path normal(const fs::path& from, const fs::path& path) {
  fs::path result = (from / path).lexically_normal();
  if (!result.has_filename() && result != result.root_path()) result = result.parent_path();
  return result;
}

fs::path absolute_directory(const std::string& directory) {
  std::error_code error;
  const fs::path absolute = fs::absolute(from_utf8(directory), error);
  return normal(error ? from_utf8(directory) : absolute, {});
}

// What one file of an `extends` chain says, over what the files it extends say.
struct Settings {
  std::optional<fs::path> base_url;  // absolute
  // The mappings, with the folder of the file that holds them.
  std::optional<std::pair<fs::path, std::vector<PathMapping>>> paths;
  std::optional<bool> allow_js;
};

// TypeScript 5.5's placeholder for the folder of the project's own config file, in whichever
// file of the chain it is written.
constexpr std::string_view kConfigDir = "${configDir}";

// `path` (relative ones taken from `folder`) as an absolute path, a leading ${configDir}
// read as `config_dir`.
fs::path settings_path(const fs::path& config_dir, const fs::path& folder,
                       const std::string& path) {
  if (!path.starts_with(kConfigDir)) return normal(folder, from_utf8(path));
  return normal(config_dir, from_utf8("./" + path.substr(kConfigDir.size())));
}

// The targets of `mappings` with a leading ${configDir} made absolute: the others stay
// relative to baseUrl, or to the folder of the file that holds them.
std::vector<PathMapping> with_config_dir(std::vector<PathMapping> mappings,
                                         const fs::path& config_dir) {
  for (PathMapping& mapping : mappings) {
    for (std::string& target : mapping.targets) {
      if (target.starts_with(kConfigDir)) {
        target = generic_utf8(settings_path(config_dir, config_dir, target));
      }
    }
  }
  return mappings;
}

// "./base" and "../tsconfig.json" name files; "@tsconfig/next" names a package, not followed.
bool names_a_relative_file(const std::string& name) {
  const std::size_t dots = name.starts_with("..") ? 2 : name.starts_with(".") ? 1 : 0;
  return dots > 0 && name.size() > dots && is_path_separator(name[dots]);
}

// As TypeScript looks it up: the name as written, else with ".json" added.
fs::path extended_file(const fs::path& folder, const std::string& name) {
  fs::path file = normal(folder, from_utf8(name));
  std::error_code error;
  if (!fs::exists(file, error) && file.extension() != ".json") file += ".json";
  return file;
}

// `reading` holds the files of the chain being read, so that a cycle ends where it closes;
// `config_dir` is the folder of the project's own file, the chain's first.
std::optional<Settings> read_settings(const fs::path& file, const fs::path& config_dir,
                                      std::set<fs::path>& reading) {
  std::error_code error;
  if (!fs::is_regular_file(file, error)) return std::nullopt;  // a FIFO would block the read
  if (!reading.insert(file).second) return std::nullopt;
  Result<std::string> text = read_file(generic_utf8(file));
  std::optional<CompilerConfig> config;
  if (text) config = read_tsconfig_json(*text);
  Settings settings;
  const fs::path folder = file.parent_path();
  if (config) {
    for (const std::string& name : config->extends) {
      if (!names_a_relative_file(name)) continue;
      std::optional<Settings> base =
          read_settings(extended_file(folder, name), config_dir, reading);
      if (!base) continue;
      if (base->base_url) settings.base_url = std::move(base->base_url);
      if (base->paths) settings.paths = std::move(base->paths);
      if (base->allow_js) settings.allow_js = base->allow_js;
    }
    if (config->base_url) settings.base_url = settings_path(config_dir, folder, *config->base_url);
    if (config->paths) settings.paths = {folder, with_config_dir(*config->paths, config_dir)};
    if (config->allow_js) settings.allow_js = config->allow_js;
  }
  reading.erase(file);
  if (!config) return std::nullopt;
  return settings;
}

// `target` (relative ones taken from `base`) as an absolute path; a "*" in it stays.
std::string resolved_target(const std::string& base, const std::string& target) {
  return generic_utf8(normal(from_utf8(base), from_utf8(target)));
}

// The file that `paths` resolve `specifier` to, as TypeScript resolves it: a pattern without
// "*" equal to the specifier first, else the matching pattern with the longest text before
// its "*" (the first of equals); then its targets in order, each looked up as
// module_file_candidates says, and the first file that `is_file` accepts. Nothing when no
// pattern matches or no target leads to a file.
template <typename IsFile>
std::optional<std::string> resolution(const ImportPaths& paths, const std::string& specifier,
                                      const IsFile& is_file) {
  const PathMapping* chosen = nullptr;
  std::string star;
  std::size_t longest = 0;
  for (const PathMapping& mapping : paths.mappings) {
    std::optional<std::string> matched = pattern_match(mapping.pattern, specifier);
    if (!matched) continue;
    const std::size_t at = mapping.pattern.find('*');  // the length of the text before "*"
    if (at == std::string::npos) {
      chosen = &mapping;
      star.clear();
      break;
    }
    if (chosen && at <= longest) continue;
    chosen = &mapping;
    longest = at;
    star = std::move(*matched);
  }
  if (!chosen) return std::nullopt;
  for (std::string target : chosen->targets) {
    if (const std::size_t at = target.find('*'); at != std::string::npos) {
      target.replace(at, 1, star);
    }
    for (std::string& file :
         module_file_candidates(resolved_target(paths.base, target), paths.allow_js)) {
      if (is_file(file)) return std::move(file);
    }
  }
  return std::nullopt;
}

// The specifier that `pattern` gives for `file` through its absolute `target`, if it reaches it.
std::optional<std::string> specifier_through(const std::string& pattern, const std::string& target,
                                             const std::string& file) {
  const std::size_t pattern_star = pattern.find('*');
  const std::size_t target_star = target.find('*');
  if (pattern_star == std::string::npos || target_star == std::string::npos) {
    if (pattern_star == target_star && target == file) return pattern;
    return std::nullopt;
  }
  const std::string_view prefix = std::string_view(target).substr(0, target_star);
  const std::string_view suffix = std::string_view(target).substr(target_star + 1);
  if (file.size() <= prefix.size() + suffix.size() || !file.starts_with(prefix) ||
      !file.ends_with(suffix)) {
    return std::nullopt;
  }
  std::string specifier = pattern;
  specifier.replace(pattern_star, 1,
                    file.substr(prefix.size(), file.size() - prefix.size() - suffix.size()));
  return specifier;
}

fs::path without_script_extension(fs::path path) {
  const fs::path extension = path.extension();
  if (extension == ".ts" || extension == ".tsx" || extension == ".js" || extension == ".jsx") {
    path.replace_extension();
  }
  return path;
}

}  // namespace

std::optional<std::string> pattern_match(std::string_view pattern, std::string_view specifier) {
  const std::size_t at = pattern.find('*');
  if (at == std::string_view::npos) {
    if (pattern != specifier) return std::nullopt;
    return std::string();
  }
  const std::string_view prefix = pattern.substr(0, at);
  const std::string_view suffix = pattern.substr(at + 1);
  if (specifier.size() < prefix.size() + suffix.size() || !specifier.starts_with(prefix) ||
      !specifier.ends_with(suffix)) {
    return std::nullopt;
  }
  return std::string(
      specifier.substr(prefix.size(), specifier.size() - prefix.size() - suffix.size()));
}

std::optional<ImportPaths> read_import_paths(const std::string& project_dir) {
  const fs::path project = absolute_directory(project_dir);
  for (const char* name : {"tsconfig.json", "jsconfig.json"}) {
    const fs::path file = project / name;
    std::error_code error;
    if (!fs::exists(file, error)) continue;
    std::set<fs::path> reading;
    std::optional<Settings> settings = read_settings(file, project, reading);
    if (!settings) return std::nullopt;
    ImportPaths paths;
    // jsconfig.json is a tsconfig.json with allowJs on.
    paths.allow_js = settings->allow_js.value_or(std::string_view(name) == "jsconfig.json");
    fs::path base = project;
    if (settings->paths) std::tie(base, paths.mappings) = std::move(*settings->paths);
    if (settings->base_url) base = *settings->base_url;
    paths.base = generic_utf8(base);
    return paths;
  }
  return std::nullopt;
}

std::string module_specifier(const std::optional<ImportPaths>& paths,
                             const std::string& project_dir, const std::string& written,
                             const std::string& module, const std::string& importer) {
  const fs::path project = absolute_directory(project_dir);
  const fs::path module_path = normal(project, from_utf8(module));
  const fs::path stem_path = without_script_extension(module_path);
  const std::string full = generic_utf8(module_path);
  const std::string stem = generic_utf8(stem_path);
  if (paths) {
    // The module counts as there before init has written it.
    auto is_file = [&](const std::string& path) {
      std::error_code error;
      return path == full || fs::is_regular_file(from_utf8(path), error);
    };
    auto resolves_to_module = [&](const std::string& specifier) {
      return resolution(*paths, specifier, is_file) == full;
    };
    if (resolves_to_module(written)) return written;
    for (const PathMapping& mapping : paths->mappings) {
      for (const std::string& target : mapping.targets) {
        const std::string resolved = resolved_target(paths->base, target);
        for (const std::string* file : {&stem, &full}) {
          auto specifier = specifier_through(mapping.pattern, resolved, *file);
          // TypeScript refuses an import that names a .ts or .tsx file.
          if (specifier && (specifier->ends_with(".ts") || specifier->ends_with(".tsx"))) continue;
          if (specifier && resolves_to_module(*specifier)) return *specifier;
        }
      }
    }
  } else if (written.starts_with("@/")) {
    const std::string aliased = generic_utf8(normal(project, from_utf8(written.substr(2))));
    if (aliased == stem || aliased == full) return written;
  }

  const fs::path relative =
      stem_path.lexically_relative(normal(project, from_utf8(importer)).parent_path());
  if (relative.empty()) return stem;  // no relative path to it, as on another drive
  std::string text = generic_utf8(relative);
  if (text != ".." && !text.starts_with("../")) text = "./" + text;
  return text;
}

}  // namespace quarn
