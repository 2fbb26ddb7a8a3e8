#pragma once

#include <string>
#include <string_view>

namespace quarn {

// The specifier from which quarn's components import the class-name helper `cn`.
inline constexpr std::string_view kHelperSpecifier = "@/lib/utils";

// `source` with each `import { cn } from "@/lib/utils"` (either quote, at the start of a line)
// importing from `specifier` instead, escaped for the quotes it stands in. Nothing else of the
// source changes.
std::string with_helper_import(std::string source, std::string_view specifier);

}  // namespace quarn
