#include "config/quarn_config.h"

#include <cstddef>
#include <exception>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

#include "utils/fs.h"
#include "utils/utf8.h"

#ifndef QUARN_REGISTRY_HOST
#define QUARN_REGISTRY_HOST "raw.githubusercontent.com"
#endif

namespace quarn {
namespace {

using Json = nlohmann::json;

constexpr const char* kConfigFile = "quarn.json";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A number too large for a double, and where it stands in the text.
struct NumberSpan {
  std::size_t start;
  std::string token;
};

// Receives the parser's events and fills the record, refusing at the first event that breaks a
// reading rule. Only the outermost object's keys count; anything nested under another key is
// skipped unread, duplicate keys inside it included, since its content means nothing to us.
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
  bool binary(binary_t&) { return false; }  // only binary formats produce these

  bool start_object(std::size_t) { return on_open(Shape::kObject); }
  bool start_array(std::size_t) { return on_open(Shape::kArray); }
  bool end_object() { return on_close(); }
  bool end_array() { return on_close(); }

  bool key(string_t& name) {
    if (depth_ > 1) return true;
    if (!seen_keys_.insert(name).second) return false;
    field_ = field_named(name);
    return true;
  }

  bool parse_error(std::size_t position, const std::string& token, const Json::exception& error) {
    // 406: a number whose value overflows a double; the parser reports the offset just past it.
    if (error.id == 406 && token.size() <= position) {
      overflow_ = NumberSpan{position - token.size(), token};
    }
    return false;
  }

  std::optional<QuarnConfig> record() const {
    if (!complete_) return std::nullopt;
    return config_;
  }
  std::optional<NumberSpan> overflowing_number() const { return overflow_; }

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

  bool on_open(Shape shape) {
    if (depth_ == 0) {
      shape_ = shape;
    } else if (depth_ == 1 && !(shape_ == Shape::kObject && field_ == Field::kOther)) {
      return false;  // a container where a field wants a string or null
    }
    ++depth_;
    return true;
  }

  bool on_close() {
    if (--depth_ > 0) return true;
    complete_ = shape_ == Shape::kObject
                    ? seen_keys_.count("style_dir") > 0 && seen_keys_.count("components_dir") > 0
                    : elements_ == 3;
    return complete_;
  }

  bool on_value(Kind kind, std::string* text) {
    if (depth_ == 0) return false;  // a bare scalar holds no record
    if (depth_ > 1) return true;    // inside a skipped value
    if (shape_ == Shape::kArray) {
      if (elements_ == 3) return false;
      return store(static_cast<Field>(elements_++), kind, text);
    }
    return store(field_, kind, text);
  }

  bool store(Field field, Kind kind, std::string* text) {
    switch (field) {
      case Field::kStyleDir:
        if (kind != Kind::kString) return false;
        config_.style_dir = std::move(*text);
        return true;
      case Field::kComponentsDir:
        if (kind != Kind::kString) return false;
        config_.components_dir = std::move(*text);
        return true;
      case Field::kRegistryUrl:
        if (kind == Kind::kNull) return true;
        if (kind != Kind::kString) return false;
        config_.registry_url = std::move(*text);
        return true;
      case Field::kOther:
        return true;
    }
    return false;
  }

  QuarnConfig config_;  // registry_url stays absent unless the text gives one
  Shape shape_ = Shape::kNone;
  int depth_ = 0;  // containers open at the current event
  Field field_ = Field::kOther;
  std::set<std::string> seen_keys_;
  int elements_ = 0;
  bool complete_ = false;
  std::optional<NumberSpan> overflow_;
};

void append_quoted(std::string& out, std::string_view text) {
  static constexpr char kHexDigits[] = "0123456789abcdef";
  out += '"';
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default: {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20) {
          out += "\\u00";
          out += kHexDigits[byte >> 4];
          out += kHexDigits[byte & 0xF];
        } else {
          out += c;
        }
      }
    }
  }
  out += '"';
}

}  // namespace

QuarnConfig QuarnConfig::defaults() {
  return {"lib/utils.ts", "components/quarn",
          std::string("https://" QUARN_REGISTRY_HOST "/quarn/registry/main")};
}

QuarnConfig QuarnConfig::load() {
  Result<std::string> text = read_file(kConfigFile);
  if (!text) return defaults();
  std::optional<QuarnConfig> parsed = parse(*text);
  if (!parsed) return defaults();
  return *std::move(parsed);
}

Status QuarnConfig::save() const {
  return write_file_atomically(kConfigFile, serialize());
}

std::optional<QuarnConfig> QuarnConfig::parse(std::string_view text) {
  // The parser would skip a byte-order mark and take a NUL byte for the end of the text; to JSON
  // the first is not white space and the second cannot stand anywhere.
  if (!is_valid_utf8(text) || text.starts_with(kByteOrderMark) ||
      text.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  // The parser also refuses numbers beyond the range of a double, which are valid JSON and may
  // stand in a skipped value. Each one is replaced by 0 and the text read again: no field takes
  // a number, so this changes no outcome, and every round removes one such number.
  std::string patched;
  std::string_view input = text;
  while (true) {
    ConfigReader reader;
    bool accepted = false;
    try {
      accepted = Json::sax_parse(input.begin(), input.end(), &reader, Json::input_format_t::json,
                                 /*strict=*/true, /*ignore_comments=*/false);
    } catch (const std::exception&) {
      return std::nullopt;
    }
    if (accepted) return reader.record();
    std::optional<NumberSpan> number = reader.overflowing_number();
    if (!number || number->start > input.size() ||
        input.substr(number->start, number->token.size()) != number->token) {
      return std::nullopt;
    }
    std::string next;
    next.reserve(input.size());
    next.append(input.substr(0, number->start));
    next += '0';
    next.append(input.substr(number->start + number->token.size()));
    patched = std::move(next);
    input = patched;
  }
}

std::string QuarnConfig::serialize() const {
  std::string out = "{\n  \"style_dir\": ";
  append_quoted(out, style_dir);
  out += ",\n  \"components_dir\": ";
  append_quoted(out, components_dir);
  out += ",\n  \"registry_url\": ";
  if (registry_url) {
    append_quoted(out, *registry_url);
  } else {
    out += "null";
  }
  out += "\n}";
  return out;
}

}  // namespace quarn
