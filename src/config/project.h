#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

// What quarn reads about the user's project beyond quarn.json: the package manager it uses and
// the packages it declares. The layout checks are in config/layout.h.

enum class PackageManager { kNpm, kPnpm, kYarn, kBun };

// The program to start: "npm", "pnpm", "yarn" or "bun".
std::string_view manager_program(PackageManager manager);
// Its subcommand that adds packages to the project: "install" for npm, "add" for the others.
std::string_view add_subcommand(PackageManager manager);

// The manager of the project that `directory` lies in, searching from it upward: the
// `packageManager` field ("pnpm@10.2.0") of the nearest package.json that has one, else the
// nearest directory holding a lockfile (several kinds there: pnpm, yarn, bun, npm in that
// order, since an npm lockfile beside another is most often left by running npm by mistake),
// else npm.
PackageManager find_package_manager(const std::string& directory);

// The names in `dependencies` and `devDependencies` of the nearest package.json from
// `directory` upward; nothing when there is none, or it cannot be read as a JSON object.
std::optional<std::vector<std::string>> declared_packages(const std::string& directory);

// The same with the names in `peerDependencies` and `optionalDependencies` too: every package
// the manifest speaks of, which a module of the project may import.
std::optional<std::vector<std::string>> listed_packages(const std::string& directory);

// When `directory` holds no quarn.json but a folder above it does, the path to the nearest such
// folder: "..", "../.." and so on. Folders are climbed by the path's text up to the root, from
// the absolute path the system gives for `directory`. Anything named quarn.json counts, as
// `quarn init` counts it: a dangling symbolic link does not.
std::optional<std::string> config_above(const std::string& directory);

// When `directory` holds no package.json but a folder above it does, the path to the nearest
// such folder, formed and climbed as by config_above: a project that `directory` lies below
// rather than one of its own (a workspace member has its own package.json). Nothing when a
// quarn.json lies above up to that folder: config_above names the set-up project then.
std::optional<std::string> project_above(const std::string& directory);

}  // namespace quarn
