// package.json: only the fields quarn reads.
#include "config/json_reader.h"

#include <nlohmann/json.hpp>

namespace quarn {

using Json = nlohmann::json;

std::optional<PackageManifest> read_package_json(std::string_view text) {
  const Json document = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (!document.is_object()) return std::nullopt;  // a text that does not parse included
  PackageManifest manifest;
  if (auto field = document.find("packageManager"); field != document.end() && field->is_string()) {
    manifest.package_manager = field->get<std::string>();
  }
  const auto read_names = [&document](const char* section, std::vector<std::string>& names) {
    auto packages = document.find(section);
    if (packages == document.end() || !packages->is_object()) return;
    for (const auto& entry : packages->items()) names.push_back(entry.key());
  };
  read_names("dependencies", manifest.declared);
  read_names("devDependencies", manifest.declared);
  read_names("peerDependencies", manifest.peer_or_optional);
  read_names("optionalDependencies", manifest.peer_or_optional);
  return manifest;
}

}  // namespace quarn
