#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "utils/environment.h"

namespace quarn {

// The certificates that the environment names for HTTPS, with the meanings curl, OpenSSL
// and Node give the variables. Empty variables count as unset, and a variable that names
// something unusable is ignored, as if unset, with a warning.
struct TrustSettings {
  // CURL_CA_BUNDLE, else SSL_CERT_FILE: a PEM bundle used instead of the system's store.
  std::optional<std::string> bundle;
  // SSL_CERT_DIR when no bundle is named: directories of certificates under their hashed
  // names, used instead of the system's store. The variable may list several, separated as
  // PATH is.
  std::vector<std::string> directories;
  // NODE_EXTRA_CA_CERTS: a PEM file whose certificates are trusted besides the store that
  // applies.
  std::optional<std::string> extra;
  // For each ignored variable: "{VARIABLE}: {path} cannot be used ({reason}): ignored."
  std::vector<std::string> warnings;

  bool names_certificates() const { return bundle || !directories.empty() || extra; }
};

// Reads the variables through `lookup` and checks what they name: a file must be a
// readable regular file that holds at least one PEM certificate (it is read as far as the
// first one), a directory must be one that can be listed. Only the variables that apply
// are checked.
TrustSettings read_trust_settings(const EnvironmentLookup& lookup);

// The settings of this process's environment, read on the first call.
const TrustSettings& process_trust_settings();

// The PEM certificates in `text`, each from its BEGIN line to the end of its END line.
std::vector<std::string_view> pem_certificates(std::string_view text);

// Whether `name` is a certificate's file name in a hashed directory, as OpenSSL looks them
// up: eight hexadecimal digits, a dot and a number ("5ed36f99.0").
bool is_hashed_certificate_name(std::string_view name);

}  // namespace quarn
