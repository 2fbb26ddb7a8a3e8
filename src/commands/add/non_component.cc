// Registry answers that carry no component although their status says success.
#include "commands/add/non_component.h"

#include "utils/ascii.h"

namespace quarn {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool is_blank(std::string_view text) {
  // The decoder drops a byte-order mark at the start; one that a charset label let
  // through is still no content.
  while (text.starts_with(kUtf8Bom)) text.remove_prefix(kUtf8Bom.size());
  return trim_ascii_whitespace(text).empty();
}

// application/json, application/problem+json, text/x+json ...: "type/subtype" with both
// parts present, parameters left out.
bool is_json_media_type(std::string_view content_type) {
  const std::string_view essence =
      trim_ascii_whitespace(content_type.substr(0, content_type.find(';')));
  const std::size_t slash = essence.find('/');
  if (slash == 0 || slash == std::string_view::npos) return false;
  const std::string_view subtype = essence.substr(slash + 1);
  if (equals_ignoring_case(essence, "application/json")) return true;
  constexpr std::string_view kSuffix = "+json";
  return subtype.size() > kSuffix.size() &&
         equals_ignoring_case(subtype.substr(subtype.size() - kSuffix.size()), kSuffix);
}

}  // namespace

std::optional<std::string_view> non_component_failure(
    std::string_view text, std::optional<std::string_view> content_type) {
  if (is_blank(text)) return kEmptyBodyFailure;
  if (content_type && is_json_media_type(*content_type)) return kJsonBodyFailure;
  return std::nullopt;
}

}  // namespace quarn
