/*
 * Checks helper_template_key and unimportable_helper_notice together over a table of paths. It
 * then checks that the embedded JavaScript helper equals the TypeScript one once the type
 * fragments are cut out and the JSDoc lines are dropped.
 */
#include "commands/helper_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "assets/asset.h"

namespace quarn {
namespace {

TEST(HelperFile, TemplateAndNoticeByExtension) {
  struct Case {
    const char* style_dir;
    const char* key;
    bool notice;
  };
  // Only the extension of the last file name decides, compared exactly. The dot in "lib.js/utils"
  // sits in a folder, "lib/.js" is a name with no extension, ".JS" differs in case, and a trailing
  // slash leaves an empty name, so each gets the TypeScript template and the notice. A backslash
  // counts as a separator.
  const Case cases[] = {
      {"lib/utils.ts", "base/utils.ts", false},
      {"src/utils/cn.tsx", "base/utils.ts", false},
      {"lib/utils.js", "base/utils.js", false},
      {"lib/utils.jsx", "base/utils.js", false},
      {"lib/utils.mjs", "base/utils.js", false},
      {"utils.js", "base/utils.js", false},
      {"lib\\utils.js", "base/utils.js", false},
      // No script extension: the TypeScript helper, written where it says, and the notice.
      {"src/lib", "base/utils.ts", true},
      {"lib/utils", "base/utils.ts", true},
      {"lib.js/utils", "base/utils.ts", true},
      {"lib/.js", "base/utils.ts", true},
      {"lib/utils.mts", "base/utils.ts", true},
      {"lib/utils.cjs", "base/utils.ts", true},
      {"lib/utils.JS", "base/utils.ts", true},
      {"lib/utils.ts/", "base/utils.ts", true},
      {"", "base/utils.ts", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(helper_template_key(c.style_dir), c.key) << c.style_dir;
    const std::optional<std::string> notice = unimportable_helper_notice(c.style_dir);
    EXPECT_EQ(notice.has_value(), c.notice) << c.style_dir;
  }
  // The exact wording is checked once; the table above checks only whether a notice appears.
  EXPECT_EQ(unimportable_helper_notice("src/lib"),
            "⚠ src/lib: components cannot import a file without a script extension (.ts, .tsx, "
            ".js, .jsx, .mjs).");
}

// The JavaScript helper is the TypeScript one without its types: the same imports and the same
// function, so that components behave alike whichever the project has.
TEST(HelperFile, JavaScriptHelperIsTheTypeScriptOneWithoutTypes) {
  const std::optional<std::string_view> typescript = Asset::get("base/utils.ts");
  const std::optional<std::string_view> javascript = Asset::get("base/utils.js");
  ASSERT_TRUE(typescript);
  ASSERT_TRUE(javascript);
  // Cuts the first occurrence of each type fragment; the ASSERT fails when the template no longer
  // holds one, so a changed TypeScript helper shows up here by name.
  std::string stripped(*typescript);
  for (std::string_view types : {", type ClassValue", ": ClassValue[]"}) {
    const std::size_t at = stripped.find(types);
    ASSERT_NE(at, std::string::npos) << types;
    stripped.erase(at, types.size());
  }
  std::string javascript_code;
  // Splits at each newline and keeps the newline with its line, so the rebuilt text matches byte
  // for byte.
  for (std::size_t line = 0; line < javascript->size();) {
    const std::size_t end = javascript->find('\n', line) + 1;
    const std::string_view text = javascript->substr(line, end - line);
    if (!text.starts_with("/**")) javascript_code += text;  // the JSDoc type is a comment
    line = end;
  }
  EXPECT_EQ(javascript_code, stripped);
  // Checks that no ": " is left anywhere in the JavaScript, so type annotations cannot hide in
  // lines the comparison above skipped.
  EXPECT_EQ(javascript->find(": "), std::string_view::npos) << "type syntax in plain JavaScript";
}

}  // namespace
}  // namespace quarn
