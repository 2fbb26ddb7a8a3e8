#pragma once

#include <string_view>

namespace quarn::init {

// True when the module `source` exports a binding named `cn`, which quarn's components import,
// or may: `export function cn` (also `async`), `export const cn` (or `let`, `var`), `cn` in an
// export list (`export { cn }`, `export { a, cn }`, `export { merge as cn }`, `export { default
// as cn } from "./cn"`), `export * as cn from`, or `export * from "..."`, which may pass `cn` on.
// Read as code: an export in a comment or a string does not count.
bool exports_cn(std::string_view source);

}  // namespace quarn::init
