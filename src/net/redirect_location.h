#pragma once

#include <string>
#include <string_view>

#include "utils/error.h"

namespace quarn {

// The URL that a redirect's Location names, resolved against the URL that answered with
// it (`base`, an absolute http or https URL). Fails when it names another protocol than
// http or https (ftp:, file:, ...), so that a server never leads the client elsewhere.
Result<std::string> redirect_target(std::string_view base, std::string_view location);

}  // namespace quarn
