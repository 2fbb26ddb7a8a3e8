#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quarn {

// The first charset parameter of a Content-Type value, or nothing when the value has other
// than visible ASCII and tabs, is not a media type, or carries no charset.
std::optional<std::string> charset_parameter(std::string_view content_type);

// Whether the media type of a Content-Type value, its parameters left out, is `type`
// ("text/html"), ignoring case and surrounding white space.
bool has_media_type(std::string_view content_type, std::string_view type);

}  // namespace quarn
