#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quarn {

// The class-name helper as the file at `style_dir` needs it: TypeScript or plain
// JavaScript by the file's extension, and whether components can import it at all.

// The embedded template for the helper at `style_dir`: "base/utils.js" when its file name
// ends in .js, .jsx or .mjs, where type syntax would not compile, else "base/utils.ts".
std::string_view helper_template_key(std::string_view style_dir);

// When the file name of `style_dir` has no script extension (.ts, .tsx, .js, .jsx, .mjs),
// the yellow line that says components cannot import it: "⚠ {style_dir}: components cannot
// import a file without a script extension (.ts, .tsx, .js, .jsx, .mjs)."; else nothing.
std::optional<std::string> unimportable_helper_notice(const std::string& style_dir);

}  // namespace quarn
