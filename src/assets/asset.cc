#include "assets/asset.h"

#include <algorithm>
#include <string>

#include "assets/asset_table.h"

namespace quarn {

std::optional<std::string_view> Asset::get(std::string_view path) {
  std::string key(path);
  std::replace(key.begin(), key.end(), '\\', '/');
  // string_view compares as unsigned bytes with a proper prefix first: the table's order.
  const AssetEntry* begin = kAssetTable;
  const AssetEntry* end = kAssetTable + kAssetCount;
  const AssetEntry* found = std::lower_bound(
      begin, end, std::string_view(key),
      [](const AssetEntry& entry, std::string_view wanted) { return entry.key < wanted; });
  if (found == end || found->key != key) return std::nullopt;
  return found->content;
}

}  // namespace quarn
