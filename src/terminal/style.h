#pragma once

#include <string>
#include <string_view>

#include "utils/environment.h"

namespace quarn {

// ANSI select-graphic-rendition codes of the colours and styles the status lines use.
enum class Color {
  kNone = 0,
  kRed = 31,
  kGreen = 32,
  kYellow = 33,
  kBrightGreen = 92,
  kBrightBlue = 94,
  kBrightCyan = 96
};
enum class Emphasis { kNone = 0, kBold = 1, kDimmed = 2 };

// A text with an optional colour or emphasis.
struct StyledPiece {
  std::string text;
  Color color = Color::kNone;
  Emphasis emphasis = Emphasis::kNone;
};

StyledPiece colored(std::string text, Color color);
StyledPiece bold(std::string text);
StyledPiece dimmed(std::string text);

// The piece as written to the terminal: with its escape sequences when `color_on`, the
// opening sequence repeated after every reset inside the text. paint() calls it with the
// process-wide decision; tests call it with either.
std::string render(const StyledPiece& piece, bool color_on);

// The colour rule: CLICOLOR_FORCE (not "0") forces colour, else NO_COLOR (any value)
// forbids it, else colour follows CLICOLOR (unset or not "0") and the terminal test. A
// value that is not UTF-8 counts as unset. color_enabled() asks it once with the real
// environment; tests ask it with their own.
bool decide_color(const EnvironmentLookup& lookup, bool stdout_is_terminal);

// The process-wide decision, made on first use from the real environment and stdout.
bool color_enabled();

// `render` with the process-wide decision.
std::string paint(const StyledPiece& piece);

// Writes `line` and a line feed to standard output in one piece. Status lines are
// informational: a closed or broken standard output is ignored.
void print_line(std::string_view line);

}  // namespace quarn
