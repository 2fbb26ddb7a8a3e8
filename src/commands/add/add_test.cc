/*
 * Table-driven test of target_path. It checks separator joining and the case where an empty
 * directory gives the bare name. It also shows that a name starting with '/' replaces the
 * directory, and that a name with a slash or an empty name is joined as it stands.
 */
#include "commands/add/add.h"

#include <gtest/gtest.h>

namespace quarn::add {
namespace {

TEST(TargetPath, JoinsWithASeparatorOnlyWhenNeeded) {
  struct Case {
    const char* directory;
    const char* component;
    const char* expected;
  };
  // For example, "components/quarn" plus "" gives "components/quarn/.tsx". Nothing here refuses
  // names; that is check_component_name's job.
  const Case cases[] = {
      {"components/quarn", "button", "components/quarn/button.tsx"},
      {"components/quarn/", "button", "components/quarn/button.tsx"},
      {"", "button", "button.tsx"},
      {"/abs/dir", "card", "/abs/dir/card.tsx"},
      {"components/quarn", "forms/input", "components/quarn/forms/input.tsx"},
      {"components/quarn", "/tmp/x", "/tmp/x.tsx"},
      {"components/quarn", "", "components/quarn/.tsx"},
      {"c", "Button", "c/Button.tsx"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(target_path(c.directory, c.component), c.expected)
        << c.directory << " + " << c.component;
  }
}

}  // namespace
}  // namespace quarn::add
