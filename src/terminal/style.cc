#include "terminal/style.h"

#include <cstdlib>
#include <cstring>

#include "terminal/console.h"
#include "text/utf8.h"

namespace quarn {
namespace {

constexpr std::string_view kReset = "\x1b[0m";

// A variable whose value is not UTF-8 counts as unset.
const char* read_variable(GetEnv get_env, const char* name) {
  const char* value = get_env(name);
  if (value == nullptr || !is_valid_utf8(value)) return nullptr;
  return value;
}

std::string opening_sequence(const StyledPiece& piece) {
  std::string codes;
  if (piece.emphasis != Emphasis::kNone) codes = std::to_string(static_cast<int>(piece.emphasis));
  if (piece.color != Color::kNone) {
    if (!codes.empty()) codes += ';';
    codes += std::to_string(static_cast<int>(piece.color));
  }
  return "\x1b[" + codes + "m";
}

}  // namespace

StyledPiece colored(std::string text, Color color) {
  return {std::move(text), color, {}};
}
StyledPiece bold(std::string text) {
  return {std::move(text), {}, Emphasis::kBold};
}
StyledPiece dimmed(std::string text) {
  return {std::move(text), {}, Emphasis::kDimmed};
}

std::string render(const StyledPiece& piece, bool color_on) {
  if (!color_on || (piece.color == Color::kNone && piece.emphasis == Emphasis::kNone)) {
    return piece.text;
  }
  const std::string opening = opening_sequence(piece);
  std::string out = opening;
  // A reset inside the text would end the style early: reopen it after each one.
  std::string_view rest = piece.text;
  for (std::size_t at; (at = rest.find(kReset)) != std::string_view::npos;) {
    out.append(rest.substr(0, at + kReset.size()));
    out.append(opening);
    rest.remove_prefix(at + kReset.size());
  }
  out.append(rest);
  out.append(kReset);
  return out;
}

bool decide_color(GetEnv get_env, bool stdout_is_terminal) {
  const char* force = read_variable(get_env, "CLICOLOR_FORCE");
  if (force != nullptr && std::strcmp(force, "0") != 0) return true;
  if (read_variable(get_env, "NO_COLOR") != nullptr) return false;
  const char* clicolor = read_variable(get_env, "CLICOLOR");
  bool allowed = clicolor == nullptr || std::strcmp(clicolor, "0") != 0;
  return allowed && stdout_is_terminal;
}

bool color_enabled() {
  static const bool enabled = decide_color(
      [](const char* name) -> const char* { return std::getenv(name); }, stdout_is_terminal());
  return enabled;
}

std::string paint(const StyledPiece& piece) {
  return render(piece, color_enabled());
}

void print_line(std::string_view line) {
  std::string text(line);
  text += '\n';
  // A closed or broken standard output is ignored: the line is informational only.
  write_stdout(text);
}

}  // namespace quarn
