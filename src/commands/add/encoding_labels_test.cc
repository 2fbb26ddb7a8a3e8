#include "commands/add/encoding_labels.h"

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "commands/add/decode.h"
#include "commands/add/legacy_decoder.h"

namespace quarn {
namespace {

// One row for each encoding of the label table: a label, bytes, and their text. The bytes
// decode differently in every other encoding and as UTF-8, so an iconv name that this
// system does not know (which falls back to UTF-8) or that names a neighbour shows.
struct Sample {
  const char* label;
  std::string bytes;
  std::string text;
  // What Windows gives where its code page lacks part of the standard's table.
  const char* windows_text = nullptr;
};

std::string expected_text(const Sample& sample) {
#ifdef _WIN32
  if (sample.windows_text != nullptr) return sample.windows_text;
#endif
  return sample.text;
}

// Wine lacks the code pages of GB18030 and ISO-2022-JP that Windows has; there those
// encodings fall back to UTF-8, and their samples cannot be checked.
bool missing_here(const Encoding& encoding) {
  const bool wine_gap = encoding.code_page == 54936 || encoding.code_page == 50221;
  return encoding.scheme == Scheme::kLegacy && wine_gap && !legacy_decoder_available(encoding);
}

std::vector<Sample> samples() {
  return {
      {"utf-8", "\xE2\x82\xAC", "€"},
      {"ibm866", "\x80\xF0", "АЁ"},
      {"iso-8859-2", "\xA1\xA2\xA3", "Ą˘Ł"},
      {"iso-8859-3", "\xA1\xA6", "ĦĤ"},
      {"iso-8859-4", "\xA1\xA2\xA3", "ĄĸŖ"},
      {"iso-8859-5", "\xB0\xD0", "Аа"},
      {"iso-8859-6", "\xC7\xE1", "اف"},
      {"iso-8859-7", "\xA2\xC1", "’Α"},
      {"iso-8859-8", "\xA4\xE0\xFA", "¤את"},
      {"iso-8859-8-i", "\xA4\xE0\xFA", "¤את"},
      {"iso-8859-10", "\xA1\xA2\xA3", "ĄĒĢ"},
      {"iso-8859-13", "\xA1\xC0", "”Ą"},
      {"iso-8859-14", "\xA1\xA2", "Ḃḃ"},
      {"iso-8859-15", "\xA1\xA4\xA6", "¡€Š"},
      {"iso-8859-16", "\xA1\xA2\xA3", "ĄąŁ"},
      {"koi8-r", "\xA4\xC0", "╓ю"},
      {"koi8-u", "\xA4\xAE", "єў"},
      {"macintosh", "\x80\xA5", "Ä•"},
      {"windows-874", "\x80\xA1", "€ก"},
      {"windows-1250", "\x8C\xA5", "ŚĄ"},
      {"windows-1251", "\xC0\xE0", "Аа"},
      {"windows-1252", "\x80\x8C\xD0", "€ŒÐ"},
      {"windows-1253", "\xA2\xC1", "ΆΑ"},
      {"windows-1254", "\xD0\xFD", "Ğı"},
      {"windows-1255", "\xA4\xE0", "₪א"},
      {"windows-1256", "\x81\xC7", "پا"},
      {"windows-1257", "\x80\xC0", "€Ą"},
      {"windows-1258", "\xC3\xF5", "Ăơ"},
      {"x-mac-cyrillic", "\x80\xA2", "АҐ"},
      {"gbk", "\xB0\xA1", "啊"},
      {"gb18030", "\x81\x30\x81\x30\xB0\xA1", "\xC2\x80啊"},
      // The second from the HKSCS extension, which code page 950 lacks.
      {"big5", "\xB0\xA1\x88\x40", "陛㇀", "陛\xEF\xBF\xBD@"},
      {"euc-jp", "\xB0\xA1\x8E\xB1", "亜ｱ"},
      {"iso-2022-jp", "\x1B$B0!\x1B(B", "亜"},
      {"shift_jis", "\x88\x9F\x87\x40", "亜①"},  // the second from Microsoft's extension
      {"euc-kr", "\xB0\xA1\x81\x41", "가갂"},    // the second from Microsoft's extension
      {"iso-2022-kr", "\x1B$)C\x0E\x30\x21\x0F", "\xEF\xBF\xBD"},
      {"utf-16be", std::string("\0A\x04\x10", 4), "AА"},
      {"utf-16le", std::string("A\0\x10\x04", 4), "AА"},
      {"x-user-defined", "a\x80\xFF", "a\xEF\x9E\x80\xEF\x9F\xBF"},
  };
}

std::string decoded_as(const std::string& bytes, const char* label) {
  return decode_body(bytes, "text/plain; charset=" + std::string(label));
}

// Encodings that one converter serves decode everything alike.
bool same_decoder(const Encoding& a, const Encoding& b) {
  if (a.scheme != b.scheme) return false;
  if (a.scheme == Scheme::kTable) return a.table == b.table;
  if (a.scheme != Scheme::kLegacy) return true;
  return std::string(a.iconv_names[0]) == b.iconv_names[0];
}

TEST(EncodingLabels, EachEncodingDecodesItsSample) {
  for (const Sample& sample : samples()) {
    const Encoding* encoding = encoding_for_label(sample.label);
    ASSERT_NE(encoding, nullptr) << sample.label;
    if (missing_here(*encoding)) {
      std::cout << "not on this system: " << sample.label << "\n";
      continue;
    }
    EXPECT_EQ(decoded_as(sample.bytes, sample.label), expected_text(sample)) << sample.label;
  }
}

TEST(EncodingLabels, SamplesTellTheEncodingsApart) {
  const std::vector<Sample> all = samples();
  for (const Sample& sample : all) {
    const Encoding* own = encoding_for_label(sample.label);
    ASSERT_NE(own, nullptr) << sample.label;
    if (missing_here(*own)) continue;
    if (own->scheme != Scheme::kUtf8) {
      EXPECT_NE(decode_body(sample.bytes, std::nullopt), expected_text(sample)) << sample.label;
    }
    for (const Sample& other : all) {
      const Encoding* neighbour = encoding_for_label(other.label);
      ASSERT_NE(neighbour, nullptr) << other.label;
      if (same_decoder(*own, *neighbour) || missing_here(*neighbour)) continue;
      EXPECT_NE(decoded_as(sample.bytes, other.label), expected_text(sample))
          << sample.label << " read as " << other.label;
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
  for (const char* label :
       {"", "windows 1252", "windows-1252\v", "latin1\xC2\xA0", "cp", "utf-8-"}) {
    EXPECT_EQ(encoding_for_label(label), nullptr) << '"' << label << '"';
  }
}

}  // namespace
}  // namespace quarn
