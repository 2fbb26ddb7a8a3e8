/*
 * Wraps pieces of text in ANSI SGR sequences and decides once per process whether to use them.
 * colored, bold and dimmed build a piece, render wraps it, and paint renders with color_enabled.
 * That decision is cached on the first call, from the colour variables and from whether standard
 * output is a terminal.
 */
#include "terminal/style.h"

#include "terminal/console.h"
#include "text/utf8.h"

namespace quarn {
namespace {

constexpr std::string_view kReset = "\x1b[0m";

// A colour variable whose value is not UTF-8 counts as unset.
EnvironmentLookup utf8_only(const EnvironmentLookup& lookup) {
  // The lambda holds `lookup` by reference, so the argument must outlive the returned lookup, as
  // it does within decide_color.
  return [&lookup](const char* name) -> std::optional<std::string> {
    std::optional<std::string> value = lookup(name);
    if (!value || !is_valid_utf8(*value)) return std::nullopt;
    return value;
  };
}

std::string opening_sequence(const StyledPiece& piece) {
  std::string codes;
  // The enum values are written as SGR numbers; with both set, the code becomes
  // "<emphasis>;<color>".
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
  // Colour off, or a piece with no style, gives the text with no sequences at all.
  if (!color_on || (piece.color == Color::kNone && piece.emphasis == Emphasis::kNone)) {
    return piece.text;
  }
  const std::string opening = opening_sequence(piece);
  std::string out = opening;
  // A reset inside the text would end the style early: reopen it after each one.
  std::string_view rest = piece.text;
  // With opening O, "a\x1b[0mb" becomes O "a\x1b[0m" O "b\x1b[0m", so "b" is still styled.
  for (std::size_t at; (at = rest.find(kReset)) != std::string_view::npos;) {
    out.append(rest.substr(0, at + kReset.size()));
    out.append(opening);
    rest.remove_prefix(at + kReset.size());
  }
  out.append(rest);
  out.append(kReset);
  return out;
}

bool decide_color(const EnvironmentLookup& lookup, bool stdout_is_terminal) {
  const EnvironmentLookup variables = utf8_only(lookup);
  // CLICOLOR_FORCE comes first and wins over NO_COLOR and over a non-terminal output.
  if (environment_zero_off("CLICOLOR_FORCE", variables).value_or(false)) return true;
  if (environment_present("NO_COLOR", variables)) return false;
  // An unset CLICOLOR allows colour, but only on a terminal.
  const bool allowed = environment_zero_off("CLICOLOR", variables).value_or(true);
  return allowed && stdout_is_terminal;
}

bool color_enabled() {
  // Decided on the first call. On Windows this also turns on the console's escape processing.
  static const bool enabled = decide_color(process_environment, stdout_is_terminal());
  return enabled;
}

std::string paint(const StyledPiece& piece) {
  return render(piece, color_enabled());
}

void print_line(std::string_view line) {
  std::string text(line);
  // write_stdout adds no line end of its own.
  text += '\n';
  // A closed or broken standard output is ignored: the line is informational only.
  write_stdout(text);
}

}  // namespace quarn
