#pragma once

#include "config/quarn_config.h"

namespace quarn {

// quarn.json as QuarnConfig::load reads it. When the file exists but cannot be used, first
// prints "⚠ quarn.json is not valid ({reason}): using the defaults." in yellow: every setting
// in it is then replaced, the registry included, and the user must learn why.
QuarnConfig load_config_or_warn();

}  // namespace quarn
