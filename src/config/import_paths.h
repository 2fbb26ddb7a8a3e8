#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

// How the project maps import specifiers to files, as TypeScript reads it: the
// `compilerOptions.paths` of tsconfig.json, else of jsconfig.json.

// One entry of `compilerOptions.paths`: the pattern "@/*" and its targets {"./src/*"}.
struct PathMapping {
  std::string pattern;
  std::vector<std::string> targets;
};

struct ImportPaths {
  std::string base;                   // absolute directory that the targets are relative to
  std::vector<PathMapping> mappings;  // in the order of the file
  bool allow_js = false;              // whether .js and .jsx files resolve too
  // Whether an import may name a .ts or .tsx file (allowImportingTsExtensions).
  bool allow_ts_extensions = false;
};

// What the "*" of `pattern` stands for in `specifier` ("@/*" and "@/lib/utils" give
// "lib/utils"); a pattern without "*" matches only itself, and gives "". Nothing when
// `specifier` does not match.
std::optional<std::string> pattern_match(std::string_view pattern, std::string_view specifier);

// The paths of tsconfig.json in `project_dir`, else of its jsconfig.json: read as TypeScript
// reads them (comments and trailing commas allowed), following `extends` where it names a file
// by a relative path, the targets relative to `baseUrl` when one is given, else to the folder
// of the file that holds `paths`; a leading "${configDir}" in `baseUrl` or a target means
// `project_dir`, in whichever file it is written. `allowJs` as the chain says, by default off
// for tsconfig.json and on for jsconfig.json. Nothing when neither file is there or the one
// that is cannot be read as a JSON object; no mappings when no file in the chain has `paths`.
// `allowImportingTsExtensions` as the chain says, by default off.
std::optional<ImportPaths> read_import_paths(const std::string& project_dir);

// How the file `importer` imports the module file `module`.
struct ModuleImport {
  std::string specifier;
  // When `specifier` leads TypeScript to another file first and no specifier reaches
  // `module`: that file, as a path from the project ("lib/utils.ts"; absolute when there is
  // no relative one).
  std::optional<std::string> reaches_instead;
};

// The specifier by which the file `importer` should import the module file `module`, when its
// source imports it as `written` (such as "@/lib/utils"):
//  1. `written` when `paths` resolve it to `module` as TypeScript does: the first target
//     under which a file exists (module_file_candidates), `module` counted as existing; or,
//     with no `paths` at all, when `module` is `written` with "@/" read as `project_dir`
//     and no other file comes before it;
//  2. else the first specifier that a pattern of `paths` gives for `module` and that resolves
//     back to it ("@/*": ["./src/*"] and src/utils/cn.ts give "@/utils/cn");
//  3. else the path from `importer`'s folder: "./" or "../" first and "/" between names on
//     every system ("../utils/cn"), without the module's extension unless another file comes
//     first that way (lib/utils.ts before lib/utils.tsx): then with it ("../lib/utils.tsx")
//     where TypeScript takes that (not .ts or .tsx without allowImportingTsExtensions), else
//     without it, with the file it reaches in `reaches_instead`.
// An extension is dropped only from .ts, .tsx, .js and .jsx files. Relative `module` and
// `importer` paths are taken from `project_dir`. A target that leads to another file first
// (the project's own src/lib/utils.ts before quarn's lib/utils.ts) hides `module` behind that
// pattern.
ModuleImport module_import(const std::optional<ImportPaths>& paths, const std::string& project_dir,
                           const std::string& written, const std::string& module,
                           const std::string& importer);

// module_import's specifier alone.
std::string module_specifier(const std::optional<ImportPaths>& paths,
                             const std::string& project_dir, const std::string& written,
                             const std::string& module, const std::string& importer);

}  // namespace quarn
