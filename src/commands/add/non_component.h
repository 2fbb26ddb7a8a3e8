#pragma once

#include <optional>
#include <string_view>

namespace quarn {

inline constexpr const char* kEmptyBodyFailure = "The registry answered with an empty body";
inline constexpr const char* kJsonBodyFailure = "The registry answered with a JSON body";

// Why a registry's 2xx answer holds no component source, as the failure to report, or
// nothing when it may: a decoded `text` that is empty or white space only (a byte-order
// mark counted as white space), or a `content_type` whose media type is application/json or
// any */*+json (any case, parameters ignored), as an API answers "not found". HTML pages
// are the rule of html_page.h.
std::optional<std::string_view> non_component_failure(std::string_view text,
                                                      std::optional<std::string_view> content_type);

}  // namespace quarn
