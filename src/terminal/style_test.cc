/*
 * Tests render with colour forced on or off, checking the exact escape output for each colour and
 * emphasis, plain output when colour is off, and how resets embedded in a piece's text are
 * handled. Tests decide_color against a table of environments; each environment is a map read
 * through a lambda, so no real environment variable is touched.
 */
#include "terminal/style.h"

#include <map>
#include <string>

#include <gtest/gtest.h>

namespace quarn {
namespace {

TEST(Render, WritesTheExactEscapeSequences) {
  struct Case {
    StyledPiece piece;
    std::string expected;
  };
  // The bold red case shows that emphasis comes before colour, joined by a semicolon into one
  // sequence. A piece with neither colour nor emphasis gets no escape sequence even when colour is
  // on.
  const Case cases[] = {
      {colored("✔ Created", Color::kGreen), "\x1b[32m✔ Created\x1b[0m"},
      {colored("✖ Error:", Color::kRed), "\x1b[31m✖ Error:\x1b[0m"},
      {colored("⚠ x", Color::kYellow), "\x1b[33m⚠ x\x1b[0m"},
      {colored("✨ x", Color::kBrightGreen), "\x1b[92m✨ x\x1b[0m"},
      {colored("📦 x", Color::kBrightBlue), "\x1b[94m📦 x\x1b[0m"},
      {colored("🚀 x", Color::kBrightCyan), "\x1b[96m🚀 x\x1b[0m"},
      {bold("button"), "\x1b[1mbutton\x1b[0m"},
      {dimmed("to a/b.tsx"), "\x1b[2mto a/b.tsx\x1b[0m"},
      {StyledPiece{"both", Color::kRed, Emphasis::kBold}, "\x1b[1;31mboth\x1b[0m"},
      {StyledPiece{"plain"}, "plain"},
  };
  for (const Case& c : cases) EXPECT_EQ(render(c.piece, true), c.expected) << c.piece.text;
}

TEST(Render, WithoutColourWritesTheTextAlone) {
  EXPECT_EQ(render(colored("✔ Created", Color::kGreen), false), "✔ Created");
  // With colour off, a reset already inside the text passes through untouched and nothing is
  // reopened after it.
  EXPECT_EQ(render(bold("a\x1b[0mb"), false), "a\x1b[0mb");
}

TEST(Render, ReopensThePieceAfterEveryResetInsideIt) {
  EXPECT_EQ(render(bold("a\x1b[0mb\x1b[0mc"), true),
            "\x1b[1ma\x1b[0m\x1b[1mb\x1b[0m\x1b[1mc\x1b[0m");
  // A reset at the very end of the text still gets the opening sequence after it, which leaves an
  // empty styled run before the closing reset.
  EXPECT_EQ(render(dimmed("to x\x1b[0m"), true), "\x1b[2mto x\x1b[0m\x1b[2m\x1b[0m");
}

TEST(DecideColor, FollowsTheColourVariablesAndTheTerminal) {
  struct Case {
    std::map<std::string, std::string> env;
    bool terminal;
    bool expected;
  };
  // Worked cases: with CLICOLOR_FORCE "0" nothing is forced and CLICOLOR is unset, so the terminal
  // test decides (true, then false). NO_COLOR together with CLICOLOR_FORCE "1" still gives colour
  // because forcing is checked first. CLICOLOR "00" is not "0", so colour stays on.
  const Case cases[] = {
      {{}, true, true},
      {{}, false, false},
      {{{"CLICOLOR_FORCE", "1"}}, false, true},
      {{{"CLICOLOR_FORCE", "0"}}, true, true},
      {{{"CLICOLOR_FORCE", "0"}}, false, false},
      {{{"CLICOLOR_FORCE", ""}}, false, true},
      {{{"NO_COLOR", ""}}, true, false},
      {{{"NO_COLOR", "1"}, {"CLICOLOR_FORCE", "1"}}, false, true},
      {{{"NO_COLOR", "1"}, {"CLICOLOR_FORCE", "0"}}, true, false},
      {{{"CLICOLOR", "0"}}, true, false},
      {{{"CLICOLOR", "1"}}, true, true},
      {{{"CLICOLOR", "1"}}, false, false},
      {{{"CLICOLOR", "00"}}, true, true},
      // A value that is not UTF-8 counts as unset.
      {{{"CLICOLOR_FORCE", "\xff"}}, false, false},
      {{{"NO_COLOR", "\xff"}}, true, true},
      {{{"CLICOLOR", "\xff"}}, true, true},
  };
  for (const Case& c : cases) {
    // The lambda returns nullopt for a name absent from the case's map, which decide_color reads
    // as unset. It is rebuilt for each case and refers to that case by reference.
    auto fake_env = [&c](const char* name) -> std::optional<std::string> {
      auto found = c.env.find(name);
      if (found == c.env.end()) return std::nullopt;
      return found->second;
    };
    std::string described;
    // The failure message lists the case's variables in the map's sorted name order, followed by
    // the terminal flag.
    for (const auto& [name, value] : c.env) described += name + "=" + value + " ";
    EXPECT_EQ(decide_color(fake_env, c.terminal), c.expected)
        << described << (c.terminal ? "terminal" : "not a terminal");
  }
}

}  // namespace
}  // namespace quarn
