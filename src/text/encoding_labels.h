#pragma once

#include <array>
#include <string_view>

namespace quarn {

// How a body in a given encoding is turned into UTF-8.
// kLegacy goes to the system's converter (iconv, or Windows' code pages); kTable is a
// single-byte encoding decoded from its table here, the same on every system.
enum class Scheme { kUtf8, kUtf16Le, kUtf16Be, kReplacement, kUserDefined, kLegacy, kTable };

struct Encoding {
  Scheme scheme;
  // Names iconv may know the encoding by, tried in order: glibc and libiconv differ.
  std::array<const char*, 3> iconv_names{};
  // The Windows code page (MultiByteToWideChar) closest to the standard's table.
  unsigned code_page = 0;
  // The windows-* code pages give their unassigned bytes 0x80-0x9F the C1 control of the
  // same value, where iconv reports an invalid byte.
  bool c1_for_unassigned = false;
  // For kTable: bytes 0x80-0xFF, 0 where unassigned.
  const char16_t* table = nullptr;
};

// The encoding a charset label names, as browsers read labels (the WHATWG Encoding
// Standard: case-insensitive, surrounding white space ignored), or nullptr.
const Encoding* encoding_for_label(std::string_view label);

}  // namespace quarn
