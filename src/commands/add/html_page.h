#pragma once

#include <optional>
#include <string_view>

namespace quarn {

inline constexpr const char* kHtmlPageFailure = "The registry answered with an HTML page";

// Whether a registry answer is a web page rather than a component source: hosts that serve
// a single-page app, and captive portals, answer every path with their page and a 2xx.
// True when the media type of `content_type` is text/html or application/xhtml+xml (any
// case, parameters ignored), or when the decoded `text` starts, after a byte-order mark
// and white space, with "<!doctype html" or "<html" (any case) as a whole tag name.
bool is_html_page(std::string_view text, std::optional<std::string_view> content_type);

}  // namespace quarn
