#pragma once

#include "config/quarn_config.h"

namespace quarn {

// quarn.json as QuarnConfig::load reads it, always the one in the working directory. First
// prints, in yellow, what the user must learn before the command goes on:
// - with no quarn.json here but one in a folder above, "ℹ No quarn.json here: ../.. has one.
//   Run quarn there to use it.": run from inside the project, the command works with the
//   defaults in this folder;
// - when the file exists but cannot be used, "⚠ quarn.json is not valid ({reason}): using the
//   defaults.": every setting in it is then replaced, the registry included.
QuarnConfig load_config_or_warn();

}  // namespace quarn
