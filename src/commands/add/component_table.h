#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quarn::add {

// What a component needs beside its own file. Names are compared exactly, with case.

// The npm packages to install with a component, in the order the installer gets them. The
// command asks packages_for_all; this one is used by it and by tests.
std::vector<std::string> packages_for(std::string_view component);

// The components that a component's source imports from its own directory ("./button"):
// the lookup with_imports uses unless a test gives another.
std::vector<std::string> imports_of(std::string_view component);

using ImportLookup = std::function<std::vector<std::string>(std::string_view)>;

// `component` first, then what it imports, directly or through another import, depth first
// in import order; each name once, so a cycle ends where it closes.
std::vector<std::string> with_imports(std::string_view component,
                                      const ImportLookup& imports = imports_of);

// The packages of all `components`, in their order and the table's, each name once.
std::vector<std::string> packages_for_all(const std::vector<std::string>& components);

}  // namespace quarn::add
