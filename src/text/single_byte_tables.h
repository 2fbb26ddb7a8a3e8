#pragma once

namespace quarn {

// Bytes 0x80-0xFF of single-byte encodings as the WHATWG Encoding Standard's indexes give
// them, 0 for a byte they leave unassigned. These encodings are decoded from the tables on
// every system: iconv and Windows' code pages each differ from the standard in some bytes
// of them, or lack them.
extern const char16_t kIso8859_7[128];    // ISO-8859-7
extern const char16_t kIso8859_8[128];    // ISO-8859-8 (logical and visual order alike)
extern const char16_t kIso8859_10[128];   // ISO-8859-10
extern const char16_t kIso8859_14[128];   // ISO-8859-14
extern const char16_t kIso8859_16[128];   // ISO-8859-16
extern const char16_t kKoi8U[128];        // KOI8-U with the Belarusian ў and Ў of KOI8-RU
extern const char16_t kMacintosh[128];    // Mac OS Roman
extern const char16_t kWindows1255[128];  // windows-1255 (0xCA is U+05BA)
extern const char16_t kWindows1258[128];  // windows-1258, accents not combined

}  // namespace quarn
