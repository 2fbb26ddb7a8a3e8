/*
 * Checks the package lookups of the component table: names match exactly, unlisted names give
 * nothing, and merged lists keep first-seen order with each package once.
 */
#include "commands/add/component_table.h"

#include <gtest/gtest.h>

namespace quarn::add {
namespace {

using List = std::vector<std::string>;

TEST(ComponentTable, PackagesMatchNamesExactly) {
  EXPECT_EQ(packages_for("button"), List{"@radix-ui/react-slot"});
  EXPECT_EQ(packages_for("tabs"), List{"@radix-ui/react-tabs"});
  EXPECT_EQ(packages_for("theme-provider"), List{"next-themes"});
  EXPECT_EQ(packages_for("theme-toggle"), (List{"next-themes", "lucide-react"}));
  // A change of case or a trailing space is enough to miss the row.
  EXPECT_EQ(packages_for("Button"), List{});
  EXPECT_EQ(packages_for("button "), List{});
  EXPECT_EQ(packages_for("card"), List{});
  EXPECT_EQ(packages_for("form"), List{});
}

TEST(ComponentTable, PackagesOfSeveralComponentsKeepOrderWithoutRepeats) {
  EXPECT_EQ(packages_for_all({"form", "button", "input"}), List{"@radix-ui/react-slot"});
  // next-themes is needed by both theme components but appears once, where theme-provider first
  // brought it.
  EXPECT_EQ(packages_for_all({"theme-provider", "theme-toggle", "tabs", "button"}),
            (List{"next-themes", "lucide-react", "@radix-ui/react-tabs", "@radix-ui/react-slot"}));
  EXPECT_EQ(packages_for_all({"card", "form"}), List{});
  EXPECT_EQ(packages_for_all({}), List{});
}

}  // namespace
}  // namespace quarn::add
