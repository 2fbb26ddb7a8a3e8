#include "commands/add/component_table.h"

#include <gtest/gtest.h>

#include <map>

namespace quarn::add {
namespace {

using List = std::vector<std::string>;

TEST(ComponentTable, PackagesMatchNamesExactly) {
  EXPECT_EQ(packages_for("button"), List{"@radix-ui/react-slot"});
  EXPECT_EQ(packages_for("tabs"), List{"@radix-ui/react-tabs"});
  EXPECT_EQ(packages_for("theme-provider"), List{"next-themes"});
  EXPECT_EQ(packages_for("theme-toggle"), (List{"next-themes", "lucide-react"}));
  EXPECT_EQ(packages_for("Button"), List{});
  EXPECT_EQ(packages_for("button "), List{});
  EXPECT_EQ(packages_for("card"), List{});
  EXPECT_EQ(packages_for("form"), List{});
}

TEST(ComponentTable, FormBringsButtonAndInput) {
  EXPECT_EQ(imports_of("form"), (List{"button", "input"}));
  EXPECT_EQ(with_imports("form"), (List{"form", "button", "input"}));
  EXPECT_EQ(with_imports("Form"), List{"Form"});
  EXPECT_EQ(with_imports("button"), List{"button"});
  EXPECT_EQ(with_imports(""), List{""});
}

// A made-up library with nesting, a shared import and cycles.
ImportLookup fake_imports() {
  static const std::map<std::string, List, std::less<>> table = {
      {"page", {"form", "card", "self"}},
      {"form", {"button", "input"}},
      {"input", {"label"}},
      {"card", {"button"}},
      {"self", {"self"}},
      {"a", {"b"}},
      {"b", {"a"}},
  };
  return [](std::string_view component) {
    auto row = table.find(component);
    return row == table.end() ? List{} : row->second;
  };
}

TEST(ComponentTable, ImportsComeDepthFirstEachOnce) {
  struct Case {
    const char* component;
    List order;
  };
  const Case cases[] = {
      {"page", {"page", "form", "button", "input", "label", "card", "self"}},
      {"form", {"form", "button", "input", "label"}},
      {"self", {"self"}},
      {"a", {"a", "b"}},
      {"b", {"b", "a"}},
      {"label", {"label"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(with_imports(c.component, fake_imports()), c.order) << c.component;
  }
}

TEST(ComponentTable, PackagesOfSeveralComponentsKeepOrderWithoutRepeats) {
  EXPECT_EQ(packages_for_all({"form", "button", "input"}), List{"@radix-ui/react-slot"});
  EXPECT_EQ(packages_for_all({"theme-provider", "theme-toggle", "tabs", "button"}),
            (List{"next-themes", "lucide-react", "@radix-ui/react-tabs", "@radix-ui/react-slot"}));
  EXPECT_EQ(packages_for_all({"card", "form"}), List{});
  EXPECT_EQ(packages_for_all({}), List{});
}

}  // namespace
}  // namespace quarn::add
