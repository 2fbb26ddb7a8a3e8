/*
 * Tests exports_cn over two tables: declarations and export lists, then code hidden in comments,
 * strings, templates or regular expressions, together with re-exports from other modules. It
 * finally confirms that quarn's own TypeScript helper is recognised.
 */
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
  // "export default function cn" is false because the token after `export` is "default".
  // "exports.cn" and "reexport" are false because the token must be the name "export" itself. An
  // unclosed "export { cn" is false because a list left open exports nothing.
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

TEST(ExportsCn, ReadsCodeNotCommentsOrStrings) {
  struct Case {
    const char* source;
    bool exported;
  };
  // `export * from` counts because it may pass cn on. `export * as classes`, `cn as default`
  // (whose last name is "default") and `export type { cn }` (where "type" follows `export`) do not
  // count. A quoted "cn" in a list does count as the exported name, and "module.export" is false
  // because a preceding "." marks a property.
  const Case cases[] = {
      // Out of use: in a comment, a string or a template, an export is only text.
      {"// export function cn() {}\nexport function other() {}", false},
      {"/* export function cn() {} */", false},
      {"/**\n * Usage: export { cn } from './utils'\n */\nexport const x = 1", false},
      {"const help = 'export function cn() {}'", false},
      {"const help = \"export { cn }\"", false},
      {"const help = `export const cn = ${x}`", false},
      {"const tag = /export function cn/", false},
      // Comment markers inside strings do not hide the code after them.
      {"const url = 'http://example.com' // export function cn\nexport function cn() {}", true},
      {"const s = '/*'\nexport function cn() {}\nconst t = '*/'", true},
      {"const t = `${'`'}`\nexport const cn = 1", true},
      {"export /* the helper */ function cn() {}", true},
      {"\xEF\xBB\xBF"
       "export function cn() {}",
       true},
      // Passed on from another module: counted, as it may well hold cn.
      {"export * from \"./cn\"", true},
      {"export * from './class-names'\nexport * from './dates'", true},
      {"export { default as cn } from \"./cn\"", true},
      {"export { cn } from \"./cn\"", true},
      {"export * as cn from \"./cn\"", true},
      {"export * as classes from \"./cn\"", false},
      {"export { cn as default } from \"./cn\"", false},
      {"export type { cn } from \"./cn\"", false},
      {"export { x as \"cn\" }", true},
      {"export function* cn() {}", true},
      {"module.export function cn() {}", false},
  };
  for (const Case& c : cases) EXPECT_EQ(exports_cn(c.source), c.exported) << c.source;
}

// Guards the embedded helper against a change that exports_cn would no longer recognise.
TEST(ExportsCn, QuarnsOwnHelperExportsIt) {
  std::optional<std::string_view> helper = Asset::get("base/utils.ts");
  ASSERT_TRUE(helper);
  EXPECT_TRUE(exports_cn(*helper));
}

}  // namespace
}  // namespace quarn::init
