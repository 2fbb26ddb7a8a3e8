/*
 * Tests the command-line parser in two ways: through parse_command_line with captured out and err
 * streams, and through Cli::parse in death tests. Each table case gets a program path put in front
 * of it, so the listed words are what follows the program name. The tests pin down which lines
 * yield a command, which end with status 2 and a message on err alone, and which print help on out
 * with status 0. They also check what the help text and the usage lines contain.
 */
#include "main/cli.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

namespace quarn {
namespace {

// These texts must match the parser's help strings exactly, because the tests search the captured
// output for them.
constexpr const char* kAbout = "High-performance Quarn aesthetic component injector";
constexpr const char* kComponentHelp = "Name of the component (e.g., button, card)";
constexpr const char* kOverwriteHelp = "Overwrite existing files";

struct Outcome {
  std::variant<Cli, ParseExit> result;
  std::string out;
  std::string err;
};

// The words are taken by value so that the program path can be inserted as the first word without
// touching the caller's vector. The default path checks that only its last component names the
// program.
Outcome parse(std::vector<std::string> words, std::string program = "/usr/local/bin/quarn") {
  words.insert(words.begin(), std::move(program));
  std::ostringstream out;
  std::ostringstream err;
  auto result = parse_command_line(words, out, err);
  return {std::move(result), out.str(), err.str()};
}

// The brackets make empty and space-padded words visible in the trace, e.g. {"add", " card "}
// shows as "quarn [add] [ card ]".
std::string describe(const std::vector<std::string>& words) {
  std::string text = "quarn";
  for (const auto& word : words) text += " [" + word + "]";
  return text;
}

// The line of `help` that mentions `needle`, or "" when none does.
std::string line_with(const std::string& help, const std::string& needle) {
  // The match is a plain substring anywhere in the line, and the first line that matches wins.
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(needle) != std::string::npos) return line;
  }
  return "";
}

// The line of `help` whose first word is `name`, or "" when none is.
std::string subcommand_line(const std::string& help, const std::string& name) {
  // Extracting the first word with >> skips leading indentation, so an indented entry such as "
  // init   Initialize..." still matches "init".
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string first;
    if (words >> first && first == name) return line;
  }
  return "";
}

struct Accepted {
  std::vector<std::string> words;
  Commands expected;
};

// The component is kept byte for byte, with its case, padding spaces, an empty string and UTF-8
// text all unchanged. The overwrite flag may come before or after it. After "--", words that look
// like options, such as "-x", become the component.
TEST(CliTest, AcceptedCommandLinesYieldTheCommandAsTyped) {
  const std::vector<Accepted> cases = {
      {{"init"}, Init{}},
      {{"add", "button"}, Add{"button", false}},
      {{"add", "-o", "button"}, Add{"button", true}},
      {{"add", "button", "-o"}, Add{"button", true}},
      {{"add", "--overwrite", "button"}, Add{"button", true}},
      {{"add", "button", "--overwrite"}, Add{"button", true}},
      {{"add", "Button"}, Add{"Button", false}},
      {{"add", " card "}, Add{" card ", false}},
      {{"add", ""}, Add{"", false}},
      {{"add", "--", "-x"}, Add{"-x", false}},
      {{"add", "-o", "--", "--overwrite"}, Add{"--overwrite", true}},
      {{"add", "init"}, Add{"init", false}},
      {{"add", "no-such-component"}, Add{"no-such-component", false}},
      {{"add", "bouton-\xc3\xa9t\xc3\xa9"}, Add{"bouton-\xc3\xa9t\xc3\xa9", false}},
  };
  // Each case's words are traced, so a failing assertion names the command line that caused it.
  for (const auto& [words, expected] : cases) {
    SCOPED_TRACE(describe(words));
    const Outcome outcome = parse(words);
    ASSERT_TRUE(std::holds_alternative<Cli>(outcome.result)) << outcome.err;
    const Commands& command = std::get<Cli>(outcome.result).command;
    // The variant indices are compared first so that the std::get<Add> calls below only run when
    // the command really is an Add.
    ASSERT_EQ(command.index(), expected.index());
    if (const auto* add = std::get_if<Add>(&expected)) {
      EXPECT_EQ(std::get<Add>(command).component, add->component);
      EXPECT_EQ(std::get<Add>(command).overwrite, add->overwrite);
    }
    // A successful parse must write nothing to either stream.
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "");
  }
}

// The cases cover misspelled or wrongly cased subcommands, an absent version option, unknown or
// repeated flags, flags given a "=value", a missing or extra component, component bytes that are
// not valid UTF-8, and bad help targets.
TEST(CliTest, UsageErrorsExitWithStatusTwoAndWriteOnlyToErr) {
  // Each case with a word its message must contain ("" where any message will do).
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"ad", "button"}, "ad"},
      {{"initialize"}, "initialize"},
      {{"Init"}, "Init"},
      {{"-V"}, "-V"},
      {{"--version"}, "--version"},
      {{"--help=yes"}, "--help"},
      {{"add", "--help=false"}, "--help"},
      {{"add", "-x", "button"}, "-x"},
      {{"add", "--over", "button"}, "--over"},
      {{"add"}, "COMPONENT"},
      {{"add", "-o"}, "COMPONENT"},
      {{"add", "button", "card"}, "card"},
      {{"init", "now"}, "now"},
      {{"init", "-o"}, "-o"},
      {{"add", "button", "-o", "-o"}, "overwrite"},
      {{"add", "-o", "--overwrite", "button"}, "overwrite"},
      {{"add", "-oo", "button"}, "overwrite"},
      {{"add", "--overwrite=true", "button"}, "overwrite"},
      {{"add", "--overwrite=false", "button"}, "overwrite"},
      {{"add", "button", "--overwrite="}, "overwrite"},
      {{"add", "-o=true", "button"}, ""},
      {{"add", "\xff"}, "UTF-8"},
      {{"add", "bad\xc3("}, "UTF-8"},
      {{"help", "help"}, "help"},
      {{"help", "ad"}, "ad"},
      {{"help", "add", "init"}, "init"},
      {{"--"}, ""},
      {{"", "init"}, ""},
  };
  for (const auto& [words, mentioned] : cases) {
    SCOPED_TRACE(describe(words));
    const Outcome outcome = parse(words);
    ASSERT_TRUE(std::holds_alternative<ParseExit>(outcome.result));
    EXPECT_EQ(std::get<ParseExit>(outcome.result).status, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(outcome.err, "");
    // find("") returns 0, so a case whose expected word is empty passes with any message.
    EXPECT_NE(outcome.err.find(mentioned), std::string::npos) << outcome.err;
    // kAbout appears only in the top-level help, so its absence shows that the error was not
    // followed by that help.
    EXPECT_EQ(outcome.err.find(kAbout), std::string::npos) << "usage errors show no help";
  }
}

// A bare invocation prints the same text that --help prints, but on err and with status 2, as a
// usage error.
TEST(CliTest, NoArgumentsShowsTheTopLevelHelpOnErrWithStatusTwo) {
  const Outcome bare = parse({});
  ASSERT_TRUE(std::holds_alternative<ParseExit>(bare.result));
  EXPECT_EQ(std::get<ParseExit>(bare.result).status, 2);
  EXPECT_EQ(bare.out, "");
  EXPECT_EQ(bare.err, parse({"--help"}).out);
}

// A help flag wins over the rest of the line: "add -o -h" exits 0 with the add help even though
// its component is missing.
TEST(CliTest, HelpRequestsPrintThatLevelsHelpOnOutWithStatusZero) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"-h"}, kAbout},
      {{"--help"}, kAbout},
      {{"help"}, kAbout},
      {{"init", "-h"}, "Initialize Quarn in your project"},
      {{"init", "--help"}, "Initialize Quarn in your project"},
      {{"help", "init"}, "Initialize Quarn in your project"},
      {{"add", "-h"}, kComponentHelp},
      {{"add", "--help"}, kComponentHelp},
      {{"add", "button", "--help"}, kComponentHelp},
      {{"add", "-o", "-h"}, kComponentHelp},
      {{"help", "add"}, kComponentHelp},
  };
  for (const auto& [words, expected_text] : cases) {
    SCOPED_TRACE(describe(words));
    const Outcome outcome = parse(words);
    ASSERT_TRUE(std::holds_alternative<ParseExit>(outcome.result)) << "help runs no command";
    EXPECT_EQ(std::get<ParseExit>(outcome.result).status, 0);
    EXPECT_NE(outcome.out.find(expected_text), std::string::npos) << outcome.out;
    EXPECT_EQ(outcome.err, "");
  }
}

// All three ways of asking (-h, --help and the help subcommand) must give the same text, and each
// level must have its own text.
TEST(CliTest, EveryWayOfAskingGivesTheSameHelpForALevel) {
  const std::string top = parse({"--help"}).out;
  EXPECT_EQ(parse({"-h"}).out, top);
  EXPECT_EQ(parse({"help"}).out, top);

  const std::string add = parse({"add", "--help"}).out;
  EXPECT_EQ(parse({"add", "-h"}).out, add);
  EXPECT_EQ(parse({"help", "add"}).out, add);
  EXPECT_NE(add, top);

  const std::string init = parse({"init", "--help"}).out;
  EXPECT_EQ(parse({"help", "init"}).out, init);
  EXPECT_NE(init, top);
  EXPECT_NE(init, add);
}

// The entries are ordered by their offsets in the help text: init comes before add, and add before
// help.
TEST(CliTest, TopLevelHelpListsTheSubcommandsInOrderWithoutAVersionOption) {
  const std::string help = parse({"--help"}).out;
  const auto init = help.find(subcommand_line(help, "init"));
  const auto add = help.find(subcommand_line(help, "add"));
  const auto help_entry = help.find(subcommand_line(help, "help"));
  EXPECT_NE(subcommand_line(help, "init").find("Initialize Quarn in your project"),
            std::string::npos)
      << help;
  EXPECT_NE(subcommand_line(help, "add").find("Add a component to your project"), std::string::npos)
      << help;
  ASSERT_NE(subcommand_line(help, "help"), "") << help;
  EXPECT_LT(init, add);
  EXPECT_LT(add, help_entry);
  EXPECT_EQ(help.find("--version"), std::string::npos);
  EXPECT_EQ(help.find("-V"), std::string::npos);
}

TEST(CliTest, AddHelpDescribesComponentAndOverwrite) {
  const std::string help = parse({"add", "--help"}).out;
  EXPECT_NE(help.find("Add a component to your project"), std::string::npos);
  EXPECT_NE(line_with(help, kComponentHelp).find("COMPONENT"), std::string::npos) << help;
  const std::string overwrite = line_with(help, kOverwriteHelp);
  EXPECT_NE(overwrite.find("-o"), std::string::npos) << help;
  EXPECT_NE(overwrite.find("--overwrite"), std::string::npos) << help;
}

// The usage line takes the program name from after the last '/'. A last component that is not
// valid UTF-8 falls back to "quarn".
TEST(CliTest, UsageLinesNameTheProgramAfterTheLastPathComponent) {
  EXPECT_NE(parse({"--help"}, "/opt/tools/quarn-dev").out.find("Usage: quarn-dev"),
            std::string::npos);
  EXPECT_NE(parse({"add", "--help"}, "./bin/qn").out.find("Usage: qn add"), std::string::npos);
  EXPECT_NE(parse({"--help"}, "/opt/\xff\xfe").out.find("Usage: quarn"), std::string::npos);
}

// EXPECT_EXIT runs each call in a child process, checks its exit code and matches its stderr
// against the pattern. The badbit on cout only silences the help output.
TEST(CliTest, ParseEndsTheProcessForHelpAndUsageErrors) {
  const char* help[] = {"quarn", "help", "add"};
  // Silenced so the help text does not clutter the test log; only the status matters here.
  EXPECT_EXIT(
      {
        std::cout.setstate(std::ios::badbit);
        Cli::parse(3, help);
      },
      testing::ExitedWithCode(0), "");
  const char* missing_component[] = {"quarn", "add"};
  // The usage error must reach stderr and name the missing COMPONENT.
  EXPECT_EXIT(Cli::parse(2, missing_component), testing::ExitedWithCode(2), "COMPONENT");
  const char* bare[] = {"quarn"};
  EXPECT_EXIT(Cli::parse(1, bare), testing::ExitedWithCode(2), "High-performance Quarn");
}

// For a valid line, Cli::parse returns normally instead of ending the process.
TEST(CliTest, ParseReturnsTheCommandForAValidLine) {
  const char* words[] = {"quarn", "add", "card", "-o"};
  const Cli cli = Cli::parse(4, words);
  ASSERT_TRUE(std::holds_alternative<Add>(cli.command));
  EXPECT_EQ(std::get<Add>(cli.command).component, "card");
  EXPECT_TRUE(std::get<Add>(cli.command).overwrite);
}

}  // namespace
}  // namespace quarn
