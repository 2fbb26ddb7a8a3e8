// How the project maps import specifiers to files: the `paths` of its tsconfig.json or
// jsconfig.json and of the files they extend, read as TypeScript reads them.
#include "config/import_paths.h"

#include <filesystem>
#include <set>
#include <system_error>
#include <utility>

#include "config/json_reader.h"
#include "config/path_utf8.h"
#include "utils/fs.h"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using namespace path_utf8;

// What one file of an `extends` chain says, over what the files it extends say.
struct Settings {
  std::optional<fs::path> base_url;  // absolute
  // The mappings, with the folder of the file that holds them.
  std::optional<std::pair<fs::path, std::vector<PathMapping>>> paths;
  std::optional<bool> allow_js;
  std::optional<bool> allow_ts_extensions;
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
      if (base->allow_ts_extensions) settings.allow_ts_extensions = base->allow_ts_extensions;
    }
    if (config->base_url) settings.base_url = settings_path(config_dir, folder, *config->base_url);
    if (config->paths) settings.paths = {folder, with_config_dir(*config->paths, config_dir)};
    if (config->allow_js) settings.allow_js = config->allow_js;
    if (config->allow_ts_extensions) settings.allow_ts_extensions = config->allow_ts_extensions;
  }
  reading.erase(file);
  if (!config) return std::nullopt;
  return settings;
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
    paths.allow_ts_extensions = settings->allow_ts_extensions.value_or(false);
    fs::path base = project;
    if (settings->paths) std::tie(base, paths.mappings) = std::move(*settings->paths);
    if (settings->base_url) base = *settings->base_url;
    paths.base = generic_utf8(base);
    return paths;
  }
  return std::nullopt;
}

}  // namespace quarn
