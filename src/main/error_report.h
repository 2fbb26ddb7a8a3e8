#pragma once

#include <string>

#include "utils/error.h"

namespace quarn {

// The report written to standard error for a failed command, final line feed included.
std::string format_error_report(const Error& error);

}  // namespace quarn
