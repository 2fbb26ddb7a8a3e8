#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quarn {

// The text of an HTTP response body: a byte-order mark (UTF-8, UTF-16LE, UTF-16BE) decides
// and is removed; otherwise the charset of the Content-Type header, when it names a known
// encoding; otherwise UTF-8. Malformed input becomes U+FFFD; decoding never fails.
std::string decode_body(std::string_view body, std::optional<std::string_view> content_type);

}  // namespace quarn
