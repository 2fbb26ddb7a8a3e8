/*
 * Turns an HTTP response body into UTF-8 text the way browsers read it. choose_encoding picks the
 * encoding from a byte-order mark, else from the Content-Type charset looked up in the WHATWG
 * label table, else UTF-8. decode_as then hands the bytes to the UTF-8, UTF-16 or x-user-defined
 * decoders written here, or to iconv. Each decoder writes a replacement character where it cannot
 * read, so decoding never fails, and an encoding this system's iconv does not know falls back to
 * the UTF-8 decoder. decode_owned_body skips decoding when the choice is UTF-8 and the bytes are
 * already valid.
 */
#include "commands/add/decode.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstdint>

#include "utils/utf8.h"

namespace quarn {
namespace {

// Appended by every decoder here wherever input cannot be decoded.
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// kIconv goes through iconv under the entry's iconv_names; every other scheme is decoded by code
// in this file.
enum class Scheme { kUtf8, kUtf16Le, kUtf16Be, kReplacement, kUserDefined, kIconv };

struct Encoding {
  Scheme scheme;
  // Names iconv may know the encoding by, tried in order: glibc and libiconv differ.
  std::array<const char*, 3> iconv_names{};
  // The windows-* code pages give their unassigned bytes 0x80-0x9F the C1 control of the
  // same value, where iconv reports an invalid byte.
  bool c1_for_unassigned = false;
};

struct LabelledEncoding {
  std::string_view labels;  // separated by spaces
  Encoding encoding;
};

// Up to two names; the third slot stays nullptr, which is where open_converter stops trying.
Encoding legacy(const char* name, const char* other_name = nullptr) {
  return {Scheme::kIconv, {name, other_name, nullptr}};
}
// Sets c1_for_unassigned, so bytes 0x80-0x9F that iconv rejects still decode.
Encoding windows(const char* name) {
  return {Scheme::kIconv, {name, nullptr, nullptr}, true};
}

// The labels of the WHATWG Encoding Standard, as browsers read a charset. iconv serves the
// legacy encodings under the names that match the standard's tables most closely.
const std::array<LabelledEncoding, 40>& labelled_encodings() {
  // encoding_for_label scans the rows in order and returns the first row whose label list holds
  // the wanted label. Several rows share one iconv name, for example iso-8859-8 and iso-8859-8-i,
  // or gbk and gb18030.
  static const std::array<LabelledEncoding, 40> table = {{
      {"unicode-1-1-utf-8 unicode11utf8 unicode20utf8 utf-8 utf8 x-unicode20utf8", {Scheme::kUtf8}},
      {"866 cp866 csibm866 ibm866", legacy("IBM866", "CP866")},
      {"csisolatin2 iso-8859-2 iso-ir-101 iso8859-2 iso88592 iso_8859-2 iso_8859-2:1987 l2 "
       "latin2",
       legacy("ISO-8859-2")},
      {"csisolatin3 iso-8859-3 iso-ir-109 iso8859-3 iso88593 iso_8859-3 iso_8859-3:1988 l3 "
       "latin3",
       legacy("ISO-8859-3")},
      {"csisolatin4 iso-8859-4 iso-ir-110 iso8859-4 iso88594 iso_8859-4 iso_8859-4:1988 l4 "
       "latin4",
       legacy("ISO-8859-4")},
      {"csisolatincyrillic cyrillic iso-8859-5 iso-ir-144 iso8859-5 iso88595 iso_8859-5 "
       "iso_8859-5:1988",
       legacy("ISO-8859-5")},
      {"arabic asmo-708 csiso88596e csiso88596i csisolatinarabic ecma-114 iso-8859-6 "
       "iso-8859-6-e iso-8859-6-i iso-ir-127 iso8859-6 iso88596 iso_8859-6 iso_8859-6:1987",
       legacy("ISO-8859-6")},
      {"csisolatingreek ecma-118 elot_928 greek greek8 iso-8859-7 iso-ir-126 iso8859-7 "
       "iso88597 iso_8859-7 iso_8859-7:1987 sun_eu_greek",
       legacy("ISO-8859-7")},
      {"csiso88598e csisolatinhebrew hebrew iso-8859-8 iso-8859-8-e iso-ir-138 iso8859-8 "
       "iso88598 iso_8859-8 iso_8859-8:1988 visual",
       legacy("ISO-8859-8")},
      {"csiso88598i iso-8859-8-i logical", legacy("ISO-8859-8")},
      {"csisolatin6 iso-8859-10 iso-ir-157 iso8859-10 iso885910 l6 latin6", legacy("ISO-8859-10")},
      {"iso-8859-13 iso8859-13 iso885913", legacy("ISO-8859-13")},
      {"iso-8859-14 iso8859-14 iso885914", legacy("ISO-8859-14")},
      {"csisolatin9 iso-8859-15 iso8859-15 iso885915 iso_8859-15 l9", legacy("ISO-8859-15")},
      {"iso-8859-16", legacy("ISO-8859-16")},
      {"cskoi8r koi koi8 koi8-r koi8_r", legacy("KOI8-R")},
      {"koi8-ru koi8-u", legacy("KOI8-RU", "KOI8-U")},
      {"csmacintosh mac macintosh x-mac-roman", legacy("MACINTOSH")},
      {"dos-874 iso-8859-11 iso8859-11 iso885911 tis-620 windows-874", windows("CP874")},
      {"cp1250 windows-1250 x-cp1250", windows("CP1250")},
      {"cp1251 windows-1251 x-cp1251", windows("CP1251")},
      {"ansi_x3.4-1968 ascii cp1252 cp819 csisolatin1 ibm819 iso-8859-1 iso-ir-100 iso8859-1 "
       "iso88591 iso_8859-1 iso_8859-1:1987 l1 latin1 us-ascii windows-1252 x-cp1252",
       windows("CP1252")},
      {"cp1253 windows-1253 x-cp1253", windows("CP1253")},
      {"cp1254 csisolatin5 iso-8859-9 iso-ir-148 iso8859-9 iso88599 iso_8859-9 "
       "iso_8859-9:1989 l5 latin5 windows-1254 x-cp1254",
       windows("CP1254")},
      {"cp1255 windows-1255 x-cp1255", windows("CP1255")},
      {"cp1256 windows-1256 x-cp1256", windows("CP1256")},
      {"cp1257 windows-1257 x-cp1257", windows("CP1257")},
      {"cp1258 windows-1258 x-cp1258", windows("CP1258")},
      {"x-mac-cyrillic x-mac-ukrainian", legacy("MACUKRAINIAN", "MACUKRAINE")},
      // The standard decodes GBK with the gb18030 decoder.
      {"chinese csgb2312 csiso58gb231280 gb2312 gb_2312 gb_2312-80 gbk iso-ir-58 x-gbk",
       legacy("GB18030")},
      {"gb18030", legacy("GB18030")},
      {"big5 big5-hkscs cn-big5 csbig5 x-x-big5", legacy("BIG5-HKSCS")},
      {"cseucpkdfmtjapanese euc-jp x-euc-jp", legacy("EUC-JP")},
      {"csiso2022jp iso-2022-jp", legacy("ISO-2022-JP")},
      {"csshiftjis ms932 ms_kanji shift-jis shift_jis sjis windows-31j x-sjis",
       legacy("CP932", "WINDOWS-31J")},
      {"cseuckr csksc56011987 euc-kr iso-ir-149 korean ks_c_5601-1987 ks_c_5601-1989 ksc5601 "
       "ksc_5601 windows-949",
       legacy("CP949")},
      {"csiso2022kr hz-gb-2312 iso-2022-cn iso-2022-cn-ext iso-2022-kr", {Scheme::kReplacement}},
      {"unicodefffe utf-16be", {Scheme::kUtf16Be}},
      {"csunicode iso-10646-ucs-2 ucs-2 unicode unicodefeff utf-16 utf-16le", {Scheme::kUtf16Le}},
      {"x-user-defined", {Scheme::kUserDefined}},
  }};
  return table;
}

bool is_label_whitespace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Returns a pointer into the static table, so it stays valid for the whole program. Only ASCII
// letters are lowered and only HTML white space is trimmed: "  Latin1\t" becomes "latin1" and
// finds the CP1252 row, while a label with a non-breaking space matches nothing.
const Encoding* encoding_for_label(std::string_view label) {
  while (!label.empty() && is_label_whitespace(label.front())) label.remove_prefix(1);
  while (!label.empty() && is_label_whitespace(label.back())) label.remove_suffix(1);
  std::string wanted;
  for (char c : label) wanted += ascii_lower(c);
  for (const LabelledEncoding& entry : labelled_encodings()) {
    std::string_view labels = entry.labels;
    while (!labels.empty()) {
      std::size_t end = labels.find(' ');
      if (labels.substr(0, end) == wanted) return &entry.encoding;
      // With no space left, the last label was just compared, and the whole view is dropped to end
      // the loop.
      labels.remove_prefix(end == std::string_view::npos ? labels.size() : end + 1);
    }
  }
  return nullptr;
}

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
  bool take(char c) {
    if (rest_.empty() || rest_.front() != c) return false;
    rest_.remove_prefix(1);
    return true;
  }
  // Returns nothing, and consumes nothing, when the next character cannot start a token.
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
    // A value without an opening quote must be a bare token.
    if (!take('"')) {
      std::optional<std::string_view> plain = token();
      return plain ? std::optional<std::string>(*plain) : std::nullopt;
    }
    std::string result;
    while (!rest_.empty()) {
      char c = rest_.front();
      rest_.remove_prefix(1);
      if (c == '"') return result;
      // A backslash takes the next character literally, so "a\"b" in quotes gives a"b. A trailing
      // backslash or a missing closing quote makes the value invalid.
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

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

// The first charset parameter of a Content-Type value, or nothing when the value has other
// than visible ASCII and tabs or is not a media type.
std::optional<std::string> charset_parameter(std::string_view content_type) {
  for (char c : content_type) {
    auto byte = static_cast<unsigned char>(c);
    // Any other control byte or any non-ASCII byte rejects the whole header, so its charset is
    // ignored.
    if (byte != '\t' && (byte < 0x20 || byte > 0x7E)) return std::nullopt;
  }
  MediaTypeReader reader(content_type);
  reader.skip_spaces();
  if (!reader.token() || !reader.take('/') || !reader.token()) return std::nullopt;
  std::optional<std::string> charset;
  while (true) {
    reader.skip_spaces();
    if (reader.at_end()) break;
    // Parameters must be separated by ';'. Other text, or a parameter without name=value, rejects
    // the whole header, even one whose charset was already read.
    if (!reader.take(';')) return std::nullopt;
    reader.skip_spaces();
    if (reader.at_end() || reader.take(';')) continue;  // empty parameters are harmless
    std::optional<std::string_view> name = reader.token();
    if (!name || !reader.take('=')) return std::nullopt;
    std::optional<std::string> value = reader.value();
    if (!value) return std::nullopt;
    // Only the first charset counts; later ones are still parsed, so a malformed one can still
    // reject the header.
    if (!charset && equals_ignoring_case(*name, "charset")) charset = std::move(*value);
  }
  return charset;
}

// Callers pass code points up to U+10FFFF, with no surrogates. For example 0xE9 takes the two-byte
// branch: 0xC0|3 and 0x80|0x29, giving C3 A9.
void append_code_point(std::uint32_t code_point, std::string& out) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

// One U+FFFD for each maximal subpart of an ill-formed sequence, as browsers decode.
std::string decode_utf8(std::string_view in) {
  // The output is at most as long as the input, because each rejected byte is replaced by at most
  // one three-byte character.
  std::string out;
  out.reserve(in.size());
  std::size_t i = 0;
  while (i < in.size()) {
    auto lead = static_cast<unsigned char>(in[i]);
    std::size_t needed = 0;
    // Only the first continuation byte has a narrowed range; the loop widens it back to 0x80-0xBF
    // after that byte.
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the next byte
    if (lead < 0x80) {
      out += in[i++];
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      needed = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      needed = 2;
      if (lead == 0xE0) low = 0xA0;   // overlong
      if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      needed = 3;
      if (lead == 0xF0) low = 0x90;   // overlong
      if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
    } else {
      out += kReplacementCharacter;
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    for (std::size_t seen = 0; seen < needed && end < in.size(); ++seen, ++end) {
      auto next = static_cast<unsigned char>(in[end]);
      if (next < low || next > high) break;
      low = 0x80;
      high = 0xBF;
    }
    // Example: E2 82 followed by 'A' stops at 'A' with two of three bytes seen, so it gives one
    // replacement, and 'A' is read next. E0 80 stops at once, because 80 is below A0, so E0 and
    // then 80 each give a replacement.
    if (end - i == needed + 1) {
      out.append(in.substr(i, end - i));
    } else {
      out += kReplacementCharacter;  // the byte that broke the sequence is read again
    }
    i = end;
  }
  return out;
}

std::string decode_utf16(std::string_view in, bool big_endian) {
  std::string out;
  // Each two-byte unit gives at most three UTF-8 bytes, and a four-byte surrogate pair gives four.
  out.reserve(in.size() / 2 * 3);
  std::uint32_t pending_lead = 0;  // a high surrogate waiting for its low half
  std::size_t i = 0;
  for (; i + 1 < in.size(); i += 2) {
    auto first = static_cast<unsigned char>(in[i]), second = static_cast<unsigned char>(in[i + 1]);
    // Unit values fit in 16 bits.
    std::uint32_t unit = big_endian ? (first << 8 | second) : (second << 8 | first);
    if (pending_lead != 0) {
      if (unit >= 0xDC00 && unit <= 0xDFFF) {
        // For the pair D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        append_code_point(0x10000 + ((pending_lead - 0xD800) << 10) + (unit - 0xDC00), out);
        pending_lead = 0;
        continue;
      }
      // A high surrogate without its low half gives one replacement. The current unit then falls
      // through and is decoded on its own.
      out += kReplacementCharacter;
      pending_lead = 0;
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      pending_lead = unit;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      out += kReplacementCharacter;
    } else {
      append_code_point(unit, out);
    }
  }
  // Covers a high surrogate left at the end, and an odd last byte.
  if (pending_lead != 0 || i < in.size()) out += kReplacementCharacter;
  return out;
}

std::string decode_user_defined(std::string_view in) {
  std::string out;
  for (char c : in) {
    auto byte = static_cast<unsigned char>(c);
    // Bytes 0x80-0xFF map onto U+F780-U+F7FF: 0x80 gives U+F780 and 0xFF gives U+F7FF.
    append_code_point(byte < 0x80 ? byte : 0xF780 + byte - 0x80, out);
  }
  return out;
}

// What iconv_open returns on failure.
iconv_t no_converter() {
  // iconv_open signals failure with (iconv_t)-1, and this is compared against that value.
  return reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1));
}

// Converts to UTF-8 and tries each name in turn, so a name unknown to this iconv falls to the next
// one.
iconv_t open_converter(const Encoding& encoding) {
  for (const char* name : encoding.iconv_names) {
    if (name == nullptr) break;
    iconv_t converter = iconv_open("UTF-8", name);
    if (converter != no_converter()) return converter;
  }
  return no_converter();
}

// Nothing when this system's iconv does not know the encoding.
std::optional<std::string> decode_with_iconv(std::string_view in, const Encoding& encoding) {
  iconv_t converter = open_converter(encoding);
  if (converter == no_converter()) return std::nullopt;
  std::string out;
  out.reserve(in.size());
  // The buffer is reused for each call; whatever iconv wrote is appended before the next call.
  std::array<char, 16384> buffer;
  // iconv takes a non-const source pointer but only reads through it.
  char* source = const_cast<char*>(in.data());
  std::size_t source_left = in.size();
  while (true) {
    char* target = buffer.data();
    std::size_t target_left = buffer.size();
    std::size_t converted = iconv(converter, &source, &source_left, &target, &target_left);
    // errno is saved before out.append can overwrite it.
    const int error = errno;
    out.append(buffer.data(), target - buffer.data());
    // E2BIG only means the buffer filled up, so conversion goes on with a fresh buffer.
    if (converted != static_cast<std::size_t>(-1) || error == E2BIG) {
      if (source_left == 0) break;
      continue;
    }
    if (error != EILSEQ) {  // a sequence cut short by the end of the body
      out += kReplacementCharacter;
      break;
    }
    // After EILSEQ, the source points at the rejected byte. The byte is skipped so that conversion
    // can go on.
    auto byte = static_cast<unsigned char>(*source);
    // When iconv rejects byte 0x81 under CP1252, the output gets U+0081, as the field comment on
    // c1_for_unassigned says.
    if (encoding.c1_for_unassigned && byte >= 0x80 && byte <= 0x9F) {
      append_code_point(byte, out);
    } else {
      out += kReplacementCharacter;
    }
    ++source;
    --source_left;
  }
  char* target = buffer.data();
  std::size_t target_left = buffer.size();
  // This call only flushes state; any bytes it writes are appended like the others.
  iconv(converter, nullptr, nullptr, &target, &target_left);  // ends a shifted state
  out.append(buffer.data(), target - buffer.data());
  // The converter is closed only on this path, after the flush.
  iconv_close(converter);
  return out;
}

struct Choice {
  Encoding encoding;
  // The mark length is cut off before decoding; it is zero when the encoding came from the header
  // or the default.
  std::size_t mark_length;  // the byte-order mark to drop
};

Choice choose_encoding(std::string_view body, std::optional<std::string_view> content_type) {
  // A byte-order mark wins over any Content-Type charset.
  if (body.starts_with("\xEF\xBB\xBF")) return {{Scheme::kUtf8}, 3};
  if (body.starts_with("\xFF\xFE")) return {{Scheme::kUtf16Le}, 2};
  if (body.starts_with("\xFE\xFF")) return {{Scheme::kUtf16Be}, 2};
  if (content_type) {
    if (std::optional<std::string> charset = charset_parameter(*content_type)) {
      // A missing, malformed or unknown charset falls through to UTF-8.
      if (const Encoding* named = encoding_for_label(*charset)) return {*named, 0};
    }
  }
  return {{Scheme::kUtf8}, 0};
}

std::string decode_as(std::string_view text, const Encoding& encoding) {
  switch (encoding.scheme) {
    case Scheme::kUtf8:
      // UTF-8, and an iconv encoding this system lacks, both fall through to decode_utf8 below the
      // switch.
      break;
    case Scheme::kUtf16Le:
      return decode_utf16(text, false);
    case Scheme::kUtf16Be:
      return decode_utf16(text, true);
    case Scheme::kReplacement:
      // The whole non-empty body becomes one replacement character.
      return text.empty() ? std::string() : std::string(kReplacementCharacter);
    case Scheme::kUserDefined:
      return decode_user_defined(text);
    case Scheme::kIconv:
      if (std::optional<std::string> decoded = decode_with_iconv(text, encoding)) {
        return std::move(*decoded);
      }
      break;
  }
  return decode_utf8(text);
}

}  // namespace

std::string decode_body(std::string_view body, std::optional<std::string_view> content_type) {
  Choice choice = choose_encoding(body, content_type);
  return decode_as(body.substr(choice.mark_length), choice.encoding);
}

// The same choice as decode_body, but valid UTF-8 is returned in the caller's buffer with only the
// mark erased, without copying through decode_utf8.
std::string decode_owned_body(std::string body, std::optional<std::string_view> content_type) {
  Choice choice = choose_encoding(body, content_type);
  std::string_view text = std::string_view(body).substr(choice.mark_length);
  // Only valid UTF-8 takes this shortcut; invalid UTF-8 still goes through decode_as for its
  // replacements.
  if (choice.encoding.scheme == Scheme::kUtf8 && is_valid_utf8(text)) {
    body.erase(0, choice.mark_length);
    return body;
  }
  return decode_as(text, choice.encoding);
}

}  // namespace quarn
