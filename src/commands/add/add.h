#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "utils/error.h"

namespace quarn::add {

// `quarn add <component> [--overwrite]`.
Status handle(std::string component, bool overwrite);

// components_dir joined with "{component}.tsx": a separator only when needed, an absolute
// file name replaces the directory, an empty directory gives the bare file name.
std::string target_path(const std::string& components_dir, const std::string& component);

// The npm packages a component's source imports (none for most).
std::vector<std::string> packages_for(std::string_view component);

}  // namespace quarn::add
