#pragma once

#include <string_view>

namespace quarn {

// True when `url` names the built-in default registry (QuarnConfig::defaults), however it is
// spelled: either scheme (http is redirected to https), the scheme and host in any case, a
// host with its trailing dot, the scheme's own port written out, a user and password, the path
// in any case (the code host takes its owner and repository so), percent-escapes of letters,
// digits and "-._~", "." and ".." segments, and doubled slashes or slashes at the end. A query or a
// fragment makes another address. That registry is public: quarn falls back from it without a word
// and sends it no credentials.
bool is_default_registry(std::string_view url);

}  // namespace quarn
