#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quarn::add {

// The npm packages a built-in component needs beside its own file. Names are compared
// exactly, with case. The components it imports are read from its source (sibling_imports.h).

// The npm packages to install with a component, in the order the installer gets them. The
// command asks packages_for_all; this one is used by it and by tests.
std::vector<std::string> packages_for(std::string_view component);

// The packages of all `components`, in their order and the table's, each name once.
std::vector<std::string> packages_for_all(const std::vector<std::string>& components);

}  // namespace quarn::add
