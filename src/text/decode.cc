/*
 * Turns a body of bytes into UTF-8 text. choose_encoding picks an encoding from a byte-order mark,
 * then from the charset label, then defaults to UTF-8, and also reports how many mark bytes to
 * skip. decode_as then dispatches on the scheme to one decoder. UTF-8 is the shared fallback, used
 * as well when the legacy converter gives no result. decode_body always builds a new string, while
 * decode_owned_body hands back the caller's own buffer when the choice is UTF-8 and the rest
 * already validates.
 */
#include "text/decode.h"

#include <cstdint>

#include "text/encoding_labels.h"
#include "text/legacy_decoder.h"
#include "text/utf8.h"

namespace quarn {
namespace {

// One U+FFFD for each maximal subpart of an ill-formed sequence, as browsers decode.
std::string decode_utf8(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  std::size_t i = 0;
  while (i < in.size()) {
    auto lead = static_cast<unsigned char>(in[i]);
    std::size_t needed = 0;
    // These bounds apply only to the first continuation byte and are reset to 0x80-0xBF once it is
    // accepted.
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the next byte
    if (lead < 0x80) {
      out += in[i++];
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      needed = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      needed = 2;
      if (lead == 0xE0) low = 0xA0;   // overlong
      if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      needed = 3;
      if (lead == 0xF0) low = 0x90;   // overlong
      if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
    } else {
      out += kReplacementCharacter;
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    // The loop also stops at the end of the input. A sequence cut short there, such as F0 9F 98,
    // becomes a single replacement.
    for (std::size_t seen = 0; seen < needed && end < in.size(); ++seen, ++end) {
      auto next = static_cast<unsigned char>(in[end]);
      if (next < low || next > high) break;
      low = 0x80;
      high = 0xBF;
    }
    if (end - i == needed + 1) {
      out.append(in.substr(i, end - i));
    } else {
      // Example: with E2 82 'b', the byte E2 needs two continuations, 82 is accepted and 'b'
      // breaks the run. One replacement then covers E2 82, and 'b' is decoded on the next pass.
      out += kReplacementCharacter;  // the byte that broke the sequence is read again
    }
    i = end;
  }
  return out;
}

std::string decode_utf16(std::string_view in, bool big_endian) {
  std::string out;
  // Each two-byte unit yields at most three UTF-8 bytes, and a surrogate pair yields four bytes
  // from four, so this reserve covers well-formed input.
  out.reserve(in.size() / 2 * 3);
  std::uint32_t pending_lead = 0;  // a high surrogate waiting for its low half
  std::size_t i = 0;
  // Only whole units are read. When one byte is left over, the loop ends with i below the size.
  for (; i + 1 < in.size(); i += 2) {
    auto first = static_cast<unsigned char>(in[i]), second = static_cast<unsigned char>(in[i + 1]);
    std::uint32_t unit = big_endian ? (first << 8 | second) : (second << 8 | first);
    // A high surrogate that is not followed by a low one becomes a replacement, and the current
    // unit is then handled normally rather than skipped. So a high surrogate followed by 'b' gives
    // a replacement and then 'b'.
    if (pending_lead != 0) {
      if (is_low_surrogate(unit)) {
        append_utf8(code_point_from_surrogates(pending_lead, unit), out);
        pending_lead = 0;
        continue;
      }
      out += kReplacementCharacter;
      pending_lead = 0;
    }
    if (is_high_surrogate(unit)) {
      pending_lead = unit;
    } else if (is_low_surrogate(unit)) {
      out += kReplacementCharacter;
    } else {
      append_utf8(unit, out);
    }
  }
  // A dangling high surrogate and an odd final byte together still produce only one replacement.
  if (pending_lead != 0 || i < in.size()) out += kReplacementCharacter;
  return out;
}

std::string decode_user_defined(std::string_view in) {
  std::string out;
  for (char c : in) {
    auto byte = static_cast<unsigned char>(c);
    // Bytes 0x80 to 0xFF map to U+F780 to U+F7FF. For example, 0x80 becomes 0xF780 and 0xFF
    // becomes 0xF7FF.
    append_utf8(byte < 0x80 ? byte : 0xF780 + byte - 0x80, out);
  }
  return out;
}

std::string decode_single_byte(std::string_view in, const Encoding& encoding) {
  std::string out;
  out.reserve(in.size());
  for (char c : in) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out += c;
    } else if (char16_t mapped = encoding.table[byte - 0x80]; mapped != 0) {
      append_utf8(mapped, out);
    } else if (encoding.c1_for_unassigned && byte <= 0x9F) {
      append_utf8(byte, out);
    } else {
      out += kReplacementCharacter;
    }
  }
  return out;
}

struct Choice {
  Encoding encoding;
  std::size_t mark_length;  // the byte-order mark to drop
};

Choice choose_encoding(std::string_view body, std::optional<std::string_view> charset_label) {
  // The marks are checked before the label, so a mark overrides any charset the caller names.
  if (body.starts_with("\xEF\xBB\xBF")) return {{Scheme::kUtf8}, 3};
  if (body.starts_with("\xFF\xFE")) return {{Scheme::kUtf16Le}, 2};
  if (body.starts_with("\xFE\xFF")) return {{Scheme::kUtf16Be}, 2};
  if (charset_label) {
    // An unknown label is ignored, and the body is then read as UTF-8 with no bytes skipped.
    if (const Encoding* named = encoding_for_label(*charset_label)) return {*named, 0};
  }
  return {{Scheme::kUtf8}, 0};
}

std::string decode_as(std::string_view text, const Encoding& encoding) {
  switch (encoding.scheme) {
    case Scheme::kUtf8:
      break;
    case Scheme::kUtf16Le:
      return decode_utf16(text, false);
    case Scheme::kUtf16Be:
      return decode_utf16(text, true);
    case Scheme::kReplacement:
      // Any non-empty body collapses to a single U+FFFD whatever its length; an empty body stays
      // empty.
      return text.empty() ? std::string() : std::string(kReplacementCharacter);
    case Scheme::kUserDefined:
      return decode_user_defined(text);
    case Scheme::kTable:
      return decode_single_byte(text, encoding);
    case Scheme::kLegacy:
      // When no decoded text comes back, the switch falls through to the UTF-8 decoder after it.
      if (std::optional<std::string> decoded = decode_legacy(text, encoding)) {
        return std::move(*decoded);
      }
      break;
  }
  return decode_utf8(text);
}

}  // namespace

std::string decode_body(std::string_view body, std::optional<std::string_view> charset_label) {
  Choice choice = choose_encoding(body, charset_label);
  return decode_as(body.substr(choice.mark_length), choice.encoding);
}

std::string decode_owned_body(std::string body, std::optional<std::string_view> charset_label) {
  Choice choice = choose_encoding(body, charset_label);
  // The view points into body itself, so it is used only before body is erased or returned.
  std::string_view text = std::string_view(body).substr(choice.mark_length);
  // Only a UTF-8 choice whose whole text is already valid may reuse the buffer. Every other case
  // builds a new string through decode_as.
  if (choice.encoding.scheme == Scheme::kUtf8 && is_valid_utf8(text)) {
    // Erasing the mark shifts the text within the same allocation, so the returned string keeps
    // the caller's buffer.
    body.erase(0, choice.mark_length);
    return body;
  }
  return decode_as(text, choice.encoding);
}

}  // namespace quarn
