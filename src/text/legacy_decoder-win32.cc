// Legacy encodings through Windows' code pages. MultiByteToWideChar reports only that a
// buffer holds an invalid sequence, not where, so the text is converted one character
// at a time: the shortest run of bytes that converts to one character is that character.
#include "text/legacy_decoder.h"

#include <windows.h>

#include <array>

#include "text/utf8.h"

namespace quarn {
namespace {

// GB18030 is the one code page with four-byte characters: a lead byte, then a digit.
bool starts_four_byte_gb18030(std::string_view in) {
  return in.size() >= 2 && static_cast<unsigned char>(in[0]) >= 0x81 &&
         static_cast<unsigned char>(in[1]) >= 0x30 && static_cast<unsigned char>(in[1]) <= 0x39;
}

// The character that `bytes` convert to, when they convert to exactly one. The code
// pages give bytes that the standard leaves unassigned a private-use character (a
// "best fit"), which counts as no character here, as in the standard.
std::optional<char32_t> convert_one(unsigned code_page, std::string_view bytes) {
  std::array<wchar_t, 4> units{};
  int count = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(),
                                  static_cast<int>(bytes.size()), units.data(),
                                  static_cast<int>(units.size()));
  char32_t code_point = 0;
  if (count == 1 && !is_high_surrogate(units[0]) && !is_low_surrogate(units[0])) {
    code_point = units[0];
  } else if (count == 2 && is_high_surrogate(units[0]) && is_low_surrogate(units[1])) {
    code_point = code_point_from_surrogates(units[0], units[1]);
  } else {
    return std::nullopt;
  }
  if (code_point >= 0xE000 && code_point <= 0xF8FF) return std::nullopt;
  if (code_point == 0xFFFD) return std::nullopt;
  return code_point;
}

bool code_page_known(unsigned code_page) {
  CPINFO info;
  return code_page != 0 && GetCPInfo(code_page, &info) != 0;
}

}  // namespace

bool legacy_decoder_available(const Encoding& encoding) {
  return code_page_known(encoding.code_page);
}

std::optional<std::string> decode_legacy(std::string_view in, const Encoding& encoding) {
  const unsigned code_page = encoding.code_page;
  if (!code_page_known(code_page)) return std::nullopt;
  const bool gb18030 = code_page == 54936;
  std::string out;
  out.reserve(in.size());
  std::size_t i = 0;
  while (i < in.size()) {
    const auto byte = static_cast<unsigned char>(in[i]);
    if (byte < 0x80) {  // ASCII in every code page of the table
      out += in[i++];
      continue;
    }
    std::string_view rest = in.substr(i);
    const std::size_t longest = gb18030 && starts_four_byte_gb18030(rest) ? 4 : 2;
    std::optional<char32_t> character;
    std::size_t length = 1;
    for (; length <= longest && length <= rest.size(); length += (length == 2 ? 2 : 1)) {
      if ((character = convert_one(code_page, rest.substr(0, length)))) break;
    }
    if (character) {
      append_utf8(*character, out);
      i += length;
    } else if (rest.size() < longest && longest == 4) {
      out += kReplacementCharacter;  // a four-byte character cut short by the end
      break;
    } else {
      if (encoding.c1_for_unassigned && byte <= 0x9F) {
        append_utf8(byte, out);
      } else {
        out += kReplacementCharacter;
      }
      ++i;
    }
  }
  return out;
}

}  // namespace quarn
