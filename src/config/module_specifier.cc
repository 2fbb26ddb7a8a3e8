// Which specifier reaches a module file from another file, as TypeScript resolves it through
// the project's `paths` or by a relative path, and which file it reaches when none does.
#include <filesystem>
#include <system_error>
#include <utility>

#include "config/import_paths.h"
#include "config/module_files.h"
#include "config/path_utf8.h"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using namespace path_utf8;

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

// The specifier from `from_folder` to `path`: "./" or "../" first and "/" between names on
// every system; `path` itself when there is no relative way to it, as on another drive.
std::string relative_specifier(const fs::path& path, const fs::path& from_folder) {
  const fs::path relative = path.lexically_relative(from_folder);
  if (relative.empty()) return generic_utf8(path);
  std::string text = generic_utf8(relative);
  if (text != ".." && !text.starts_with("../")) text = "./" + text;
  return text;
}

}  // namespace

ModuleImport module_import(const std::optional<ImportPaths>& paths, const std::string& project_dir,
                           const std::string& written, const std::string& module,
                           const std::string& importer) {
  const fs::path project = absolute_directory(project_dir);
  const fs::path module_path = normal(project, from_utf8(module));
  const fs::path stem_path = without_script_extension(module_path);
  const std::string full = generic_utf8(module_path);
  const std::string stem = generic_utf8(stem_path);
  // The module counts as there before init has written it.
  auto is_file = [&](const std::string& path) {
    std::error_code error;
    return path == full || fs::is_regular_file(from_utf8(path), error);
  };
  // TypeScript refuses an import that names a .ts or .tsx file unless the project allows it.
  auto may_name = [&](const std::string& specifier) {
    return (paths && paths->allow_ts_extensions) ||
           !(specifier.ends_with(".ts") || specifier.ends_with(".tsx"));
  };
  // The other file that TypeScript finds first for the absolute module path `candidate`;
  // nothing when that is the module, or when it finds no file at all.
  auto other_file = [&](const std::string& candidate) -> std::optional<std::string> {
    for (std::string& file : module_file_candidates(candidate, paths && paths->allow_js)) {
      if (!is_file(file)) continue;
      if (file == full) return std::nullopt;
      return std::move(file);
    }
    return std::nullopt;
  };

  if (paths) {
    auto resolves_to_module = [&](const std::string& specifier) {
      return resolution(*paths, specifier, is_file) == full;
    };
    if (resolves_to_module(written)) return {written, std::nullopt};
    for (const PathMapping& mapping : paths->mappings) {
      for (const std::string& target : mapping.targets) {
        const std::string resolved = resolved_target(paths->base, target);
        for (const std::string* file : {&stem, &full}) {
          auto specifier = specifier_through(mapping.pattern, resolved, *file);
          if (specifier && may_name(*specifier) && resolves_to_module(*specifier)) {
            return {*specifier, std::nullopt};
          }
        }
      }
    }
  } else if (written.starts_with("@/")) {
    const std::string aliased = generic_utf8(normal(project, from_utf8(written.substr(2))));
    if ((aliased == stem || aliased == full) && !other_file(aliased))
      return {written, std::nullopt};
  }

  // By a relative path: without the extension, else with it where TypeScript takes that.
  const fs::path from_folder = normal(project, from_utf8(importer)).parent_path();
  const std::string bare = relative_specifier(stem_path, from_folder);
  const std::optional<std::string> instead = other_file(stem);
  if (!instead) return {bare, std::nullopt};
  if (stem_path != module_path) {
    const std::string named = relative_specifier(module_path, from_folder);
    if (may_name(named) && !other_file(full)) return {named, std::nullopt};
  }
  const fs::path shown = from_utf8(*instead).lexically_relative(project);
  return {bare, shown.empty() ? *instead : generic_utf8(shown)};
}

std::string module_specifier(const std::optional<ImportPaths>& paths,
                             const std::string& project_dir, const std::string& written,
                             const std::string& module, const std::string& importer) {
  return module_import(paths, project_dir, written, module, importer).specifier;
}

}  // namespace quarn
