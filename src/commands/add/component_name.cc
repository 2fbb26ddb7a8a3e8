// The rules that keep a typed component name one file name and one URL path segment.
#include "commands/add/component_name.h"

#include <array>

#include "utils/ascii.h"

namespace quarn {
namespace {

// What Windows opens as a device whatever folder or extension comes with it: "con.tsx"
// and "nul .tsx" are devices. The digits include ¹, ² and ³, which Windows counts as 1-3.
bool is_windows_device_name(std::string_view name) {
  std::string_view stem = name.substr(0, name.find('.'));
  while (stem.ends_with(' ')) stem.remove_suffix(1);
  for (std::string_view device : {"CON", "PRN", "AUX", "NUL"}) {
    if (equals_ignoring_case(stem, device)) return true;
  }
  if (stem.size() < 4) return false;
  const std::string_view port = stem.substr(0, 3);
  if (!equals_ignoring_case(port, "COM") && !equals_ignoring_case(port, "LPT")) return false;
  const std::string_view digit = stem.substr(3);
  if (digit.size() == 1) return digit[0] >= '1' && digit[0] <= '9';
  constexpr std::array<std::string_view, 3> kSuperscripts = {"\u00B9", "\u00B2", "\u00B3"};
  for (std::string_view superscript : kSuperscripts) {
    if (digit == superscript) return true;
  }
  return false;
}

// Appends `c` as two upper-case hexadecimal digits.
void append_hex(std::string& text, char c) {
  constexpr const char* kHex = "0123456789ABCDEF";
  const auto byte = static_cast<unsigned char>(c);
  text += kHex[byte >> 4];
  text += kHex[byte & 0xF];
}

std::string shown(char c) {
  if (c == '\0') return "a NUL character";
  if (is_ascii_control(c)) return "a control character";
  return std::string("'") + c + "'";
}

bool is_unreserved(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

}  // namespace

NameRules native_name_rules() {
#ifdef _WIN32
  return NameRules::kWindows;
#else
  return NameRules::kPosix;
#endif
}

std::optional<std::string> component_name_problem(std::string_view name, NameRules rules) {
  if (name.empty()) return "it is empty";
  if (name == "." || name == "..") return "it names a folder";
  // Separators and ':' would lead the file into another folder, or onto another drive or
  // stream on Windows; a NUL would cut the name short.
  std::string_view forbidden("/\\:\0", 4);
  if (rules == NameRules::kWindows) forbidden = std::string_view("/\\:\0<>\"|?*", 10);
  for (char c : name) {
    if (forbidden.find(c) != std::string_view::npos ||
        (rules == NameRules::kWindows && is_ascii_control(c) && c != 0x7F)) {
      return "it contains " + shown(c);
    }
  }
  if (rules == NameRules::kWindows) {
    if (name.ends_with('.') || name.ends_with(' ')) {
      return "it ends with a dot or a space, which Windows drops";
    }
    if (is_windows_device_name(name)) return "Windows reserves it for a device";
  }
  return std::nullopt;
}

Status check_component_name(std::string_view name) {
  if (std::optional<std::string> problem = component_name_problem(name, native_name_rules())) {
    return fail("Invalid component name '" + with_controls_escaped(name) + "': " + *problem + ".");
  }
  return {};
}

std::string url_path_segment(std::string_view name) {
  std::string segment;
  for (char c : name) {
    if (is_unreserved(c)) {
      segment += c;
      continue;
    }
    segment += '%';
    append_hex(segment, c);
  }
  return segment;
}

}  // namespace quarn
