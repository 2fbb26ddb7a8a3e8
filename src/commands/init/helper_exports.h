#pragma once

#include <string_view>

namespace quarn::init {

// True when the module `source` exports a binding named `cn`, which quarn's components import:
// `export function cn` (also `async`), `export const cn` (or `let`, `var`), or `cn` in an
// export list (`export { cn }`, `export { a, cn }`, `export { merge as cn }`). A plain reading
// of the text that tells no comments or strings apart: an `export` in a comment counts too.
bool exports_cn(std::string_view source);

}  // namespace quarn::init
