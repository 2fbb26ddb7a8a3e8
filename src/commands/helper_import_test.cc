/*
 * Tests with_helper_import on hand-written lines that cover quoting, spacing, escaping and near
 * misses. It then runs it over every ui template to show that only the helper's specifier ever
 * changes.
 */
#include "commands/helper_import.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "assets/asset.h"

namespace quarn {
namespace {

TEST(WithHelperImport, RewritesOnlyTheHelpersSpecifier) {
  struct Case {
    const char* source;
    const char* specifier;
    const char* expected;
  };
  // The rows show that a match needs the tokens `import { cn } from` with any blanks between them,
  // the same quote on both sides and the whole specifier. "cx", "cn, x", "utils2", mixed quotes, a
  // cut-off specifier, an import that does not start its line and a specifier equal to the
  // helper's are all left as they are.
  const Case cases[] = {
      {"import { cn } from \"@/lib/utils\";\n", "@/utils/cn",
       "import { cn } from \"@/utils/cn\";\n"},
      {"import { cn } from '@/lib/utils';\n", "../utils/cn", "import { cn } from '../utils/cn';\n"},
      // The semicolon and the line end are the source's own.
      {"\"use client\"\r\nimport { cn } from \"@/lib/utils\"\r\nexport {}", "./cn",
       "\"use client\"\r\nimport { cn } from \"./cn\"\r\nexport {}"},
      {"import {cn} from\"@/lib/utils\"", "./cn", "import {cn} from\"./cn\""},
      {"  import  {  cn  }  from  \"@/lib/utils\"", "./cn", "  import  {  cn  }  from  \"./cn\""},
      // Quotes and backslashes in the new specifier are escaped for the quotes around it.
      {"import { cn } from '@/lib/utils'", "../it's", "import { cn } from '../it\\'s'"},
      {"import { cn } from \"@/lib/utils\"", "./a\"b\\c", "import { cn } from \"./a\\\"b\\\\c\""},
      // Anything else stays as it is.
      {"import { cn } from \"@/lib/utils\"", "@/lib/utils", "import { cn } from \"@/lib/utils\""},
      {"import { cx } from \"@/lib/utils\"", "./cn", "import { cx } from \"@/lib/utils\""},
      {"import { cn, x } from \"@/lib/utils\"", "./cn", "import { cn, x } from \"@/lib/utils\""},
      {"import { cn } from \"@/lib/utils2\"", "./cn", "import { cn } from \"@/lib/utils2\""},
      {"import { cn } from \"@/lib/utils'", "./cn", "import { cn } from \"@/lib/utils'"},
      {"const s = 'import { cn } from \"@/lib/utils\"'", "./cn",
       "const s = 'import { cn } from \"@/lib/utils\"'"},
      {"import { cn } from \"@/lib/util", "./cn", "import { cn } from \"@/lib/util"},
      {"import { cn } from", "./cn", "import { cn } from"},
      {"", "./cn", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(with_helper_import(c.source, c.specifier), c.expected) << c.source;
  }
}

TEST(WithHelperImport, ChangesEachTemplateInItsImportAlone) {
  int importing = 0;
  // Builds the keys from file names on disk, so every template file must also be in the embedded
  // store.
  for (const auto& entry : std::filesystem::directory_iterator(QUARN_TEMPLATE_DIR "/ui")) {
    const std::string key = "ui/" + entry.path().filename().string();
    std::optional<std::string_view> source = Asset::get(key);
    ASSERT_TRUE(source) << key;
    const std::string rewritten = with_helper_import(std::string(*source), "../x/y");
    // The expected text replaces only the first occurrence of the specifier, so a template that
    // named it twice would fail here.
    const std::size_t at = source->find(kHelperSpecifier);
    if (at == std::string_view::npos) {
      EXPECT_EQ(rewritten, *source) << key;
      continue;
    }
    ++importing;
    EXPECT_EQ(rewritten, std::string(source->substr(0, at)) + "../x/y" +
                             std::string(source->substr(at + kHelperSpecifier.size())))
        << key;
  }
  // At least one template must import the helper, or the loop would have compared only unchanged
  // copies.
  EXPECT_GT(importing, 0);
}

}  // namespace
}  // namespace quarn
