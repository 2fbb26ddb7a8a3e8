#include "text/single_byte_tables.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "text/decode.h"
#include "text/encoding_labels.h"
#include "text/utf8.h"

namespace quarn {
namespace {

// Made with Python's codecs and the standard's known differences from them, never from
// quarn's own tables: see make_single_byte_reference.py beside it.
const char* const kReferencePath = QUARN_TEXT_TESTDATA_DIR "/single_byte_reference.txt";

// What bytes 0x80-0xFF decode to, by label: a code point, or nothing for an unassigned byte.
using Reference = std::map<std::string, std::vector<std::optional<char32_t>>>;

// Lines "label byte code-point-or-dash  # comment"; the bytes of a label in order.
Reference read_reference() {
  Reference reference;
  std::ifstream file(kReferencePath);
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line.front() == '#') continue;
    std::istringstream fields(line);
    std::string label, byte, value;
    fields >> label >> byte >> value;
    std::vector<std::optional<char32_t>>& bytes = reference[label];
    EXPECT_EQ(std::stoul(byte, nullptr, 16), 0x80 + bytes.size()) << line;
    if (value == "-") {
      bytes.emplace_back();
    } else {
      bytes.emplace_back(static_cast<char32_t>(std::stoul(value, nullptr, 16)));
    }
  }
  return reference;
}

// The single-byte encodings of the WHATWG Encoding Standard, each by one of its labels.
const char* const kSingleByteEncodings[] = {
    "ibm866",       "iso-8859-2",   "iso-8859-3",   "iso-8859-4",    "iso-8859-5",   "iso-8859-6",
    "iso-8859-7",   "iso-8859-8",   "iso-8859-8-i", "iso-8859-10",   "iso-8859-13",  "iso-8859-14",
    "iso-8859-15",  "iso-8859-16",  "koi8-r",       "koi8-u",        "macintosh",    "windows-874",
    "windows-1250", "windows-1251", "windows-1252", "windows-1253",  "windows-1254", "windows-1255",
    "windows-1256", "windows-1257", "windows-1258", "x-mac-cyrillic"};

std::string escaped(const std::string& bytes) {
  std::string out;
  char hex[5];
  for (char c : bytes) {
    std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
    out += hex;
  }
  return out;
}

TEST(SingleByteTables, EveryEncodingDecodedFromATableHasAReference) {
  const Reference reference = read_reference();
  ASSERT_FALSE(reference.empty()) << "no reference read from " << kReferencePath;
  for (const char* label : kSingleByteEncodings) {
    const Encoding* encoding = encoding_for_label(label);
    ASSERT_NE(encoding, nullptr) << label;
    EXPECT_EQ(encoding->scheme == Scheme::kTable, reference.contains(label))
        << label << ": a table of quarn's own and a reference go together";
  }
}

// Each byte 0x80-0xFF on its own, so that one wrong entry names itself.
TEST(SingleByteTables, EveryHighByteDecodesAsTheReferenceSays) {
  const Reference reference = read_reference();
  ASSERT_FALSE(reference.empty()) << "no reference read from " << kReferencePath;
  for (const auto& [label, code_points] : reference) {
    SCOPED_TRACE(label);
    ASSERT_EQ(code_points.size(), 128u);
    const Encoding* encoding = encoding_for_label(label);
    ASSERT_NE(encoding, nullptr);
    EXPECT_EQ(encoding->scheme, Scheme::kTable);
    for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
      std::string expected;
      if (const std::optional<char32_t>& code_point = code_points[byte - 0x80]) {
        append_utf8(*code_point, expected);
      } else {
        expected = kReplacementCharacter;
      }
      const std::string decoded = decode_body(std::string(1, static_cast<char>(byte)), label);
      char at[8];
      std::snprintf(at, sizeof at, "0x%02X", byte);
      EXPECT_EQ(escaped(decoded), escaped(expected)) << "byte " << at;
    }
  }
}

}  // namespace
}  // namespace quarn
