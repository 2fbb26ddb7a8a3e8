#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "text/encoding_labels.h"

namespace quarn {

// Decodes `in` from one of the label table's legacy encodings (Scheme::kLegacy) with this
// system's converter, to UTF-8. An invalid or unassigned byte becomes U+FFFD, or its C1
// control where the encoding says so; a sequence cut short by the end becomes one U+FFFD.
// Nothing when this system's converter does not know the encoding.
std::optional<std::string> decode_legacy(std::string_view in, const Encoding& encoding);

// Whether this system's converter knows the encoding.
bool legacy_decoder_available(const Encoding& encoding);

}  // namespace quarn
