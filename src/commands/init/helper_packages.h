#pragma once

#include <optional>
#include <string>
#include <vector>

#include "config/project.h"

namespace quarn::init {

// The notice for a project whose package.json declares (`declared`) not all the packages that
// the class-name helper at `style_dir` imports: "ℹ lib/utils.ts needs clsx and
// tailwind-merge: run npm install clsx tailwind-merge", with the command of `manager`.
// Nothing when all are declared.
std::optional<std::string> missing_helper_packages(const std::string& style_dir,
                                                   const std::vector<std::string>& declared,
                                                   PackageManager manager);

}  // namespace quarn::init
