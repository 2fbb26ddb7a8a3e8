#pragma once

#include <string>
#include <string_view>

#include "config/quarn_config.h"

namespace quarn {

// The project uses the src layout when `src/app` is a directory and nothing exists at `app`
// (symbolic links followed, as Next.js resolves them). Paths are under `project_dir`.
bool uses_src_layout(const std::string& project_dir);

// A JavaScript project, as create-next-app --js makes it: a jsconfig.json and no
// tsconfig.json. With both, TypeScript compiles the project and it stays a TypeScript one.
bool uses_javascript(const std::string& project_dir);

// The quarn.json that init writes for the project at `project_dir`: the defaults, with the
// helper and the components under src/ in the src layout (where the `@/` alias points) and
// the helper in JavaScript (lib/utils.js) in a JavaScript project.
QuarnConfig initial_config(const std::string& project_dir);

// True when the style sheet text already declares quarn's design tokens, as quarn's own
// sheet does; a project's own sheet lacks them until they are merged in.
bool holds_design_tokens(std::string_view sheet);

}  // namespace quarn
