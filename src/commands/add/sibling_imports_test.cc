/*
 * Checks sibling_imports against the built-in ui assets and against files written to a temporary
 * directory. found turns each result into its specifier with a mark for its kind, so a whole
 * result compares as one vector, and it also checks that each missing or present entry's name is
 * its specifier without "./". One test follows the built-in form and every built-in component; the
 * other sorts a source full of kinds of import against a folder that holds some of them.
 */
#include "commands/add/sibling_imports.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "assets/asset.h"
#include "utils/fs.h"
#include "utils/temporary_directory_testing.h"

namespace quarn::add {
namespace {

using Kind = SiblingImport::Kind;

// "./x" (missing), "+./x" (present), "!./x" (out of reach): what sibling_imports found, in order.
std::vector<std::string> found(std::string_view source, const std::string& folder,
                               std::string_view helper = "@/lib/utils") {
  std::vector<std::string> shown;
  for (const SiblingImport& imported : sibling_imports(source, folder, helper)) {
    // Missing entries get no mark, present ones "+", and out-of-reach ones "!".
    const char* mark = imported.kind == Kind::kPresent ? "+" : "";
    if (imported.kind == Kind::kOutOfReach) mark = "!";
    shown.push_back(mark + imported.specifier);
    if (imported.kind != Kind::kOutOfReach) {
      EXPECT_EQ("./" + imported.name, imported.specifier);
    }
  }
  return shown;
}

TEST(SiblingImports, TheBuiltInFormBringsButtonAndInput) {
  testing_support::TemporaryDirectory dir;
  const std::optional<std::string_view> form = Asset::get("ui/form.tsx");
  ASSERT_TRUE(form.has_value());
  // In an empty directory both siblings of the form are missing; writing button.tsx turns only
  // that one present.
  EXPECT_EQ(found(*form, dir.path()), (std::vector<std::string>{"./button", "./input"}));
  ASSERT_TRUE(write_file_atomically(dir.path() + "/button.tsx", "export const Button = 1;\n"));
  EXPECT_EQ(found(*form, dir.path()), (std::vector<std::string>{"+./button", "./input"}));
  // Every built-in component imports only built-in ones: each can be added offline, whole.
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(QUARN_TEMPLATE_DIR) / "ui")) {
    const std::string key = "ui/" + entry.path().filename().string();
    const std::optional<std::string_view> source = Asset::get(key);
    ASSERT_TRUE(source.has_value()) << key;
    // The folder "empty" is never created, so no sibling file can exist and each import must be
    // missing and have a built-in asset of its own; the helper "" matches no relative specifier.
    for (const SiblingImport& imported : sibling_imports(*source, dir.path() + "/empty", "")) {
      EXPECT_EQ(imported.kind, Kind::kMissing) << key << ": " << imported.specifier;
      EXPECT_TRUE(Asset::get("ui/" + imported.name + ".tsx").has_value())
          << key << ": " << imported.specifier;
    }
  }
}

TEST(SiblingImports, WhatTheFolderHasAndWhatNoComponentCanBe) {
  testing_support::TemporaryDirectory dir;
  const std::string ui = dir.path() + "/ui";
  // avatar.tsx makes ./avatar present; chart.ts, grid/index.tsx, table.css, lib/format.ts and
  // shared/icons.tsx let their imports reach a file some other way, so those drop out.
  for (const char* file : {"ui/avatar.tsx", "ui/chart.ts", "ui/grid/index.tsx", "ui/table.css",
                           "lib/format.ts", "ui/shared/icons.tsx"}) {
    ASSERT_TRUE(create_directories(parent_directory(dir.path() + "/" + file)));
    ASSERT_TRUE(write_file_atomically(dir.path() + "/" + file, "export {};\n"));
  }
  // The source mixes static, type-only, re-export and dynamic imports with one inside a comment
  // and one inside a string, which must not be found; "./ghost" appears twice, and "../lib/utils"
  // is the helper.
  const char* source = R"(
    "use client"
    import { Avatar } from "./avatar"
    import { Chart } from "./chart"
    import { Grid } from "./grid"
    import "./table.css"
    import { format } from "../lib/format"
    import { Icon } from "./shared/icons"
    import { cn } from "../lib/utils"
    import * as React from "react"
    import { Ghost } from "./ghost"
    export { Ghost as Spectre } from "./ghost"
    import type { Row } from "./row"
    const Lazy = React.lazy(() => import("./lazy"))
    // import { Commented } from "./commented"
    const text = "import { InAString } from './in-a-string'"
    import { Up } from "../up"
    import { Deeper } from "./sub/deeper"
    import { Colon } from "./a:b"
    import { Here } from "."
    import { Empty } from "./"
  )";
  // The expected vector follows source order, with "./a:b" out of reach because its name is
  // refused, and "." and "./" out of reach as no "./name".
  const std::vector<std::string> expected = {
      "+./avatar", "./ghost", "./row", "./lazy", "!../up", "!./sub/deeper", "!./a:b", "!.", "!./",
  };
  // The helper, imported by a path of its own, is init's to write.
  EXPECT_EQ(found(source, ui, "../lib/utils"), expected);
  // A folder written with a slash at its end, or none at all (the working directory).
  EXPECT_EQ(found(source, ui + "/", "../lib/utils"), expected);
  // With folder "" paths are checked from the working directory, where the expectation takes
  // "./avatar" to have no file, so both imports come back missing.
  EXPECT_EQ(found("import { A } from './avatar'\nimport { B } from './b'\n", ""),
            (std::vector<std::string>{"./avatar", "./b"}));
}

}  // namespace
}  // namespace quarn::add
