#include "commands/add/html_page.h"

#include "net/media_type.h"
#include "utils/ascii.h"

namespace quarn {
namespace {

// `text` opens with `name` (any case) as a whole word: "<html>" and "<html lang=en>" do,
// "<htmlish>" does not.
bool opens_with_tag(std::string_view text, std::string_view name) {
  if (text.size() < name.size() || !equals_ignoring_case(text.substr(0, name.size()), name)) {
    return false;
  }
  if (text.size() == name.size()) return true;
  const char next = text[name.size()];
  return is_ascii_whitespace(next) || next == '>' || next == '/';
}

}  // namespace

bool is_html_page(std::string_view text, std::optional<std::string_view> content_type) {
  if (content_type && (has_media_type(*content_type, "text/html") ||
                       has_media_type(*content_type, "application/xhtml+xml"))) {
    return true;
  }
  // The decoder drops a byte-order mark at the start of the body; one that a charset
  // label let through is still a mark, not content.
  constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
  if (text.starts_with(kUtf8Bom)) text.remove_prefix(kUtf8Bom.size());
  while (!text.empty() && is_ascii_whitespace(text.front())) text.remove_prefix(1);
  return opens_with_tag(text, "<!doctype html") || opens_with_tag(text, "<html");
}

}  // namespace quarn
