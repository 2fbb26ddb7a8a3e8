// Feeds arbitrary registry responses to the body decoder. The first byte says whether a
// Content-Type header is present (high bit clear) and how long it is (low seven bits); the
// rest is the body. A crash is any output that is not UTF-8, any difference between the
// copying and the buffer-keeping entry points, a UTF-8 body without a charset that does
// not come back unchanged, and an HTML-page verdict that white space before the text or
// an HTML media type changes the wrong way.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "commands/add/html_page.h"
#include "net/media_type.h"
#include "text/decode.h"
#include "text/utf8.h"

namespace {

void require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "decode_fuzzer: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto selector = static_cast<unsigned char>(input.front());
  input.remove_prefix(1);
  std::optional<std::string_view> content_type;
  if ((selector & 0x80) == 0) {
    const std::size_t length = std::min<std::size_t>(selector, input.size());
    content_type = input.substr(0, length);
    input.remove_prefix(length);
  }
  const std::string_view body = input;

  std::optional<std::string> charset;
  if (content_type) charset = quarn::charset_parameter(*content_type);
  const std::string text = quarn::decode_body(body, charset);
  require(quarn::is_valid_utf8(text), "the decoded text is not UTF-8");
  require(quarn::decode_owned_body(std::string(body), charset) == text,
          "decode_owned_body and decode_body disagree");

  if (!content_type && quarn::is_valid_utf8(body)) {
    const std::string_view expected = body.starts_with("\xEF\xBB\xBF") ? body.substr(3) : body;
    require(text == expected, "a UTF-8 body without a charset did not come back unchanged");
  }

  const bool page = quarn::is_html_page(text, content_type);
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  const std::size_t mark = std::string_view(text).starts_with(kBom) ? kBom.size() : 0;
  std::string spaced = text;
  spaced.insert(mark, " \t\r\n");
  require(quarn::is_html_page(spaced, content_type) == page,
          "white space before the text changed the page verdict");
  require(quarn::is_html_page(text, "TEXT/html; charset=x"), "an HTML media type was missed");
  return 0;
}
