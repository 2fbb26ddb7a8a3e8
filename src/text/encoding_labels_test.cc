#include "text/encoding_labels.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "text/decode.h"
#include "text/legacy_decoder.h"

namespace quarn {
namespace {

// The WHATWG Encoding Standard's table of encodings and their labels, with a sample for
// each encoding: bytes and their text. The bytes decode differently in every other
// encoding and as UTF-8, so a label that is misspelt here or in the program (which then
// falls back to UTF-8), that names a neighbour, or whose iconv name this system does not
// know shows.
struct EncodingRow {
  const char* name;
  std::vector<const char*> labels;
  std::string bytes;
  std::string text;
  // What Windows gives where its code page lacks part of the standard's table.
  const char* windows_text = nullptr;
};

std::string expected_text(const EncodingRow& row) {
#ifdef _WIN32
  if (row.windows_text != nullptr) return row.windows_text;
#endif
  return row.text;
}

// Wine lacks the code pages of GB18030 and ISO-2022-JP that Windows has; there those
// encodings fall back to UTF-8, and their samples cannot be checked.
bool missing_here(const Encoding& encoding) {
  const bool wine_gap = encoding.code_page == 54936 || encoding.code_page == 50221;
  return encoding.scheme == Scheme::kLegacy && wine_gap && !legacy_decoder_available(encoding);
}

std::vector<EncodingRow> encoding_table() {
  return {
      {"UTF-8",
       {"unicode-1-1-utf-8", "unicode11utf8", "unicode20utf8", "utf-8", "utf8", "x-unicode20utf8"},
       "\xE2\x82\xAC",
       "€"},
      {"IBM866", {"866", "cp866", "csibm866", "ibm866"}, "\x80\xF0", "АЁ"},
      {"ISO-8859-2",
       {"csisolatin2", "iso-8859-2", "iso-ir-101", "iso8859-2", "iso88592", "iso_8859-2",
        "iso_8859-2:1987", "l2", "latin2"},
       "\xA1\xA2\xA3",
       "Ą˘Ł"},
      {"ISO-8859-3",
       {"csisolatin3", "iso-8859-3", "iso-ir-109", "iso8859-3", "iso88593", "iso_8859-3",
        "iso_8859-3:1988", "l3", "latin3"},
       "\xA1\xA6",
       "ĦĤ"},
      {"ISO-8859-4",
       {"csisolatin4", "iso-8859-4", "iso-ir-110", "iso8859-4", "iso88594", "iso_8859-4",
        "iso_8859-4:1988", "l4", "latin4"},
       "\xA1\xA2\xA3",
       "ĄĸŖ"},
      {"ISO-8859-5",
       {"csisolatincyrillic", "cyrillic", "iso-8859-5", "iso-ir-144", "iso8859-5", "iso88595",
        "iso_8859-5", "iso_8859-5:1988"},
       "\xB0\xD0",
       "Аа"},
      {"ISO-8859-6",
       {"arabic", "asmo-708", "csiso88596e", "csiso88596i", "csisolatinarabic", "ecma-114",
        "iso-8859-6", "iso-8859-6-e", "iso-8859-6-i", "iso-ir-127", "iso8859-6", "iso88596",
        "iso_8859-6", "iso_8859-6:1987"},
       "\xC7\xE1",
       "اف"},
      {"ISO-8859-7",
       {"csisolatingreek", "ecma-118", "elot_928", "greek", "greek8", "iso-8859-7", "iso-ir-126",
        "iso8859-7", "iso88597", "iso_8859-7", "iso_8859-7:1987", "sun_eu_greek"},
       "\xA2\xC1",
       "’Α"},
      {"ISO-8859-8",
       {"csiso88598e", "csisolatinhebrew", "hebrew", "iso-8859-8", "iso-8859-8-e", "iso-ir-138",
        "iso8859-8", "iso88598", "iso_8859-8", "iso_8859-8:1988", "visual"},
       "\xA4\xE0\xFA",
       "¤את"},
      {"ISO-8859-8-I", {"csiso88598i", "iso-8859-8-i", "logical"}, "\xA4\xE0\xFA", "¤את"},
      {"ISO-8859-10",
       {"csisolatin6", "iso-8859-10", "iso-ir-157", "iso8859-10", "iso885910", "l6", "latin6"},
       "\xA1\xA2\xA3",
       "ĄĒĢ"},
      {"ISO-8859-13", {"iso-8859-13", "iso8859-13", "iso885913"}, "\xA1\xC0", "”Ą"},
      {"ISO-8859-14", {"iso-8859-14", "iso8859-14", "iso885914"}, "\xA1\xA2", "Ḃḃ"},
      {"ISO-8859-15",
       {"csisolatin9", "iso-8859-15", "iso8859-15", "iso885915", "iso_8859-15", "l9"},
       "\xA1\xA4\xA6",
       "¡€Š"},
      {"ISO-8859-16", {"iso-8859-16"}, "\xA1\xA2\xA3", "ĄąŁ"},
      {"KOI8-R", {"cskoi8r", "koi", "koi8", "koi8-r", "koi8_r"}, "\xA4\xC0", "╓ю"},
      {"KOI8-U", {"koi8-ru", "koi8-u"}, "\xA4\xAE", "єў"},
      {"macintosh", {"csmacintosh", "mac", "macintosh", "x-mac-roman"}, "\x80\xA5", "Ä•"},
      {"windows-874",
       {"dos-874", "iso-8859-11", "iso8859-11", "iso885911", "tis-620", "windows-874"},
       "\x80\xA1",
       "€ก"},
      {"windows-1250", {"cp1250", "windows-1250", "x-cp1250"}, "\x8C\xA5", "ŚĄ"},
      {"windows-1251", {"cp1251", "windows-1251", "x-cp1251"}, "\xC0\xE0", "Аа"},
      {"windows-1252",
       {"ansi_x3.4-1968", "ascii", "cp1252", "cp819", "csisolatin1", "ibm819", "iso-8859-1",
        "iso-ir-100", "iso8859-1", "iso88591", "iso_8859-1", "iso_8859-1:1987", "l1", "latin1",
        "us-ascii", "windows-1252", "x-cp1252"},
       "\x80\x8C\xD0",
       "€ŒÐ"},
      {"windows-1253", {"cp1253", "windows-1253", "x-cp1253"}, "\xA2\xC1", "ΆΑ"},
      {"windows-1254",
       {"cp1254", "csisolatin5", "iso-8859-9", "iso-ir-148", "iso8859-9", "iso88599", "iso_8859-9",
        "iso_8859-9:1989", "l5", "latin5", "windows-1254", "x-cp1254"},
       "\xD0\xFD",
       "Ğı"},
      {"windows-1255", {"cp1255", "windows-1255", "x-cp1255"}, "\xA4\xE0", "₪א"},
      {"windows-1256", {"cp1256", "windows-1256", "x-cp1256"}, "\x81\xC7", "پا"},
      {"windows-1257", {"cp1257", "windows-1257", "x-cp1257"}, "\x80\xC0", "€Ą"},
      {"windows-1258", {"cp1258", "windows-1258", "x-cp1258"}, "\xC3\xF5", "Ăơ"},
      {"x-mac-cyrillic", {"x-mac-cyrillic", "x-mac-ukrainian"}, "\x80\xA2", "АҐ"},
      {"GBK",
       {"chinese", "csgb2312", "csiso58gb231280", "gb2312", "gb_2312", "gb_2312-80", "gbk",
        "iso-ir-58", "x-gbk"},
       "\xB0\xA1",
       "啊"},
      {"gb18030", {"gb18030"}, "\x81\x30\x81\x30\xB0\xA1", "\xC2\x80啊"},
      // The second character comes from the HKSCS extension, which code page 950 lacks.
      {"Big5",
       {"big5", "big5-hkscs", "cn-big5", "csbig5", "x-x-big5"},
       "\xB0\xA1\x88\x40",
       "陛㇀",
       "陛\xEF\xBF\xBD@"},
      {"EUC-JP", {"cseucpkdfmtjapanese", "euc-jp", "x-euc-jp"}, "\xB0\xA1\x8E\xB1", "亜ｱ"},
      {"ISO-2022-JP", {"csiso2022jp", "iso-2022-jp"}, "\x1B$B0!\x1B(B", "亜"},
      // The second character comes from Microsoft's extension.
      {"Shift_JIS",
       {"csshiftjis", "ms932", "ms_kanji", "shift-jis", "shift_jis", "sjis", "windows-31j",
        "x-sjis"},
       "\x88\x9F\x87\x40",
       "亜①"},
      // The second character comes from Microsoft's extension.
      {"EUC-KR",
       {"cseuckr", "csksc56011987", "euc-kr", "iso-ir-149", "korean", "ks_c_5601-1987",
        "ks_c_5601-1989", "ksc5601", "ksc_5601", "windows-949"},
       "\xB0\xA1\x81\x41",
       "가갂"},
      // Its name is not one of its labels.
      {"replacement",
       {"csiso2022kr", "hz-gb-2312", "iso-2022-cn", "iso-2022-cn-ext", "iso-2022-kr"},
       "\x1B$)C\x0E\x30\x21\x0F",
       "\xEF\xBF\xBD"},
      {"UTF-16BE", {"unicodefffe", "utf-16be"}, std::string("\0A\x04\x10", 4), "AА"},
      {"UTF-16LE",
       {"csunicode", "iso-10646-ucs-2", "ucs-2", "unicode", "unicodefeff", "utf-16", "utf-16le"},
       std::string("A\0\x10\x04", 4),
       "AА"},
      {"x-user-defined", {"x-user-defined"}, "a\x80\xFF", "a\xEF\x9E\x80\xEF\x9F\xBF"},
  };
}

// `bytes` decoded with `label` as the charset.
std::string decoded_as(const std::string& bytes, const char* label) {
  return decode_body(bytes, std::string_view(label));
}

// Encodings that one converter serves decode everything alike.
bool same_decoder(const Encoding& a, const Encoding& b) {
  if (a.scheme != b.scheme) return false;
  if (a.scheme == Scheme::kTable) return a.table == b.table;
  if (a.scheme != Scheme::kLegacy) return true;
  return std::string(a.iconv_names[0]) == b.iconv_names[0];
}

TEST(EncodingLabels, EveryLabelOfTheStandardNamesItsEncoding) {
  for (const EncodingRow& row : encoding_table()) {
    for (const char* label : row.labels) {
      SCOPED_TRACE(std::string(label) + " of " + row.name);
      const Encoding* encoding = encoding_for_label(label);
      ASSERT_NE(encoding, nullptr);
      EXPECT_EQ(encoding, encoding_for_label(row.labels.front()));
      if (missing_here(*encoding)) continue;
      EXPECT_EQ(decoded_as(row.bytes, label), expected_text(row));
    }
  }
}

TEST(EncodingLabels, SamplesTellTheEncodingsApart) {
  const std::vector<EncodingRow> table = encoding_table();
  for (const EncodingRow& row : table) {
    const Encoding* own = encoding_for_label(row.labels.front());
    ASSERT_NE(own, nullptr) << row.name;
    if (missing_here(*own)) continue;
    if (own->scheme != Scheme::kUtf8) {
      EXPECT_NE(decode_body(row.bytes, std::nullopt), expected_text(row)) << row.name;
    }
    for (const EncodingRow& other : table) {
      const Encoding* neighbour = encoding_for_label(other.labels.front());
      ASSERT_NE(neighbour, nullptr) << other.name;
      if (same_decoder(*own, *neighbour) || missing_here(*neighbour)) continue;
      EXPECT_NE(decoded_as(row.bytes, other.labels.front()), expected_text(row))
          << row.name << " read as " << other.name;
    }
  }
}

// ASCII case and the white space of HTML around a label do not matter; nothing else is
// forgiven.
TEST(EncodingLabels, MatchIgnoringAsciiCaseAndSurroundingWhiteSpace) {
  const std::pair<const char*, const char*> same[] = {{"WINDOWS-1252", "windows-1252"},
                                                      {" latin1\t", "windows-1252"},
                                                      {"\n\f\rUS-ASCII ", "windows-1252"},
                                                      {"Utf8", "utf-8"}};
  for (const auto& [label, canonical] : same) {
    ASSERT_NE(encoding_for_label(canonical), nullptr) << canonical;
    EXPECT_EQ(encoding_for_label(label), encoding_for_label(canonical)) << '"' << label << '"';
  }
  // Near misses of real labels, and names that other software knows but browsers do not.
  for (const char* label :
       {"",          "windows 1252", "windows-1252\v", "latin1\xC2\xA0", "cp",          "utf-8-",
        "iso8859_2", "x-cp125O",     "latin-1",        "koi8r",          "shiftjis",    "utf-16-le",
        "cp936",     "euc-cn",       "utf-32",         "replacement",    "iso-8859-12", "x-mac-ce",
        "tis620",    "ucs-4"}) {
    EXPECT_EQ(encoding_for_label(label), nullptr) << '"' << label << '"';
  }
}

}  // namespace
}  // namespace quarn
