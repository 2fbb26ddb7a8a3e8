#pragma once

#include <string>
#include <vector>

namespace quarn {

// The files TypeScript tries, in its order, for `candidate`, a module path that a `paths`
// target gives (absolute, "/" between names): `candidate` itself when it ends in an
// extension TypeScript knows (.ts, .tsx, .d.ts, .js, .jsx, .mjs, .cjs, .mts, .cts, .json);
// then with .ts, .tsx, .d.ts and, when `allow_js`, .js and .jsx added; then the same for the
// folder's "index". TypeScript takes the first that exists.
std::vector<std::string> module_file_candidates(const std::string& candidate, bool allow_js);

}  // namespace quarn
