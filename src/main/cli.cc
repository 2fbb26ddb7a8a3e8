#include "main/cli.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "text/utf8.h"
#include "utils/fs.h"

namespace quarn {
namespace {

constexpr const char* kDefaultProgramName = "quarn";
constexpr const char* kAbout = "High-performance Quarn aesthetic component injector";
constexpr const char* kComponentName = "COMPONENT";
constexpr const char* kOverwriteFlag = "--overwrite";
constexpr const char* kHelpFlag = "--help";

// Exit statuses of the parse: help is a success, anything else the user typed wrong is 2.
constexpr int kHelpStatus = 0;
constexpr int kUsageStatus = 2;

// The whole grammar plus the variables CLI11 writes the matched values into. CLI::App can
// be neither copied nor moved, so the grammar is built in place.
struct Grammar {
  explicit Grammar(const std::string& program_name) : app(kAbout, program_name) {
    app.require_subcommand(1);
    // The grammar is the same on every system: no "/option" spellings on Windows.
    app.allow_windows_style_options(false);

    app.add_subcommand("init", "Initialize Quarn in your project");

    add = app.add_subcommand("add", "Add a component to your project");
    add->add_option(kComponentName, component, "Name of the component (e.g., button, card)")
        ->required()
        ->check(CLI::Validator(
            [](std::string& value) {
              return is_valid_utf8(value) ? std::string() : std::string(kInvalidUtf8Message);
            },
            "", "UTF-8"));
    // TakeLast is CLI11's default for bool flags, which would silently accept `-o -o`.
    add->add_flag(std::string("-o,") + kOverwriteFlag, overwrite, "Overwrite existing files")
        ->multi_option_policy(CLI::MultiOptionPolicy::Throw);

    // CLI11 has no help subcommand of its own; this one names the level to describe.
    help = app.add_subcommand("help", "Print this message or the help of the given subcommand");
    help->add_option("COMMAND", help_topic, "The subcommand whose help to print")
        ->check(CLI::IsMember({"init", "add"}));
  }

  CLI::App app;
  CLI::App* add = nullptr;
  CLI::App* help = nullptr;

  std::string component;
  bool overwrite = false;
  std::string help_topic;
};

// The name shown in usage lines: the last path component of argv[0] when that is UTF-8.
std::string program_name(const std::vector<std::string>& args) {
  if (args.empty()) return kDefaultProgramName;
  const std::string& path = args.front();
  const auto slash = path.find_last_of(kPathSeparators);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || !is_valid_utf8(name)) return kDefaultProgramName;
  return name;
}

// CLI11 accepts `--flag=value` for every flag (disable_flag_override still lets "true" pass),
// and both of ours take no value, so such a word is rejected before parsing. Nothing after
// `--` is an option.
void reject_flag_values(const std::vector<std::string>& args) {
  for (auto word = args.begin() + 1; word != args.end() && *word != "--"; ++word) {
    for (const std::string flag : {kHelpFlag, kOverwriteFlag}) {
      if (word->rfind(flag + "=", 0) == 0) throw CLI::ArgumentMismatch::FlagOverride(flag);
    }
  }
}

// `help [COMMAND]`: the help of the named level, rendered from an untouched grammar so that
// the parsed `help` subcommand does not take over the top-level text.
std::string requested_help(const std::string& name, const std::string& topic) {
  Grammar fresh(name);
  if (topic.empty()) return fresh.app.help();
  return fresh.app.get_subcommand(topic)->help(name);
}

std::variant<Cli, ParseExit> parse_with(Grammar& grammar, const std::vector<std::string>& args,
                                        std::ostream& out, std::ostream& err) {
  CLI::App& app = grammar.app;
  try {
    reject_flag_values(args);
    // CLI11 takes the arguments last-first.
    std::vector<std::string> reversed(args.rbegin(), args.rend() - 1);
    app.parse(std::move(reversed));
  } catch (const CLI::CallForHelp& help_request) {
    app.exit(help_request, out, err);
    return ParseExit{kHelpStatus};
  } catch (const CLI::RequiredError& error) {
    // When no subcommand matched, "A subcommand is required" would hide the actual mistake
    // (a mistyped command or an unknown option): name the words that were not understood.
    if (app.get_subcommands().empty() && app.remaining_size() > 0) {
      // ExtrasError lists its words last-first, as CLI11 keeps them.
      std::vector<std::string> unexpected = app.remaining();
      std::reverse(unexpected.begin(), unexpected.end());
      app.exit(CLI::ExtrasError(unexpected), out, err);
    } else {
      app.exit(error, out, err);
    }
    return ParseExit{kUsageStatus};
  } catch (const CLI::Error& error) {
    app.exit(error, out, err);
    return ParseExit{kUsageStatus};
  }

  if (grammar.help->parsed()) {
    out << requested_help(app.get_name(), grammar.help_topic);
    return ParseExit{kHelpStatus};
  }
  if (grammar.add->parsed()) return Cli{Add{grammar.component, grammar.overwrite}};
  return Cli{Init{}};
}

}  // namespace

std::variant<Cli, ParseExit> parse_command_line(const std::vector<std::string>& args,
                                                std::ostream& out, std::ostream& err) {
  try {
    Grammar grammar(program_name(args));
    // A bare `quarn` shows the help, but as a usage problem.
    if (args.size() <= 1) {
      err << grammar.app.help();
      return ParseExit{kUsageStatus};
    }
    return parse_with(grammar, args, out, err);
  } catch (const std::exception& error) {
    err << error.what() << '\n';
    return ParseExit{kUsageStatus};
  }
}

Cli Cli::parse(int argc, const char* const* argv) {
  std::vector<std::string> args(argv, argv + std::max(argc, 0));
  auto parsed = parse_command_line(args, std::cout, std::cerr);
  if (const auto* exit_request = std::get_if<ParseExit>(&parsed)) {
    std::cout.flush();
    std::cerr.flush();
    std::exit(exit_request->status);
  }
  return std::get<Cli>(std::move(parsed));
}

}  // namespace quarn
