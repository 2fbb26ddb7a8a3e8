#pragma once

#include <cstddef>
#include <string_view>

namespace quarn {

struct AssetEntry {
  std::string_view key;
  std::string_view content;
};

// Generated at build time from src/assets/templates, sorted by key as unsigned bytes.
extern const AssetEntry kAssetTable[];
extern const std::size_t kAssetCount;

}  // namespace quarn
