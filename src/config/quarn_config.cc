/*
 * Loads, checks and writes the project's settings file in the working directory. load_checked
 * looks at the file's type before opening it, then reads and parses it through read. On any
 * failure it returns the defaults together with the reason, and load keeps only the record. parse
 * is read without the reason, and serialize builds the exact text that save writes in one atomic
 * step.
 */
#include "config/quarn_config.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "config/json_reader.h"
#include "utils/fs.h"

#ifndef QUARN_REGISTRY_HOST
// The build may define its own host. The literal is joined to the pieces around it at compile time
// to form the default registry URL.
#define QUARN_REGISTRY_HOST "raw.githubusercontent.com"
#endif

namespace quarn {

QuarnConfig QuarnConfig::defaults() {
  return {"lib/utils.ts", "components/quarn",
          std::string("https://" QUARN_REGISTRY_HOST "/quarn/registry/main")};
}

QuarnConfig QuarnConfig::load() {
  return load_checked().config;
}

LoadedConfig QuarnConfig::load_checked() {
  auto refused = [](std::string problem) { return LoadedConfig{defaults(), std::move(problem)}; };
  // Looked at before it is opened: reading a FIFO would wait for a writer forever.
  std::error_code error;
  const auto type = std::filesystem::status(kConfigFileName, error).type();
  // A missing file is not a problem: the defaults come back with no reason. Every other failure
  // below attaches one.
  if (type == std::filesystem::file_type::not_found) return {defaults(), std::nullopt};
  if (error) return refused(Error::from_os(error.value()).message);
  // A directory, FIFO or other non-regular entry is refused here, before read_file could block on
  // it.
  if (type != std::filesystem::file_type::regular) return refused("not a regular file");
  Result<std::string> text = read_file(kConfigFileName);
  if (!text) return refused(text.error().message);
  auto record = read(*text);
  if (!record) return refused(std::move(record.error()));
  return {*std::move(record), std::nullopt};
}

Status QuarnConfig::save() const {
  return write_file_atomically(kConfigFileName, serialize());
}

tl::expected<QuarnConfig, std::string> QuarnConfig::read(std::string_view text) {
  return read_config_json(text);
}

std::optional<QuarnConfig> QuarnConfig::parse(std::string_view text) {
  auto record = read(text);
  if (!record) return std::nullopt;
  return *std::move(record);
}

std::string QuarnConfig::serialize() const {
  std::string out = "{\n  \"style_dir\": " + json_quoted(style_dir);
  out += ",\n  \"components_dir\": " + json_quoted(components_dir);
  out += ",\n  \"registry_url\": ";
  // An absent URL is written as JSON null rather than being left out, so all three keys always
  // appear.
  if (registry_url) {
    out += json_quoted(*registry_url);
  } else {
    out += "null";
  }
  out += "\n}";
  return out;
}

}  // namespace quarn
