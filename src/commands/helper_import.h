#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "config/import_paths.h"

namespace quarn {

// The specifier from which quarn's components import the class-name helper `cn`.
inline constexpr std::string_view kHelperSpecifier = "@/lib/utils";

// `source` with each `import { cn } from "@/lib/utils"` (either quote, at the start of a line)
// importing from `specifier` instead, escaped for the quotes it stands in. Nothing else of the
// source changes.
std::string with_helper_import(std::string source, std::string_view specifier);

// When no import reaches the helper at `style_dir` from `importer` (the import of `cn` that
// a component gets leads TypeScript to another file first, as lib/utils.ts before
// lib/utils.tsx), the yellow line that names both: "⚠ Components import lib/utils.tsx as
// ../../lib/utils, which TypeScript resolves to lib/utils.ts: rename one of the two files."
// (for a .ts or .tsx helper, ", or turn on allowImportingTsExtensions" before the full
// stop); else nothing. `paths` as read_import_paths gives them for the working directory.
std::optional<std::string> helper_import_notice(const std::optional<ImportPaths>& paths,
                                                const std::string& style_dir,
                                                const std::string& importer);

}  // namespace quarn
