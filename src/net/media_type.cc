/*
 * Checks that a Content-Type value holds only visible ASCII and tabs, then reads it with a cursor
 * over a string_view that each read consumes from the front: type, '/', subtype, then
 * ';'-separated name=value parameters. A parameter value is a token or a quoted string. Any
 * malformed piece rejects the whole value, so a charset already found is dropped too.
 * has_media_type only compares the part before the first ';' and does not parse it.
 */
#include "net/media_type.h"

#include "utils/ascii.h"

namespace quarn {
namespace {

// The characters a type, subtype or parameter name may hold; a space, '/', ';', '=' or '"' ends a
// token.
bool is_token_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Reads a media type ("type/subtype; name=value ...") from the front of the text.
class MediaTypeReader {
 public:
  explicit MediaTypeReader(std::string_view text) : rest_(text) {}

  bool at_end() const { return rest_.empty(); }
  void skip_spaces() {
    while (!rest_.empty() && (rest_.front() == ' ' || rest_.front() == '\t'))
      rest_.remove_prefix(1);
  }
  bool next_is(char c) const { return !rest_.empty() && rest_.front() == c; }
  bool take(char c) {
    if (!next_is(c)) return false;
    rest_.remove_prefix(1);
    return true;
  }
  // Takes the longest run of token characters; an empty run consumes nothing and gives nullopt, so
  // the caller fails at that spot.
  std::optional<std::string_view> token() {
    std::size_t length = 0;
    while (length < rest_.size() && is_token_char(rest_[length])) ++length;
    if (length == 0) return std::nullopt;
    std::string_view result = rest_.substr(0, length);
    rest_.remove_prefix(length);
    return result;
  }
  // A token or a quoted string with its escapes resolved.
  std::optional<std::string> value() {
    if (!take('"')) {
      std::optional<std::string_view> plain = token();
      return plain ? std::optional<std::string>(*plain) : std::nullopt;
    }
    std::string result;
    while (!rest_.empty()) {
      char c = rest_.front();
      rest_.remove_prefix(1);
      if (c == '"') return result;
      // A backslash keeps the next character as it is, so \" adds a quote without closing the
      // string; a backslash at the very end leaves the string unclosed.
      if (c == '\\') {
        if (rest_.empty()) return std::nullopt;
        c = rest_.front();
        rest_.remove_prefix(1);
      }
      result += c;
    }
    return std::nullopt;
  }

 private:
  std::string_view rest_;
};

}  // namespace

std::optional<std::string> charset_parameter(std::string_view content_type) {
  for (char c : content_type) {
    auto byte = static_cast<unsigned char>(c);
    // Tab is the only control byte allowed; any byte from 0x80 up, as in UTF-8 text, refuses the
    // whole value.
    if (byte != '\t' && (byte < 0x20 || byte > 0x7E)) return std::nullopt;
  }
  MediaTypeReader reader(content_type);
  reader.skip_spaces();
  // Type and subtype must both be non-empty, so "text/" fails here.
  if (!reader.token() || !reader.take('/') || !reader.token()) return std::nullopt;
  std::optional<std::string> charset;
  while (true) {
    reader.skip_spaces();
    if (reader.at_end()) break;
    if (!reader.take(';')) return std::nullopt;
    reader.skip_spaces();
    // An empty parameter is skipped, as browsers do; its ';' opens the next one.
    if (reader.at_end() || reader.next_is(';')) continue;
    std::optional<std::string_view> name = reader.token();
    if (!name || !reader.take('=')) return std::nullopt;
    std::optional<std::string> value = reader.value();
    if (!value) return std::nullopt;
    // Later parameters are still parsed, so "text/plain; charset=a; broken" gives nothing: it
    // fails at the missing '='.
    if (!charset && equals_ignoring_case(*name, "charset")) charset = std::move(*value);
  }
  return charset;
}

bool has_media_type(std::string_view content_type, std::string_view type) {
  // With no ';', find gives npos and substr keeps the whole value; trimming after the cut makes "
  // Text/HTML ; x" compare as "Text/HTML".
  return equals_ignoring_case(trim_ascii_whitespace(content_type.substr(0, content_type.find(';'))),
                              type);
}

}  // namespace quarn
