#pragma once

#include <string>

#include "utils/error.h"

namespace quarn::add {

// `quarn add <component> [--overwrite]`.
Status handle(std::string component, bool overwrite);

// components_dir joined with "{component}.tsx": a separator only when needed, an absolute
// file name replaces the directory, an empty directory gives the bare file name. Used by
// handle and by tests.
std::string target_path(const std::string& components_dir, const std::string& component);

}  // namespace quarn::add
