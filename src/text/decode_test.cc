/*
 * Table-driven tests run every DecodeCase through both decode_body and decode_owned_body, so both
 * entry points must produce the same text for each body and label. The cases cover byte-order
 * marks, charset labels, single-byte tables, legacy converters, the replacement encoding, and
 * malformed UTF-8 and UTF-16. A case whose GB18030 converter is missing on the running system is
 * skipped in both tests. One further test checks that the owned form gives back the caller's
 * buffer.
 */
#include "text/decode.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "text/encoding_labels.h"
#include "text/legacy_decoder.h"

namespace quarn {
namespace {

// When charset_label is nullopt, the body is decoded with no label at all.
struct DecodeCase {
  const char* description;
  std::string body;
  std::optional<std::string> charset_label;
  std::string expected;
};

// The replacement character's bytes, kept as a named string so expected values can be built by
// concatenation.
const std::string kReplacement = "\xEF\xBF\xBD";
const std::string kEuro = "\xE2\x82\xAC";

// Bodies containing zero bytes use the string constructor with an explicit length, because a plain
// literal would stop at the first zero. Adjacent literals are split where a hex escape would
// otherwise swallow following letters such as "abc".
std::vector<DecodeCase> decode_cases() {
  // The malformed UTF-8 cases follow the lead-byte bounds in decode_utf8. ED A0 80 gives three
  // replacements because ED allows at most 9F next, so A0 breaks the sequence and A0 and 80 are
  // then stray bytes. F4 90 80 80 gives four, since F4 allows at most 8F next.
  return {
      {"plain UTF-8 is unchanged", "export const a = \"\xC3\xA9\";", std::nullopt,
       "export const a = \"\xC3\xA9\";"},
      {"empty body", "", "utf-16le", ""},
      {"UTF-8 byte-order mark removed",
       "\xEF\xBB\xBF"
       "abc",
       std::nullopt, "abc"},
      {"UTF-16LE with mark",
       std::string("\xFF\xFE"
                   "a\0\xE9\0",
                   6),
       std::nullopt, "a\xC3\xA9"},
      {"UTF-16BE with mark", std::string("\xFE\xFF\0a\x20\xAC", 6), std::nullopt, "a" + kEuro},
      {"UTF-16LE surrogate pair", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), std::nullopt,
       "\xF0\x9F\x98\x80"},
      {"UTF-16BE odd trailing byte", std::string("\xFE\xFF\0a\x62", 5), std::nullopt,
       "a" + kReplacement},
      {"UTF-16LE lone high surrogate before a letter",
       std::string("\xFF\xFE\x3D\xD8"
                   "b\0",
                   6),
       std::nullopt, kReplacement + "b"},
      {"UTF-16LE lone low surrogate", std::string("\xFF\xFE\x00\xDE", 4), std::nullopt,
       kReplacement},
      {"UTF-16LE high surrogate then odd byte at the end",
       std::string("\xFF\xFE\x3D\xD8"
                   "b",
                   5),
       std::nullopt, kReplacement},
      {"windows-1252 charset",
       "a\x80"
       "b\xE9",
       "windows-1252", "a" + kEuro + "b\xC3\xA9"},
      {"windows-1252 unassigned byte is its C1 control", "\x81\x9D", "windows-1252",
       "\xC2\x81\xC2\x9D"},
      {"latin1 means windows-1252", "\x80", "latin1", kEuro},
      {"iso-8859-1 means windows-1252", "\x80", "iso-8859-1", kEuro},
      {"us-ascii means windows-1252", "\x80", "us-ascii", kEuro},
      {"iconv-served single-byte encoding", "\xC0", "koi8-r", "\xD1\x8E"},
      {"unassigned byte of a single-byte encoding", "a\xA5", "iso-8859-3", "a" + kReplacement},
      // Where iconv or Windows' code pages differ from the standard's tables.
      {"koi8-u keeps koi8-r's box drawing", "\x93\xAE", "koi8-u", "\u2320\u045E"},
      {"macintosh increment and Apple logo", "\xC6\xF0", "macintosh", "\u2206\uF8FF"},
      {"windows-1255 0xCA", "\xCA\x81", "windows-1255", "\u05BA\u0081"},
      {"iso-8859-8 macron and direction marks", "\xAF\xFD\xFE", "iso-8859-8", "\u00AF\u200E\u200F"},
      {"iso-8859-7 quotes and euro", "\xA1\xA2\xA4\xAE", "iso-8859-7",
       "\u2018\u2019\u20AC" + kReplacement},
      {"windows-1258 accent stays a combining mark", "a\xEC\x81", "windows-1258", "a\u0301\u0081"},
      {"multi-byte legacy encoding", "\x82\xA0", "shift_jis", "\xE3\x81\x82"},
      {"multi-byte sequence cut short at the end", "a\x82", "shift_jis", "a" + kReplacement},
      {"GBK decoded as gb18030", "\x81\x30\x81\x30", "gbk", "\xC2\x80"},
      // Windows' converter gives a surrogate pair for it.
      {"gb18030 four bytes for a character past U+FFFF", "\x94\x39\xFC\x36", "gb18030",
       "\xF0\x9F\x98\x80"},
      {"UTF-16LE named by charset", std::string("a\0b\0", 4), "utf-16", "ab"},
      {"UTF-16BE named by charset", std::string("\0a", 2), "utf-16be", "a"},
      {"replacement encoding", "anything", "iso-2022-kr", kReplacement},
      {"x-user-defined", "a\x80\xFF", "x-user-defined", "a\xEF\x9E\x80\xEF\x9F\xBF"},
      {"unknown charset falls back to UTF-8", "\xE2\x82\xAC", "klingon", kEuro},
      {"UTF-8 mark wins over charset", "\xEF\xBB\xBF\xE2\x82\xAC", "windows-1252", kEuro},
      {"UTF-16LE mark wins over charset",
       std::string("\xFF\xFE"
                   "a\0",
                   4),
       "windows-1252", "a"},
      {"malformed UTF-8: stray continuation bytes",
       "a\x80\xBF"
       "b",
       std::nullopt, "a" + kReplacement + kReplacement + "b"},
      {"malformed UTF-8: truncated three-byte sequence is one maximal subpart",
       "\xE2\x82"
       "b",
       std::nullopt, kReplacement + "b"},
      {"malformed UTF-8: truncated at the end", "a\xF0\x9F\x98", std::nullopt, "a" + kReplacement},
      {"malformed UTF-8: overlong forms", "\xC0\xAF\xE0\x80\xAF", std::nullopt,
       kReplacement + kReplacement + kReplacement + kReplacement + kReplacement},
      {"malformed UTF-8: surrogate", "\xED\xA0\x80", std::nullopt,
       kReplacement + kReplacement + kReplacement},
      {"malformed UTF-8: past U+10FFFF", "\xF4\x90\x80\x80", std::nullopt,
       kReplacement + kReplacement + kReplacement + kReplacement},
      {"malformed UTF-8: invalid lead bytes", "\xF5\xFF", std::nullopt,
       kReplacement + kReplacement},
      {"malformed UTF-8 after a mark", "\xEF\xBB\xBF\xFF", std::nullopt, kReplacement},
  };
}

// Test listings and failures name the case instead of dumping its bytes.
void PrintTo(const DecodeCase& c, std::ostream* out) {
  *out << c.description;
}

// This is a parameterised fixture with no state of its own; each test reads its case through
// GetParam.
class DecodeBodyTest : public testing::TestWithParam<DecodeCase> {};

// The returned view points into the case's own string, which outlives the decode call made with
// it.
std::optional<std::string_view> view(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return std::string_view(*text);
}

// Wine lacks some code pages that Windows has (GB18030): such a case cannot be checked there.
bool converter_missing(const DecodeCase& c) {
  // A case with no label, or with an unknown label, gets nullptr here and so is never skipped.
  const Encoding* encoding = c.charset_label ? encoding_for_label(*c.charset_label) : nullptr;
  // Only a legacy encoding on code page 54936 is skipped, and only when legacy_decoder_available
  // reports false for it.
  return encoding != nullptr && encoding->scheme == Scheme::kLegacy &&
         encoding->code_page == 54936 && !legacy_decoder_available(*encoding);
}

TEST_P(DecodeBodyTest, DecodesBorrowedBody) {
  const DecodeCase& c = GetParam();
  if (converter_missing(c)) GTEST_SKIP() << "no converter for this encoding here";
  EXPECT_EQ(decode_body(c.body, view(c.charset_label)), c.expected);
}

TEST_P(DecodeBodyTest, DecodesOwnedBodyTheSameWay) {
  const DecodeCase& c = GetParam();
  if (converter_missing(c)) GTEST_SKIP() << "no converter for this encoding here";
  // The case's body is copied into the by-value parameter, so the parameter is left intact for the
  // other test.
  EXPECT_EQ(decode_owned_body(c.body, view(c.charset_label)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, DecodeBodyTest, testing::ValuesIn(decode_cases()),
                         [](const testing::TestParamInfo<DecodeCase>& info) {
                           std::string name;
                           for (const char* p = info.param.description; *p != '\0'; ++p) {
                             // The cast is needed because std::isalnum is undefined for negative
                             // char values, which bytes above 0x7F would give.
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           }
                           return std::to_string(info.index) + "_" + name;
                         });

TEST(DecodeOwnedBody, KeepsTheBufferOfValidUtf8) {
  // The body is a megabyte of 'x' with a three-byte UTF-8 mark in front, so its size is 2^20 + 3
  // before decoding.
  std::string body(1 << 20, 'x');
  body.insert(0, "\xEF\xBB\xBF");
  // The data pointer is saved before the move so the result can be compared with it afterwards.
  const char* buffer = body.data();
  // The mark decides the encoding here, so the "utf-8" label is never consulted.
  std::string text = decode_owned_body(std::move(body), "utf-8");
  EXPECT_EQ(text.size(), std::size_t{1} << 20);
  // An equal pointer shows that the mark was removed in place and the text was not copied.
  EXPECT_EQ(text.data(), buffer);
}

}  // namespace
}  // namespace quarn
