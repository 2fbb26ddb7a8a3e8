#pragma once

// Every JSON text quarn reads goes through here, so that the JSON library stays inside
// src/config: config_json.cc, package_json.cc, tsconfig_json.cc.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "config/import_paths.h"
#include "config/quarn_config.h"

namespace quarn {

// The record a quarn.json text holds, or in a few words why it holds none ("duplicate key
// \"style_dir\"", "JSON syntax error at line 3, column 1", ...).
tl::expected<QuarnConfig, std::string> read_config_json(std::string_view text);

// What quarn needs from a package.json.
struct PackageManifest {
  std::optional<std::string> package_manager;  // the `packageManager` field, when a string
  std::vector<std::string> declared;           // names in dependencies and devDependencies
  std::vector<std::string> peer_or_optional;   // in peerDependencies and optionalDependencies
};

// The manifest a package.json text holds; nothing when the text is not a JSON object.
std::optional<PackageManifest> read_package_json(std::string_view text);

// What quarn needs from a tsconfig.json or jsconfig.json.
struct CompilerConfig {
  std::vector<std::string> extends;               // `extends`: one name or a list, in order
  std::optional<std::string> base_url;            // `compilerOptions.baseUrl`
  std::optional<std::vector<PathMapping>> paths;  // `compilerOptions.paths`
  std::optional<bool> allow_js;                   // `compilerOptions.allowJs`
  std::optional<bool> allow_ts_extensions;        // `compilerOptions.allowImportingTsExtensions`
};

// The fields a tsconfig.json text holds, read as TypeScript reads it: comments, trailing commas
// and a byte-order mark allowed. Values of the wrong type are left out (a target that is not a
// string, a pattern with two "*"); nothing when the text is not a JSON object.
std::optional<CompilerConfig> read_tsconfig_json(std::string_view text);

// `text` as a JSON string literal: quotes, backslashes and control characters escaped,
// everything else, non-ASCII included, as itself.
std::string json_quoted(std::string_view text);

}  // namespace quarn
