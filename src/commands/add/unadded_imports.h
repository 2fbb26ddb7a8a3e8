#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quarn::add {

// A relative import of a written or kept component file that the run could not add.
struct UnaddedImport {
  std::string file;       // the importing file
  std::string specifier;  // as written ("./ghost", "../x")
  // The component `quarn add` would add for it; nothing when no component can stand for it
  // ("../x", "./sub/x", a name the rules refuse).
  std::optional<std::string> name;
};

// Names each import of `imports` once, a yellow line for each importing file, followed by
// what to do: "ℹ {file} imports ./ghost, ./x, which quarn could not add.", then "  quarn add
// ghost" for each name that a shell takes as one word as it is (letters, digits, ".", "_" and
// "-", not first), else "  quarn cannot add ../x: add it by hand." ("them" for several).
// Control characters are shown escaped.
void name_unadded_imports(const std::vector<UnaddedImport>& imports);

}  // namespace quarn::add
