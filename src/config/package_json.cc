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
  for (const char* section : {"dependencies", "devDependencies"}) {
    auto packages = document.find(section);
    if (packages == document.end() || !packages->is_object()) continue;
    for (const auto& entry : packages->items()) manifest.declared.push_back(entry.key());
  }
  return manifest;
}

}  // namespace quarn
