#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quarn::add {

// A relative import of a component file that the project lacks or that is quarn's to look at.
struct SiblingImport {
  enum class Kind {
    // "./name", a valid component name: its file "{name}.tsx" in the same folder is missing.
    kMissing,
    // "./name" whose "{name}.tsx" exists: kept, and read for its own imports.
    kPresent,
    // Leads to no file of the project and is no "./name": ../x, ./sub/x, a name the rules
    // refuse. quarn cannot add it.
    kOutOfReach,
  };
  std::string specifier;  // as written
  Kind kind;
  std::string name;  // for kMissing and kPresent
};

// The relative imports of `source` (see module_specifiers: each static import or export, and
// import() of a string) that a file in `folder` ("" for the working directory) makes, in
// their order and each once, leaving out `helper_specifier` (the class-name helper, which
// init writes) and those that lead to an existing file some other way, as TypeScript finds
// modules (./name.ts, ./name/index.tsx, ./styles.css, ../lib/x).
std::vector<SiblingImport> sibling_imports(std::string_view source, const std::string& folder,
                                           std::string_view helper_specifier);

}  // namespace quarn::add
