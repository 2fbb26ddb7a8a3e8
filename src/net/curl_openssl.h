#pragma once

#include <optional>
#include <string>

#include "net/curl_library.h"
#include "net/hashed_directory.h"

namespace quarn {

// How the OpenSSL that libcurl verifies with files certificates in a hashed directory:
// the subject hash computed by that very library, reached through libcurl's handle (quarn
// links no TLS library of its own). Fails, with the reason, when libcurl's TLS library is
// not OpenSSL or lacks the functions this needs.
Result<SubjectHash> openssl_subject_hash(const CurlApi& api);

}  // namespace quarn
