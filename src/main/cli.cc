#include "main/cli.h"
#include <cstdlib>
#include <iostream>
namespace quarn {
std::variant<Cli, ParseExit> parse_command_line(const std::vector<std::string>& args, std::ostream&, std::ostream&) {
  if (args.size() >= 2 && args[1] == "init") return Cli{Init{}};
  if (args.size() >= 3 && args[1] == "add") return Cli{Add{args[2], args.size() > 3}};
  return ParseExit{2};
}
Cli Cli::parse(int argc, const char* const* argv) {
  auto parsed = parse_command_line(std::vector<std::string>(argv, argv + argc), std::cout, std::cerr);
  if (auto* exit_request = std::get_if<ParseExit>(&parsed)) std::exit(exit_request->status);
  return std::get<Cli>(std::move(parsed));
}
}  // namespace quarn
