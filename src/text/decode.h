#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quarn {

// The text of a body of bytes: a byte-order mark (UTF-8, UTF-16LE, UTF-16BE) decides and is
// removed; otherwise `charset_label` (such as an HTTP charset parameter), when it names a
// known encoding; otherwise UTF-8. Malformed input becomes U+FFFD; decoding never fails.
// The registry fetch uses decode_owned_body below; this borrowing form serves tests and the
// fuzzer, which check that both agree.
std::string decode_body(std::string_view body, std::optional<std::string_view> charset_label);

// The same for a body the caller gives up: a body that is already well-formed UTF-8 keeps
// its buffer (less a UTF-8 byte-order mark), so a large download is not copied.
std::string decode_owned_body(std::string body, std::optional<std::string_view> charset_label);

}  // namespace quarn
