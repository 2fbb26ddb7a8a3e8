#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarn::add {

// The modules a component's source names statically, in the order they appear, each as often
// as it is named: `import ... from "x"` (`import type` too), `import "x"`, `export ... from
// "x"`, `import x = require("x")` and `import("x")` with a string literal. Read as code:
// comments, strings and templates name nothing.
std::vector<std::string> module_specifiers(std::string_view source);

// The npm package that a bare specifier reaches: "@scope/pkg/sub" gives "@scope/pkg",
// "lodash/fp" gives "lodash". Nothing for a relative or absolute path, anything with a scheme
// ("node:fs", "https://..."), a subpath import ("#lib"), a module Node has built in ("fs",
// "fs/promises"; "punycode/" with its slash names the package), and text that cannot be an
// npm package's name ("@/lib/utils", "~/lib", "$lib"), which projects use as path aliases.
// What this returns holds only letters, digits, "-", ".", "_", and "@" and one "/" in a scope.
std::optional<std::string> package_of_specifier(std::string_view specifier);

}  // namespace quarn::add
