/*
 * Table-driven checks of the two Content-Type helpers. Each case pairs an input with the expected
 * result, and a failing expectation prints the input in quotes. The cases cover quoting, escapes,
 * case, empty parameters, a repeated charset and the inputs that make the whole value unreadable.
 */
#include "net/media_type.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quarn {
namespace {

// Spaces inside quotes stay part of the value, as " cp1252 " shows, while unquoted spaces and tabs
// around parameters are skipped. The byte \xC3 is outside visible ASCII, so it refuses even a
// charset that comes before it.
TEST(CharsetParameter, ReadsTheFirstCharsetOfAWellFormedMediaType) {
  const struct {
    const char* content_type;
    std::optional<std::string> charset;
  } cases[] = {
      {"text/plain; charset=windows-1252", "windows-1252"},
      {"text/plain;charset=iso-8859-1", "iso-8859-1"},
      {"text/plain; charset=\"Windows-1252\"", "Windows-1252"},
      {"TEXT/PLAIN ; Charset=\" cp1252 \"", " cp1252 "},
      {"text/plain; charset=\"a\\\"b\"", "a\"b"},
      {"text/plain; format=flowed; charset=cp1252", "cp1252"},
      {"text/plain; charset=cp1252; charset=utf-8", "cp1252"},
      {"text/plain;;charset=windows-1252", "windows-1252"},
      {"text/plain; ; charset=windows-1252", "windows-1252"},
      {"text/plain;\tcharset=utf-8\t", "utf-8"},
      {"text/plain", std::nullopt},
      {"text/plain; format=flowed", std::nullopt},
      // Not a media type, or not one a browser would read: no charset at all.
      {"text/plain; charset=windows-1252; title=\xC3\xA9", std::nullopt},
      {"text/plain;\x01 charset=windows-1252", std::nullopt},
      {"charset=windows-1252", std::nullopt},
      {"text/plain; charset=windows-1252; broken", std::nullopt},
      {"text/plain; charset=\"windows-1252", std::nullopt},
      {"text/; charset=utf-8", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(charset_parameter(c.content_type), c.charset) << '"' << c.content_type << '"';
  }
}

// "text/htmlx" fails because the whole part before ';' is compared, not a prefix, and a type named
// inside a parameter is never looked at.
TEST(HasMediaType, ComparesTheTypeWithoutParametersCaseOrSpaces) {
  EXPECT_TRUE(has_media_type("text/html", "text/html"));
  EXPECT_TRUE(has_media_type(" Text/HTML ; charset=utf-8", "text/html"));
  EXPECT_TRUE(has_media_type("application/xhtml+xml;q=1", "application/xhtml+xml"));
  EXPECT_FALSE(has_media_type("text/htmlx", "text/html"));
  EXPECT_FALSE(has_media_type("text/plain; note=text/html", "text/html"));
  EXPECT_FALSE(has_media_type("", "text/html"));
}

}  // namespace
}  // namespace quarn
