#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quarn {

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF).
bool is_valid_utf8(std::string_view text);

// Appends the UTF-8 form of `code_point` (at most U+10FFFF) to `out`.
void append_utf8(char32_t code_point, std::string& out);

// The length of the longest well-formed UTF-8 prefix of `text`: where the first bad byte is.
std::size_t valid_utf8_prefix(std::string_view text);

// UTF-16 surrogates: a high one (U+D800-U+DBFF) followed by a low one (U+DC00-U+DFFF) stands
// for one code point past U+FFFF; the UTF-16 decoder and Windows' converter both combine them.
constexpr bool is_high_surrogate(char32_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
constexpr bool is_low_surrogate(char32_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}
constexpr char32_t code_point_from_surrogates(char32_t high, char32_t low) {
  return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

// U+FFFD REPLACEMENT CHARACTER, which decoding puts where input is malformed.
inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// The error message for bytes that are not UTF-8.
inline constexpr const char* kInvalidUtf8Message = "stream did not contain valid UTF-8";

}  // namespace quarn
