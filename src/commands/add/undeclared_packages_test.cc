/*
 * Tests undeclared_packages against one fixed source under different path mappings, listed names
 * and installed names. It then checks that every built-in ui template, in a project that lists
 * what create-next-app gives, needs nothing beyond what packages_for installs for it. Each table
 * row's label goes into the failure message, so a failing expectation names its case.
 */
#include "commands/add/undeclared_packages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "assets/asset.h"
#include "commands/add/component_table.h"

namespace quarn::add {
namespace {

using Names = std::vector<std::string>;

// Roots the mappings at "/project", so a case gives only its patterns.
ImportPaths paths_of(std::vector<PathMapping> mappings) {
  return {"/project", std::move(mappings)};
}

TEST(UndeclaredPackages, WhatIsLeftAfterAliasesListedAndInstalled) {
  // The first case shows what counts: "date-fns/format" is reported as "date-fns", and the `export
  // ... from` line counts like an import. "@/lib/utils", "./button", "~/helpers",
  // "node:fs/promises", "path" and the commented-out import are never reported, whatever is
  // listed.
  const char* source = R"(
    "use client"
    import * as React from "react"
    import { flexRender, type ColumnDef } from "@tanstack/react-table"
    import { format } from "date-fns/format"
    import { cn } from "@/lib/utils"
    import { Button } from "./button"
    import { helpers } from "~/helpers"
    import { db } from "server-only-alias"
    import { readFile } from "node:fs/promises"
    import path from "path"
    export { Slot } from "@radix-ui/react-slot"
    // import "commented-out"
  )";
  struct Case {
    const char* what;
    std::optional<ImportPaths> paths;
    Names listed;
    Names installed;
    Names missing;
  };
  // Each expected list is sorted by name, as the function returns it. "unused" shows that listing
  // a package the source never imports changes nothing. For example, "server-*" maps
  // "server-only-alias", so once react, date-fns and the slot package are listed, only
  // "@tanstack/react-table" is left.
  const Case cases[] = {
      {"nothing listed",
       std::nullopt,
       {},
       {},
       {"@radix-ui/react-slot", "@tanstack/react-table", "date-fns", "react", "server-only-alias"}},
      {"some listed",
       std::nullopt,
       {"react", "date-fns", "unused"},
       {},
       {"@radix-ui/react-slot", "@tanstack/react-table", "server-only-alias"}},
      {"installed by quarn",
       std::nullopt,
       {"react", "date-fns"},
       {"@radix-ui/react-slot"},
       {"@tanstack/react-table", "server-only-alias"}},
      {"a pattern with a star",
       paths_of({{"server-*", {"./lib/server/*"}}}),
       {"react", "date-fns", "@radix-ui/react-slot"},
       {},
       {"@tanstack/react-table"}},
      {"an exact pattern",
       paths_of({{"server-only-alias", {"./lib/db.ts"}}}),
       {"react", "date-fns", "@radix-ui/react-slot"},
       {},
       {"@tanstack/react-table"}},
      {"a pattern for a scope",
       paths_of({{"@tanstack/*", {"./vendor/*"}}}),
       {"react", "date-fns", "@radix-ui/react-slot"},
       {},
       {"server-only-alias"}},
      // "*" alone falls through to node_modules where its targets hold nothing.
      {"a catch-all pattern",
       paths_of({{"*", {"./src/*"}}}),
       {"react", "date-fns", "@radix-ui/react-slot"},
       {},
       {"@tanstack/react-table", "server-only-alias"}},
      {"a pattern that does not match",
       paths_of({{"@/*", {"./src/*"}}, {"server", {"./s"}}}),
       {"react", "date-fns", "@radix-ui/react-slot"},
       {},
       {"@tanstack/react-table", "server-only-alias"}},
      {"all listed",
       std::nullopt,
       {"react", "date-fns", "@radix-ui/react-slot", "@tanstack/react-table", "server-only-alias"},
       {},
       {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(undeclared_packages(source, c.paths, c.listed, c.installed), c.missing) << c.what;
  }
}

// A project created by create-next-app lists react and next: the built-in components, with
// what quarn installs for each, leave nothing to name.
TEST(UndeclaredPackages, BuiltInComponentsNeedNothingBeyondTheTable) {
  const Names listed = {"react", "react-dom", "next", "clsx", "tailwind-merge"};
  // Walks the template folder on disk but reads each component from the embedded Asset store by
  // its stem, so a template missing from the store fails the ASSERT under its name.
  for (const auto& entry : std::filesystem::directory_iterator(QUARN_TEMPLATE_DIR "/ui")) {
    const std::string name = entry.path().stem().string();
    std::optional<std::string_view> source = Asset::get("ui/" + name + ".tsx");
    ASSERT_TRUE(source) << name;
    // Passes the component table's packages as `installed`, so a template import missing from that
    // table shows up here.
    EXPECT_EQ(undeclared_packages(*source, std::nullopt, listed, packages_for(name)), Names{})
        << name;
  }
}

}  // namespace
}  // namespace quarn::add
