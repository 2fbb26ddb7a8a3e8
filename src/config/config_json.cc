// quarn.json: its reading rules, and a reason in a few words for a text that breaks one.
#include "config/json_reader.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <set>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "text/utf8.h"
#include "utils/ascii.h"

namespace quarn {
namespace {

using Json = nlohmann::json;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr const char* kFieldNames[] = {"style_dir", "components_dir", "registry_url"};

// "line L, column C" of the character at byte `offset`; columns count characters, as an
// editor shows them, not bytes.
std::string position_of(std::string_view text, std::size_t offset) {
  const std::string_view before = text.substr(0, std::min(offset, text.size()));
  const std::size_t newline = before.rfind('\n');
  const std::size_t line_start = newline == std::string_view::npos ? 0 : newline + 1;
  std::size_t column = 1;
  for (char c : before.substr(line_start)) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++column;
  }
  const auto lines = std::count(before.begin(), before.end(), '\n');
  return "line " + std::to_string(lines + 1) + ", column " + std::to_string(column);
}

// A key as a reason shows it: quoted as in JSON, and with DEL and the C1 controls escaped too,
// since the reason is printed to a terminal.
std::string shown_key(std::string_view name) {
  const std::string quoted = json_quoted(name);
  std::string shown;
  for (std::size_t i = 0; i < quoted.size(); ++i) {
    const auto byte = static_cast<unsigned char>(quoted[i]);
    const auto next = i + 1 < quoted.size() ? static_cast<unsigned char>(quoted[i + 1]) : 0;
    if (byte == 0x7F || (byte == 0xC2 && next >= 0x80 && next <= 0x9F)) {
      const unsigned code = byte == 0x7F ? byte : next;
      static constexpr char kHexDigits[] = "0123456789abcdef";
      shown += "\\u00";
      shown += kHexDigits[code >> 4];
      shown += kHexDigits[code & 0xF];
      if (byte == 0xC2) ++i;
    } else {
      shown += quoted[i];
    }
  }
  return shown;
}

// A number too large for a double, and where it stands in the text.
struct NumberSpan {
  std::size_t start;
  std::string token;
};

// Receives the parser's events and fills the record, refusing at the first event that breaks a
// reading rule and keeping why. Only the outermost object's keys count; anything nested under
// another key is skipped unread, duplicate keys inside it included, since its content means
// nothing to us.
class ConfigReader {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  bool null() { return on_value(Kind::kNull, nullptr); }
  bool boolean(bool) { return on_value(Kind::kOther, nullptr); }
  bool number_integer(number_integer_t) { return on_value(Kind::kOther, nullptr); }
  bool number_unsigned(number_unsigned_t) { return on_value(Kind::kOther, nullptr); }
  bool number_float(number_float_t, const string_t&) { return on_value(Kind::kOther, nullptr); }
  bool string(string_t& text) { return on_value(Kind::kString, &text); }
  bool binary(binary_t&) { return refuse("not JSON text"); }  // only binary formats give these

  bool start_object(std::size_t) { return on_open(Shape::kObject); }
  bool start_array(std::size_t) { return on_open(Shape::kArray); }
  bool end_object() { return on_close(); }
  bool end_array() { return on_close(); }

  bool key(string_t& name) {
    if (depth_ > 1) return true;
    if (!seen_keys_.insert(name).second) return refuse("duplicate key " + shown_key(name));
    field_ = field_named(name);
    return true;
  }

  // `position` counts the characters read, the offending one included.
  bool parse_error(std::size_t position, const std::string& token, const Json::exception& error) {
    // 406: a number whose value overflows a double; the parser reports the offset just past it.
    if (error.id == 406 && token.size() <= position) {
      overflow_ = NumberSpan{position - token.size(), token};
    }
    syntax_error_at_ = position > 0 ? position - 1 : 0;
    return refuse("JSON syntax error");
  }

  tl::expected<QuarnConfig, std::string> record() const {
    if (!complete_ || !reason_.empty()) return tl::unexpected(reason_);
    return config_;
  }
  std::optional<NumberSpan> overflowing_number() const { return overflow_; }
  // Where the parser found the text not to be JSON: the offset of the character it stopped at.
  std::optional<std::size_t> syntax_error_at() const { return syntax_error_at_; }

 private:
  enum class Shape { kNone, kObject, kArray };
  enum class Kind { kString, kNull, kOther };
  // The first three double as the positions of the array form.
  enum class Field { kStyleDir = 0, kComponentsDir = 1, kRegistryUrl = 2, kOther };

  static Field field_named(const std::string& name) {
    if (name == "style_dir") return Field::kStyleDir;
    if (name == "components_dir") return Field::kComponentsDir;
    if (name == "registry_url") return Field::kRegistryUrl;
    return Field::kOther;
  }

  static std::string wrong_type(Field field) {
    if (field == Field::kRegistryUrl) return "registry_url must be a string or null";
    return std::string(kFieldNames[static_cast<int>(field)]) + " must be a string";
  }

  bool refuse(std::string reason) {
    if (reason_.empty()) reason_ = std::move(reason);
    return false;
  }

  bool on_open(Shape shape) {
    if (depth_ == 0) {
      shape_ = shape;
    } else if (depth_ == 1 && shape_ == Shape::kArray) {
      if (elements_ == 3) return refuse(kArrayLength);
      return refuse(wrong_type(static_cast<Field>(elements_)));
    } else if (depth_ == 1 && field_ != Field::kOther) {
      return refuse(wrong_type(field_));
    }
    ++depth_;
    return true;
  }

  bool on_close() {
    if (--depth_ > 0) return true;
    if (shape_ == Shape::kArray) {
      complete_ = elements_ == 3;
      return complete_ || refuse(kArrayLength);
    }
    for (const char* name : {kFieldNames[0], kFieldNames[1]}) {
      if (seen_keys_.count(name) > 0) continue;
      for (const std::string& seen : seen_keys_) {
        if (equals_ignoring_case(seen, name)) {
          return refuse("key " + shown_key(seen) + " should read " + name);
        }
      }
      return refuse(std::string("missing key ") + name);
    }
    complete_ = true;
    return true;
  }

  bool on_value(Kind kind, std::string* text) {
    if (depth_ == 0) return refuse("not a JSON object");  // a bare scalar holds no record
    if (depth_ > 1) return true;                          // inside a skipped value
    if (shape_ == Shape::kArray) {
      if (elements_ == 3) return refuse(kArrayLength);
      return store(static_cast<Field>(elements_++), kind, text);
    }
    return store(field_, kind, text);
  }

  bool store(Field field, Kind kind, std::string* text) {
    if (field == Field::kOther) return true;
    if (field == Field::kRegistryUrl && kind == Kind::kNull) return true;
    if (kind != Kind::kString) return refuse(wrong_type(field));
    switch (field) {
      case Field::kStyleDir:
        config_.style_dir = std::move(*text);
        break;
      case Field::kComponentsDir:
        config_.components_dir = std::move(*text);
        break;
      default:
        config_.registry_url = std::move(*text);
    }
    return true;
  }

  static constexpr const char* kArrayLength = "an array must hold exactly 3 values";

  QuarnConfig config_;  // registry_url stays absent unless the text gives one
  Shape shape_ = Shape::kNone;
  int depth_ = 0;  // containers open at the current event
  Field field_ = Field::kOther;
  std::set<std::string> seen_keys_;
  int elements_ = 0;
  bool complete_ = false;
  std::string reason_;
  std::optional<NumberSpan> overflow_;
  std::optional<std::size_t> syntax_error_at_;
};

// The offset in the original text of `offset` in the text that `patches` made, each patch a
// number replaced by "0", in the order applied.
std::size_t unpatched_offset(std::size_t offset, const std::vector<NumberSpan>& patches) {
  for (auto patch = patches.rbegin(); patch != patches.rend(); ++patch) {
    if (offset > patch->start) offset += patch->token.size() - 1;
  }
  return offset;
}

}  // namespace

tl::expected<QuarnConfig, std::string> read_config_json(std::string_view text) {
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    return tl::unexpected<std::string>("empty file");
  }
  // The parser would skip a byte-order mark and take a NUL byte for the end of the text; to JSON
  // the first is not white space and the second cannot stand anywhere.
  if (std::size_t valid = valid_utf8_prefix(text); valid < text.size()) {
    return tl::unexpected("invalid UTF-8 at " + position_of(text, valid));
  }
  if (text.starts_with(kByteOrderMark)) {
    return tl::unexpected<std::string>("byte-order mark at the start");
  }
  if (std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
    return tl::unexpected("NUL character at " + position_of(text, nul));
  }
  // The parser also refuses numbers beyond the range of a double, which are valid JSON and may
  // stand in a skipped value. Each one is replaced by 0 and the text read again: no field takes
  // a number, so this changes no outcome, and every round removes one such number.
  std::string patched;
  std::string_view input = text;
  std::vector<NumberSpan> patches;
  while (true) {
    ConfigReader reader;
    bool accepted = false;
    try {
      accepted = Json::sax_parse(input.begin(), input.end(), &reader, Json::input_format_t::json,
                                 /*strict=*/true, /*ignore_comments=*/false);
    } catch (const std::exception&) {
      return tl::unexpected<std::string>("not readable as JSON");
    }
    std::optional<NumberSpan> number = reader.overflowing_number();
    if (accepted || !number || number->start > input.size() ||
        input.substr(number->start, number->token.size()) != number->token) {
      if (std::optional<std::size_t> offset = reader.syntax_error_at(); offset && !accepted) {
        return tl::unexpected("JSON syntax error at " +
                              position_of(text, unpatched_offset(*offset, patches)));
      }
      return reader.record();
    }
    std::string next;
    next.reserve(input.size());
    next.append(input.substr(0, number->start));
    next += '0';
    next.append(input.substr(number->start + number->token.size()));
    patched = std::move(next);
    input = patched;
    patches.push_back(*std::move(number));
  }
}

}  // namespace quarn
