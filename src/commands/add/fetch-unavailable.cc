// The Windows build until its HTTP client (WinHTTP) is in: every registry request fails,
// so `add` takes the embedded copy, as it does whenever the registry cannot deliver.
#include "commands/add/curl_library.h"
#include "commands/add/fetch.h"

namespace quarn {

Result<std::string> fetch_component_content(const std::string&, const QuarnConfig&,
                                            const FetchLimits&) {
  return fail("This build has no HTTP client");
}

void shutdown_http_library() {}

}  // namespace quarn
