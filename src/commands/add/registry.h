#pragma once

#include <string>

#include "net/http_limits.h"
#include "config/quarn_config.h"
#include "utils/error.h"

namespace quarn {

// GETs "{registry_url}/ui/{name}.tsx" and returns the body decoded as text. Fails without
// a configured registry, on any transfer failure, on a status outside 200-299 (without
// reading the body), when the body breaks off, when a limit of `limits` is passed, and
// when the answer is an HTML page (see is_html_page).
Result<std::string> fetch_component_content(const std::string& name, const QuarnConfig& config,
                                            const FetchLimits& limits = kRegistryLimits);

}  // namespace quarn
