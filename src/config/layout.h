#pragma once

#include <string>
#include <string_view>

namespace quarn {

// The project uses the src layout when `src/app` is a directory and nothing exists at `app`
// (symbolic links followed, as Next.js resolves them). Paths are under `project_dir`.
bool uses_src_layout(const std::string& project_dir);

// True when the style sheet text already declares quarn's design tokens, as quarn's own
// sheet does; a project's own sheet lacks them until they are merged in.
bool holds_design_tokens(std::string_view sheet);

}  // namespace quarn
