#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/json_reader.h"

namespace quarn {
namespace {

// The paths as "pattern=target|target;..." for a compact table.
std::string shown(const std::optional<std::vector<PathMapping>>& paths) {
  if (!paths) return "(none)";
  std::string text;
  for (const PathMapping& mapping : *paths) {
    text += mapping.pattern + "=";
    for (std::size_t i = 0; i < mapping.targets.size(); ++i) {
      text += (i > 0 ? "|" : "") + mapping.targets[i];
    }
    text += ";";
  }
  return text;
}

TEST(ReadTsconfigJson, ReadsJsonWithCommentsAndTrailingCommas) {
  struct Case {
    const char* text;
    const char* paths;  // as shown(); nullptr when the text holds no object
  };
  const Case cases[] = {
      {R"({"compilerOptions": {"paths": {"@/*": ["./*"]}}})", "@/*=./*;"},
      {"{\"compilerOptions\": {\"paths\": {\"@/*\": [\"./src/*\",],},},}", "@/*=./src/*;"},
      // Commas before a closing bracket, past comments and white space.
      {"{\"compilerOptions\": {\"paths\": {\"@/*\": [\"./*\" , // x\n /* y */ ]}, /* z */ }}",
       "@/*=./*;"},
      // A comma, bracket or comment opener inside a string is text.
      {R"({"compilerOptions": {"paths": {"a,]": ["./x,}/*"], "//b": ["./c//*"]}}})",
       "a,]=./x,}/*;//b=./c//*;"},
      // A comment holding a comma and a brace removes nothing around it.
      {"{\"compilerOptions\": /* ,} */ {\"paths\": {\"@/*\": [\"a/*\", \"b/*\"]}}}",
       "@/*=a/*|b/*;"},
      {"// only a comment before\n{\"compilerOptions\": {}}", "(none)"},
      {"\xEF\xBB\xBF{\"compilerOptions\": {\"paths\": {}}}", ""},
      // What TypeScript refuses is left out.
      {R"({"compilerOptions": {"paths": {"a/**": ["./*"], "b": "./b", "c/*": [1, "./c/*", "./*/*"]}}})",
       "c/*=./c/*;"},
      {R"({"compilerOptions": {"paths": ["@/*"]}})", "(none)"},
      {R"({"compilerOptions": "strict"})", "(none)"},
      // Escaped quotes inside strings.
      {R"({"compilerOptions": {"paths": {"q\"*": ["./\"*",]}}})", "q\"*=./\"*;"},
      // An escaped quote followed by what would end a trailing comma's list: still text.
      {R"({"compilerOptions": {"paths": {"a\",]*": ["./b\",}*", "./c\"]*",],}}})",
       "a\",]*=./b\",}*|./c\"]*;"},
      {"[]", nullptr},
      {"{\"compilerOptions\": {\"paths\": {\"@/*\": [\"./*\"]}}", nullptr},
      {R"({"a": 1 "b": 2})", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    std::optional<CompilerConfig> config = read_tsconfig_json(c.text);
    if (c.paths == nullptr) {
      EXPECT_FALSE(config) << c.text;
      continue;
    }
    ASSERT_TRUE(config) << c.text;
    EXPECT_EQ(shown(config->paths), c.paths) << c.text;
  }
}

TEST(ReadTsconfigJson, ExtendsAndBaseUrl) {
  using Names = std::vector<std::string>;
  std::optional<CompilerConfig> config =
      read_tsconfig_json(R"({"extends": "./base", "compilerOptions": {"baseUrl": "src",}})");
  ASSERT_TRUE(config);
  EXPECT_EQ(config->extends, Names{"./base"});
  EXPECT_EQ(config->base_url, "src");

  config = read_tsconfig_json(R"({"extends": ["@tsconfig/next", 3, "./a.json"]})");
  ASSERT_TRUE(config);
  EXPECT_EQ(config->extends, (Names{"@tsconfig/next", "./a.json"}));
  EXPECT_EQ(config->base_url, std::nullopt);

  config = read_tsconfig_json(R"({"extends": {"x": 1}, "compilerOptions": {"baseUrl": 1}})");
  ASSERT_TRUE(config);
  EXPECT_TRUE(config->extends.empty());
  EXPECT_EQ(config->base_url, std::nullopt);
}

TEST(ReadTsconfigJson, AllowJsAndAllowImportingTsExtensions) {
  EXPECT_EQ(read_tsconfig_json(R"({"compilerOptions": {"allowJs": true}})")->allow_js, true);
  EXPECT_EQ(read_tsconfig_json(R"({"compilerOptions": {"allowJs": false}})")->allow_js, false);
  EXPECT_EQ(read_tsconfig_json(R"({"compilerOptions": {"allowJs": "true"}})")->allow_js,
            std::nullopt);
  EXPECT_EQ(read_tsconfig_json(R"({"compilerOptions": {}})")->allow_js, std::nullopt);
  const char* both = R"({"compilerOptions": {"allowImportingTsExtensions": true, "allowJs": 1}})";
  EXPECT_EQ(read_tsconfig_json(both)->allow_ts_extensions, true);
  EXPECT_EQ(read_tsconfig_json(both)->allow_js, std::nullopt);
  EXPECT_EQ(read_tsconfig_json(R"({"compilerOptions": {"allowImportingTsExtensions": "yes"}})")
                ->allow_ts_extensions,
            std::nullopt);
}

}  // namespace
}  // namespace quarn
