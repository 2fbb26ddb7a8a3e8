#pragma once

#include "utils/error.h"

namespace quarn::init {

// `quarn init`: quarn.json when missing, the class-name helper, the shared style sheet.
Status handle();

}  // namespace quarn::init
