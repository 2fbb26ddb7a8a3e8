#pragma once

#include <iosfwd>
#include <string>
#include <variant>
#include <vector>

namespace quarn {

struct Init {};
struct Add {
  std::string component;  // exactly as typed
  bool overwrite = false;
};
using Commands = std::variant<Init, Add>;

// The parsed command line, free of any parser type.
struct Cli {
  Commands command;

  // Parses the process arguments. Help and usage errors are printed here and end the
  // process (status 0 for help, 2 for a usage error); otherwise returns the command.
  static Cli parse(int argc, const char* const* argv);
};

// The outcome of parsing without ending the process: a command, or the exit status after
// help or a usage error was written to `out` or `err`. Cli::parse is built on it; tests
// call it directly.
struct ParseExit {
  int status;
};
std::variant<Cli, ParseExit> parse_command_line(const std::vector<std::string>& args,
                                                std::ostream& out, std::ostream& err);

}  // namespace quarn
