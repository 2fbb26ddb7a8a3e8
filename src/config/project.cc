#include "config/project.h"

#include <array>
#include <filesystem>
#include <system_error>
#include <utility>

#include "config/json_reader.h"
#include "config/quarn_config.h"
#include "utils/fs.h"

namespace quarn {
namespace {

namespace fs = std::filesystem;

struct Lockfile {
  const char* name;
  PackageManager manager;
};

// In order of precedence when one directory holds several.
constexpr std::array<Lockfile, 6> kLockfiles = {{
    {"pnpm-lock.yaml", PackageManager::kPnpm},
    {"yarn.lock", PackageManager::kYarn},
    {"bun.lock", PackageManager::kBun},
    {"bun.lockb", PackageManager::kBun},
    {"package-lock.json", PackageManager::kNpm},
    {"npm-shrinkwrap.json", PackageManager::kNpm},
}};

// `directory` and each of its ancestors, nearest first. Parents are taken from the path's
// text, as the package managers themselves search, not through symbolic links.
std::vector<fs::path> directories_upward(const std::string& directory) {
  std::error_code error;
  // UTF-8 in and out: std::string alone means the ANSI code page on Windows.
  fs::path current =
      fs::absolute(std::u8string(directory.begin(), directory.end()), error).lexically_normal();
  if (error) return {};
  if (!current.has_filename() && current != current.root_path()) current = current.parent_path();
  std::vector<fs::path> chain;
  while (true) {
    chain.push_back(current);
    fs::path parent = current.parent_path();
    if (parent == current || parent.empty()) return chain;
    current = std::move(parent);
  }
}

bool is_plain_file(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);  // a FIFO there would block the read
}

std::optional<PackageManifest> manifest_in(const fs::path& directory) {
  const fs::path file = directory / "package.json";
  if (!is_plain_file(file)) return std::nullopt;
  const std::u8string name = file.u8string();
  Result<std::string> text = read_file(std::string(name.begin(), name.end()));
  if (!text) return std::nullopt;
  return read_package_json(*text);
}

// The manifest of the nearest package.json from `directory` upward; nothing when that one
// cannot be read as a JSON object.
std::optional<PackageManifest> nearest_manifest(const std::string& directory) {
  for (const fs::path& dir : directories_upward(directory)) {
    std::error_code error;
    if (fs::exists(dir / "package.json", error)) return manifest_in(dir);
  }
  return std::nullopt;
}

// "pnpm@10.2.0" and "pnpm" name pnpm; a manager quarn cannot run names nothing.
std::optional<PackageManager> named_manager(std::string_view field) {
  const std::string_view name = field.substr(0, field.find('@'));
  for (PackageManager manager :
       {PackageManager::kNpm, PackageManager::kPnpm, PackageManager::kYarn, PackageManager::kBun}) {
    if (name == manager_program(manager)) return manager;
  }
  return std::nullopt;
}

// The level in `chain` (0 for its first folder) of the nearest folder, from level `from` on,
// where something is named `name`; a dangling symbolic link does not count.
std::optional<std::size_t> nearest_holding(const std::vector<fs::path>& chain,
                                           std::string_view name, std::size_t from = 0) {
  for (std::size_t level = from; level < chain.size(); ++level) {
    std::error_code error;
    if (fs::exists(chain[level] / name, error)) return level;
  }
  return std::nullopt;
}

// The relative path `level` folders up: "..", "../..", ...
std::string levels_up(std::size_t level) {
  std::string relative = "..";
  for (std::size_t i = 1; i < level; ++i) relative += "/..";
  return relative;
}

}  // namespace

std::string_view manager_program(PackageManager manager) {
  switch (manager) {
    case PackageManager::kPnpm:
      return "pnpm";
    case PackageManager::kYarn:
      return "yarn";
    case PackageManager::kBun:
      return "bun";
    case PackageManager::kNpm:
      break;
  }
  return "npm";
}

std::string_view add_subcommand(PackageManager manager) {
  return manager == PackageManager::kNpm ? "install" : "add";
}

PackageManager find_package_manager(const std::string& directory) {
  const std::vector<fs::path> chain = directories_upward(directory);
  for (const fs::path& dir : chain) {
    std::optional<PackageManifest> manifest = manifest_in(dir);
    if (!manifest || !manifest->package_manager) continue;
    if (auto manager = named_manager(*manifest->package_manager)) return *manager;
  }
  for (const fs::path& dir : chain) {
    for (const Lockfile& lockfile : kLockfiles) {
      std::error_code error;
      if (fs::exists(dir / lockfile.name, error)) return lockfile.manager;
    }
  }
  return PackageManager::kNpm;
}

std::optional<std::vector<std::string>> declared_packages(const std::string& directory) {
  std::optional<PackageManifest> manifest = nearest_manifest(directory);
  if (!manifest) return std::nullopt;
  return std::move(manifest->declared);
}

std::optional<std::vector<std::string>> listed_packages(const std::string& directory) {
  std::optional<PackageManifest> manifest = nearest_manifest(directory);
  if (!manifest) return std::nullopt;
  std::vector<std::string> names = std::move(manifest->declared);
  names.insert(names.end(), manifest->peer_or_optional.begin(), manifest->peer_or_optional.end());
  return names;
}

std::optional<std::string> config_above(const std::string& directory) {
  const std::vector<fs::path> chain = directories_upward(directory);
  const std::optional<std::size_t> level = nearest_holding(chain, kConfigFileName);
  if (!level || *level == 0) return std::nullopt;
  return levels_up(*level);
}

std::optional<std::string> project_above(const std::string& directory) {
  const std::vector<fs::path> chain = directories_upward(directory);
  const std::optional<std::size_t> project = nearest_holding(chain, "package.json");
  if (!project || *project == 0) return std::nullopt;
  // A quarn.json above, up to the project's own folder: config_above names that one already.
  const std::optional<std::size_t> config = nearest_holding(chain, kConfigFileName, 1);
  if (config && *config <= *project) return std::nullopt;
  return levels_up(*project);
}

}  // namespace quarn
