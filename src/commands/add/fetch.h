#pragma once

#include <string>

#include "config/quarn_config.h"
#include "utils/error.h"

namespace quarn {

// GETs "{registry_url}/ui/{name}.tsx" and returns the body decoded as text. Fails without
// a configured registry, on any transfer failure, on a status outside 200-299 (without
// reading the body) and when the body breaks off.
Result<std::string> fetch_component_content(const std::string& name, const QuarnConfig& config);

}  // namespace quarn
