/*
 * Table tests for both functions. The first checks which import and export forms yield a
 * specifier, in source order and with repeats. The second checks which bare specifiers map to an
 * npm package name, while paths, schemes, Node built-ins and project aliases map to nothing.
 */
#include "commands/add/module_specifiers.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quarn::add {
namespace {

using Names = std::vector<std::string>;

// The negative cases each stop on a token a clause cannot hold. `export const` opens no clause.
// `export type Props =` meets "=" with no require after it. `export { a }` runs on to `const x =`.
// `loader.import` is skipped for its leading dot.
TEST(ModuleSpecifiers, EveryStaticFormOnceAsWritten) {
  struct Case {
    const char* source;
    Names specifiers;
  };
  // "import from from" works because a clause ends only at a "from" followed by a string, so the
  // first "from" is read as a binding name.
  const Case cases[] = {
      {"import React from \"react\";", {"react"}},
      {"import * as Tabs from '@radix-ui/react-tabs'", {"@radix-ui/react-tabs"}},
      {"import { a, b as c } from \"x\"\nimport d, { e } from \"y\"", {"x", "y"}},
      {"import {\n  type A,\n  B,\n} from \"multi-line\"", {"multi-line"}},
      {"import \"./side-effect.css\"", {"./side-effect.css"}},
      {"import type { ColumnDef } from \"@tanstack/react-table\"", {"@tanstack/react-table"}},
      {"import type Default from \"t\"", {"t"}},
      {"import { \"a-b\" as ab } from \"arbitrary\"", {"arbitrary"}},
      {"import from from \"odd\"; import { from } from \"odder\"", {"odd", "odder"}},
      {"import fs = require(\"fs-extra\")", {"fs-extra"}},
      {"export * from \"./all\"", {"./all"}},
      {"export * as ns from \"ns-pkg\"", {"ns-pkg"}},
      {"export { a, default as b } from 'list'", {"list"}},
      {"export type { T } from \"types-only\"", {"types-only"}},
      {"const Chart = dynamic(() => import(\"recharts\"))", {"recharts"}},
      {"await import('date-fns', { with: { type: 'js' } })", {"date-fns"}},
      {"\"use client\"\nimport x from \"y\"", {"y"}},
      {"import a from \"same\"\nimport b from \"same\"", {"same", "same"}},
      // Not a module named: computed imports, import.meta, declarations, properties.
      {"import(name)", {}},
      {"import(`tpl`)", {}},
      {"import(\"./\" + name)", {}},
      {"const url = import.meta.url", {}},
      {"export const from = \"x\"", {}},
      {"export function from(s: string) { return s }", {}},
      {"export default function Page() { return null }", {}},
      {"export { a }\nconst x = \"y\"", {}},
      {"export type Props = { from: \"string\" }", {}},
      {"loader.import(\"not-a-module\")", {}},
      {"const r = require(\"cjs\")", {}},
      // Comments, strings and templates name nothing; the code after them does.
      {"// import x from \"commented\"\nimport y from \"real\"", {"real"}},
      {"/* import \"block\" */ import \"after-block\"", {"after-block"}},
      {"const s = 'import x from \"in-string\"'", {}},
      {"const t = `import x from \"in-template\"`", {}},
      {"const t = `${await import(\"in-substitution\")}`", {"in-substitution"}},
      {"<p>Don't import it from \"text\"</p>\nimport z from \"next-line\"", {"next-line"}},
  };
  // The JSX case expects only "next-line", so the words and apostrophe inside the element must not
  // be read as code or as the start of a string.
  for (const Case& c : cases) EXPECT_EQ(module_specifiers(c.source), c.specifiers) << c.source;
}

TEST(PackageOfSpecifier, BareNamesGiveTheirPackage) {
  struct Case {
    const char* specifier;
    std::optional<std::string> package;
  };
  // A specifier is matched against Node's built-ins as a whole. "events/extra" and "punycode/" are
  // not on the list, so their first segment passes as a package name. "test" is not a bare
  // built-in either.
  const Case cases[] = {
      {"react", "react"},
      {"react/jsx-runtime", "react"},
      {"lodash/fp", "lodash"},
      {"lodash.debounce", "lodash.debounce"},
      {"@tanstack/react-table", "@tanstack/react-table"},
      {"@scope/pkg/sub/path.js", "@scope/pkg"},
      {"JSONStream", "JSONStream"},
      {"date-fns/locale/de", "date-fns"},
      // Paths, schemes, subpath imports.
      {"./button", std::nullopt},
      {"../lib/utils", std::nullopt},
      {".", std::nullopt},
      {"/abs/file", std::nullopt},
      {"node:fs", std::nullopt},
      {"node:test", std::nullopt},
      {"https://esm.sh/react", std::nullopt},
      {"bun:test", std::nullopt},
      {"#internal/thing", std::nullopt},
      // What Node has built in; a slash after a name that has no such subpath is a package.
      {"fs", std::nullopt},
      {"fs/promises", std::nullopt},
      {"path", std::nullopt},
      {"buffer", std::nullopt},
      {"punycode/", "punycode"},
      {"events/extra", "events"},
      {"test", "test"},
      // Names no package can have: the aliases projects use.
      {"@/lib/utils", std::nullopt},
      {"@", std::nullopt},
      {"@scope", std::nullopt},
      {"@scope/", std::nullopt},
      {"~/components/x", std::nullopt},
      {"$lib/utils", std::nullopt},
      {"_private", std::nullopt},
      {".hidden/x", std::nullopt},
      {"", std::nullopt},
      {"a b", std::nullopt},
      {"evil;rm -rf ~", std::nullopt},
      {"\x1b[31mred", std::nullopt},
  };
  // Names are refused part by part. "node:fs" and "a b" hold characters outside the name set,
  // "@scope/" has an empty second part, "@/lib/utils" has an empty scope, and "_private" and
  // ".hidden" start with "_" or ".".
  for (const Case& c : cases)
    EXPECT_EQ(package_of_specifier(c.specifier), c.package) << c.specifier;
}

}  // namespace
}  // namespace quarn::add
