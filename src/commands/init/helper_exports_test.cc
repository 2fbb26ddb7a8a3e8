#include "commands/init/helper_exports.h"

#include <string>

#include <gtest/gtest.h>

#include "assets/asset.h"

namespace quarn::init {
namespace {

TEST(ExportsCn, NamedFunctionsBindingsAndExportLists) {
  struct Case {
    const char* source;
    bool exported;
  };
  const Case cases[] = {
      {"export function cn(...inputs: ClassValue[]) {}", true},
      {"export async function cn() {}", true},
      {"export const cn = (...c: string[]) => c.join(' ')", true},
      {"export let cn: (...c: string[]) => string", true},
      {"export var cn = merge", true},
      {"function cn() {}\nexport { cn }", true},
      {"export {cn}", true},
      {"export { twJoin, cn, other }", true},
      {"export {\n  a,\n  cn,\n}", true},
      {"export { merge as cn }", true},
      {"import { x } from 'y'\n\nexport  function   cn() {}", true},
      // Something else named, or cn not exported under that name.
      {"function cn() {}", false},
      {"export function cnx() {}", false},
      {"export const cnMerge = 1", false},
      {"export { cn as classNames }", false},
      {"export { cnx, xcn }", false},
      {"export default function cn() {}", false},
      {"export function formatDate(d: Date) { return d.toISOString() }", false},
      {"exports.cn = cn", false},
      {"reexport function cn() {}", false},
      {"export { cn", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(exports_cn(c.source), c.exported) << c.source;
}

TEST(ExportsCn, QuarnsOwnHelperExportsIt) {
  std::optional<std::string_view> helper = Asset::get("base/utils.ts");
  ASSERT_TRUE(helper);
  EXPECT_TRUE(exports_cn(*helper));
}

}  // namespace
}  // namespace quarn::init
