#pragma once

#include <string>
#include <string_view>

#include "utils/error.h"

namespace quarn {

// Whether a response with `status` redirects a GET when it names a Location: 301, 302, 303,
// 307 and 308.
inline bool is_redirect_status(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The URL that a redirect's Location names, resolved against the URL that answered with
// it (`base`, an absolute http or https URL). Fails when it names another protocol than
// http or https (ftp:, file:, ...), so that a server never leads the client elsewhere.
Result<std::string> redirect_target(std::string_view base, std::string_view location);

}  // namespace quarn
