/*
 * Pins the exact report text for no cause, one cause, several causes, and causes that span lines.
 */
#include "main/error_report.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

TEST(ErrorReport, WithoutCausesIsOneLine) {
  EXPECT_EQ(format_error_report(Error("Component 'x' not found in registry or local cache.")),
            "Error: Component 'x' not found in registry or local cache.\n");
}

TEST(ErrorReport, OneCauseIsIndentedByFourSpaces) {
  Error error =
      Error("No such file or directory (os error 2)").context("Failed to run npm install");
  EXPECT_EQ(format_error_report(error),
            "Error: Failed to run npm install\n\nCaused by:\n"
            "    No such file or directory (os error 2)\n");
}

TEST(ErrorReport, SeveralCausesAreNumberedInAFieldOfFive) {
  // Each context call puts a new message on top, so the causes run from the nearest one down to
  // the root: here middle is 0 and root is 1.
  Error error = Error("root").context("middle").context("top");
  EXPECT_EQ(format_error_report(error), "Error: top\n\nCaused by:\n    0: middle\n    1: root\n");
}

TEST(ErrorReport, MultiLineCausesContinueUnderTheirFirstLine) {
  EXPECT_EQ(format_error_report(Error("two\nlines").context("top")),
            "Error: top\n\nCaused by:\n    two\n    lines\n");
  // Under a numbered cause a second line is indented by seven spaces; under a lone cause it is
  // indented by four.
  EXPECT_EQ(format_error_report(Error("c\nd").context("b").context("a")),
            "Error: a\n\nCaused by:\n    0: b\n    1: c\n       d\n");
}

}  // namespace
}  // namespace quarn
