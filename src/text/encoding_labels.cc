/*
 * Maps charset labels to Encoding descriptions. A static table pairs each space-separated label
 * list with one Encoding built by the small helpers below. encoding_for_label normalises the label
 * and scans the table in order, returning a pointer into that static table, so every label of one
 * entry yields the same pointer for the life of the process. An entry either sends decoding to the
 * system converter, with iconv names and a Windows code page, or points at a single-byte table
 * decoded in-process.
 */
#include "text/encoding_labels.h"

#include <string>

#include "text/single_byte_tables.h"
#include "utils/ascii.h"

namespace quarn {
namespace {

struct LabelledEncoding {
  // Tokens must be separated by single spaces with none at either end; otherwise an empty token
  // would appear and would match an empty label.
  std::string_view labels;  // separated by spaces
  Encoding encoding;
};

// Gives up to two iconv names plus a code page, with the C1 rule off and no table.
Encoding legacy(unsigned code_page, const char* name, const char* other_name = nullptr) {
  return {Scheme::kLegacy, {name, other_name, nullptr}, code_page};
}
// Leaves the iconv names empty and the code page at zero, so this encoding never reaches the
// system converter.
Encoding from_table(const char16_t* bytes, bool c1_for_unassigned = false) {
  return {Scheme::kTable, {}, 0, c1_for_unassigned, bytes};
}
// Like legacy, but with the C1 rule on and a single iconv name.
Encoding windows(unsigned code_page, const char* name) {
  return {Scheme::kLegacy, {name, nullptr, nullptr}, code_page, true};
}

// The labels of the WHATWG Encoding Standard, as browsers read a charset. iconv and
// Windows serve the legacy encodings under the names and code pages that match the
// standard's tables most closely.
const std::array<LabelledEncoding, 40>& labelled_encodings() {
  // The static local is built on its first call. The initialiser has exactly 40 entries, matching
  // the array size; one more would not compile. GBK's labels and gb18030 sit in separate entries
  // with equal contents, so their pointers differ.
  static const std::array<LabelledEncoding, 40> table = {{
      {"unicode-1-1-utf-8 unicode11utf8 unicode20utf8 utf-8 utf8 x-unicode20utf8", {Scheme::kUtf8}},
      {"866 cp866 csibm866 ibm866", legacy(866, "IBM866", "CP866")},
      {"csisolatin2 iso-8859-2 iso-ir-101 iso8859-2 iso88592 iso_8859-2 iso_8859-2:1987 l2 "
       "latin2",
       legacy(28592, "ISO-8859-2")},
      {"csisolatin3 iso-8859-3 iso-ir-109 iso8859-3 iso88593 iso_8859-3 iso_8859-3:1988 l3 "
       "latin3",
       legacy(28593, "ISO-8859-3")},
      {"csisolatin4 iso-8859-4 iso-ir-110 iso8859-4 iso88594 iso_8859-4 iso_8859-4:1988 l4 "
       "latin4",
       legacy(28594, "ISO-8859-4")},
      {"csisolatincyrillic cyrillic iso-8859-5 iso-ir-144 iso8859-5 iso88595 iso_8859-5 "
       "iso_8859-5:1988",
       legacy(28595, "ISO-8859-5")},
      {"arabic asmo-708 csiso88596e csiso88596i csisolatinarabic ecma-114 iso-8859-6 "
       "iso-8859-6-e iso-8859-6-i iso-ir-127 iso8859-6 iso88596 iso_8859-6 iso_8859-6:1987",
       legacy(28596, "ISO-8859-6")},
      {"csisolatingreek ecma-118 elot_928 greek greek8 iso-8859-7 iso-ir-126 iso8859-7 "
       "iso88597 iso_8859-7 iso_8859-7:1987 sun_eu_greek",
       from_table(kIso8859_7)},
      {"csiso88598e csisolatinhebrew hebrew iso-8859-8 iso-8859-8-e iso-ir-138 iso8859-8 "
       "iso88598 iso_8859-8 iso_8859-8:1988 visual",
       from_table(kIso8859_8)},
      {"csiso88598i iso-8859-8-i logical", from_table(kIso8859_8)},
      {"csisolatin6 iso-8859-10 iso-ir-157 iso8859-10 iso885910 l6 latin6",
       from_table(kIso8859_10)},
      {"iso-8859-13 iso8859-13 iso885913", legacy(28603, "ISO-8859-13")},
      {"iso-8859-14 iso8859-14 iso885914", from_table(kIso8859_14)},
      {"csisolatin9 iso-8859-15 iso8859-15 iso885915 iso_8859-15 l9", legacy(28605, "ISO-8859-15")},
      {"iso-8859-16", from_table(kIso8859_16)},
      {"cskoi8r koi koi8 koi8-r koi8_r", legacy(20866, "KOI8-R")},
      {"koi8-ru koi8-u", from_table(kKoi8U)},
      {"csmacintosh mac macintosh x-mac-roman", from_table(kMacintosh)},
      {"dos-874 iso-8859-11 iso8859-11 iso885911 tis-620 windows-874", windows(874, "CP874")},
      {"cp1250 windows-1250 x-cp1250", windows(1250, "CP1250")},
      {"cp1251 windows-1251 x-cp1251", windows(1251, "CP1251")},
      {"ansi_x3.4-1968 ascii cp1252 cp819 csisolatin1 ibm819 iso-8859-1 iso-ir-100 iso8859-1 "
       "iso88591 iso_8859-1 iso_8859-1:1987 l1 latin1 us-ascii windows-1252 x-cp1252",
       windows(1252, "CP1252")},
      {"cp1253 windows-1253 x-cp1253", windows(1253, "CP1253")},
      {"cp1254 csisolatin5 iso-8859-9 iso-ir-148 iso8859-9 iso88599 iso_8859-9 "
       "iso_8859-9:1989 l5 latin5 windows-1254 x-cp1254",
       windows(1254, "CP1254")},
      {"cp1255 windows-1255 x-cp1255", from_table(kWindows1255, true)},
      {"cp1256 windows-1256 x-cp1256", windows(1256, "CP1256")},
      {"cp1257 windows-1257 x-cp1257", windows(1257, "CP1257")},
      {"cp1258 windows-1258 x-cp1258", from_table(kWindows1258, true)},
      {"x-mac-cyrillic x-mac-ukrainian", legacy(10017, "MACUKRAINIAN", "MACUKRAINE")},
      // The standard decodes GBK with the gb18030 decoder.
      {"chinese csgb2312 csiso58gb231280 gb2312 gb_2312 gb_2312-80 gbk iso-ir-58 x-gbk",
       legacy(54936, "GB18030")},
      {"gb18030", legacy(54936, "GB18030")},
      {"big5 big5-hkscs cn-big5 csbig5 x-x-big5", legacy(950, "BIG5-HKSCS")},
      {"cseucpkdfmtjapanese euc-jp x-euc-jp", legacy(20932, "EUC-JP")},
      {"csiso2022jp iso-2022-jp", legacy(50221, "ISO-2022-JP")},
      {"csshiftjis ms932 ms_kanji shift-jis shift_jis sjis windows-31j x-sjis",
       legacy(932, "CP932", "WINDOWS-31J")},
      {"cseuckr csksc56011987 euc-kr iso-ir-149 korean ks_c_5601-1987 ks_c_5601-1989 ksc5601 "
       "ksc_5601 windows-949",
       legacy(949, "CP949")},
      {"csiso2022kr hz-gb-2312 iso-2022-cn iso-2022-cn-ext iso-2022-kr", {Scheme::kReplacement}},
      {"unicodefffe utf-16be", {Scheme::kUtf16Be}},
      {"csunicode iso-10646-ucs-2 ucs-2 unicode unicodefeff utf-16 utf-16le", {Scheme::kUtf16Le}},
      {"x-user-defined", {Scheme::kUserDefined}},
  }};
  return table;
}

}  // namespace

const Encoding* encoding_for_label(std::string_view label) {
  // Leading and trailing white space is removed first. The tests show that tab, line feed, form
  // feed, carriage return and space are stripped, while a vertical tab or a non-breaking space
  // stays part of the label.
  label = trim_ascii_whitespace(label);
  std::string wanted;
  // Only ASCII letters change case. A label with any non-ASCII byte therefore matches no entry,
  // since every stored label is lowercase ASCII.
  for (char c : label) wanted += ascii_lower(c);
  for (const LabelledEncoding& entry : labelled_encodings()) {
    std::string_view labels = entry.labels;
    while (!labels.empty()) {
      // For the last token find returns npos, and substr with npos then takes the rest of the
      // list.
      std::size_t end = labels.find(' ');
      // Example: " Latin1\t" becomes "latin1", which matches a token in the windows-1252 entry and
      // returns that entry's Encoding.
      if (labels.substr(0, end) == wanted) return &entry.encoding;
      // This skips past the token and its space. After the last token it removes everything, which
      // ends the loop.
      labels.remove_prefix(end == std::string_view::npos ? labels.size() : end + 1);
    }
  }
  // Unknown labels come back as nullptr, and decode.cc then falls back to UTF-8.
  return nullptr;
}

}  // namespace quarn
