#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "utils/error.h"

namespace quarn {

struct LoadedConfig;

// The project's configuration file, always in the working directory.
inline constexpr const char* kConfigFileName = "quarn.json";

// The project settings kept in quarn.json in the working directory.
struct QuarnConfig {
  std::string style_dir;                    // path of the class-name helper module
  std::string components_dir;               // directory that receives component files
  std::optional<std::string> registry_url;  // base URL of the component registry

  // The default record, with the default registry URL.
  static QuarnConfig defaults();
  // quarn.json read and parsed; the default record when it cannot be (silently).
  static QuarnConfig load();
  // The same record, with the reason quarn.json was refused when it exists but cannot be used.
  static LoadedConfig load_checked();
  // Writes the record to quarn.json; the operating system's error on failure.
  Status save() const;

  // Used by load, save, tests and the fuzzer:
  // the record that `text` holds, or in a few words the reading rule it breaks;
  static tl::expected<QuarnConfig, std::string> read(std::string_view text);
  // the record that `text` holds, or nothing when the text breaks any reading rule;
  static std::optional<QuarnConfig> parse(std::string_view text);
  // the exact text that `save` writes.
  std::string serialize() const;

  bool operator==(const QuarnConfig&) const = default;
};

struct LoadedConfig {
  QuarnConfig config;
  std::optional<std::string> problem;  // set when the defaults replace an unusable file
};

}  // namespace quarn
