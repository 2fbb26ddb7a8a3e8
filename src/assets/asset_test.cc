/*
 * Tests that the generated asset table holds every file under QUARN_TEMPLATE_DIR, in sorted order
 * and byte for byte. Each entry must be non-empty and end in a newline. Asset::get must find every
 * key as a view into the table, read backslashes as slashes and miss anything that is not exactly
 * a key. template_keys and read_template read the directory that the table is compared against.
 */
#include "assets/asset.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/asset_table.h"

namespace quarn {
namespace {

std::string read_template(const std::string& key) {
  // Binary mode keeps line endings as stored, so the comparison with the table is byte for byte on
  // every system.
  std::ifstream file(std::string(QUARN_TEMPLATE_DIR) + "/" + key, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

// Every file under the template directory by its path there, in byte order.
std::vector<std::string> template_keys() {
  const std::filesystem::path root(QUARN_TEMPLATE_DIR);
  std::vector<std::string> keys;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    // generic_string writes the relative path with '/' on every system, the separator the table's
    // keys use ("ui/button.tsx").
    if (entry.is_regular_file())
      keys.push_back(entry.path().lexically_relative(root).generic_string());
  }
  // std::string compares its chars as unsigned bytes, so this order is the unsigned-byte order the
  // table is sorted in and lower_bound relies on.
  std::sort(keys.begin(), keys.end());
  return keys;
}

TEST(AssetTable, HoldsEveryTemplateFileInKeyOrder) {
  const std::vector<std::string> expected = template_keys();
  // An empty list would make the next comparison pass against an empty table, so the directory is
  // named when it is missing or empty.
  ASSERT_FALSE(expected.empty()) << QUARN_TEMPLATE_DIR;
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < kAssetCount; ++i) keys.emplace_back(kAssetTable[i].key);
  EXPECT_EQ(keys, expected);
}

TEST(AssetTable, ContentIsTheRepositoryFileByteForByte) {
  for (std::size_t i = 0; i < kAssetCount; ++i) {
    const AssetEntry& entry = kAssetTable[i];
    EXPECT_EQ(entry.content, read_template(std::string(entry.key))) << entry.key;
    EXPECT_FALSE(entry.content.empty()) << entry.key;
    EXPECT_EQ(entry.content.back(), '\n') << entry.key;
  }
}

TEST(AssetGet, FindsEveryKeyAndReturnsAViewIntoTheTable) {
  for (std::size_t i = 0; i < kAssetCount; ++i) {
    auto found = Asset::get(kAssetTable[i].key);
    ASSERT_TRUE(found) << kAssetTable[i].key;
    // Equal data pointers show the returned view points into the table and is not a copy.
    EXPECT_EQ(found->data(), kAssetTable[i].content.data()) << "content was copied";
  }
}

TEST(AssetGet, NormalisesBackslashesOnly) {
  auto forward = Asset::get("ui/button.tsx");
  auto backward = Asset::get("ui\\button.tsx");
  ASSERT_TRUE(forward);
  ASSERT_TRUE(backward);
  EXPECT_EQ(forward->data(), backward->data());
}

TEST(AssetGet, MissesEverythingThatIsNotAKeyExactly) {
  // Each is a near miss: a prefix of a key, another case, an extra "./", "/" or "//", a trailing
  // space, a cut or missing extension, or a longer name sharing a key's start.
  const char* misses[] = {"",
                          "ui",
                          "ui/",
                          "base",
                          "ui/Button.tsx",
                          "UI/button.tsx",
                          "./ui/button.tsx",
                          "/ui/button.tsx",
                          "ui//button.tsx",
                          "ui/button.tsx ",
                          "ui/button",
                          "ui/button.ts",
                          "ui/theme",
                          "app/globals.css",
                          "ui/zz.tsx",
                          "ui/buttonVariants.tsx"};
  for (const char* path : misses) EXPECT_FALSE(Asset::get(path)) << '"' << path << '"';
}

}  // namespace
}  // namespace quarn
