// The table of the variables quarn reads and the rules for their values.
#include "utils/environment.h"

namespace quarn {
namespace {

using enum EnvironmentRule;
using enum EnvironmentOrigin;

// One variable a line: tests/support/quarn_testing.py reads this table as written.
constexpr EnvironmentVariable kKnownVariables[] = {
    // Colour (terminal/style.cc), by the CLICOLOR and NO_COLOR conventions.
    {"CLICOLOR_FORCE", kZeroOff, kSetting},
    {"NO_COLOR", kPresence, kSetting},
    {"CLICOLOR", kZeroOff, kSetting},
    // Proxies, read as curl reads them (net/proxy_environment.cc on Windows; libcurl reads
    // them itself elsewhere). Upper-case HTTP_PROXY is not one of them.
    {"http_proxy", kText, kSetting},
    {"https_proxy", kText, kSetting},
    {"HTTPS_PROXY", kText, kSetting},
    {"all_proxy", kText, kSetting},
    {"ALL_PROXY", kText, kSetting},
    {"no_proxy", kText, kSetting},
    {"NO_PROXY", kText, kSetting},
    // Certificates (net/trust_environment.cc).
    {"CURL_CA_BUNDLE", kText, kSetting},
    {"SSL_CERT_FILE", kText, kSetting},
    {"SSL_CERT_DIR", kText, kSetting},
    {"NODE_EXTRA_CA_CERTS", kText, kSetting},
    // Credentials (commands/add/registry.cc, net/netrc.cc).
    {"QUARN_REGISTRY_TOKEN", kText, kSetting},
    {"NETRC", kText, kSetting},
    // Diagnostics.
    {"QUARN_DEBUG", kSwitch, kDiagnostic},
    // The system's: the home directory for .netrc (HOME, on Windows USERPROFILE), and the
    // program search of the package manager (PATH, on Windows also PATHEXT).
    {"HOME", kText, kSystem},
    {"USERPROFILE", kText, kSystem},
    {"PATH", kText, kSystem},
    {"PATHEXT", kText, kSystem},
};

}  // namespace

std::span<const EnvironmentVariable> known_environment_variables() {
  return kKnownVariables;
}

std::optional<std::string> environment_text(const char* name, const EnvironmentLookup& lookup) {
  std::optional<std::string> value = lookup(name);
  return value && !value->empty() ? value : std::nullopt;
}

bool environment_switch(const char* name, const EnvironmentLookup& lookup) {
  std::optional<std::string> value = environment_text(name, lookup);
  return value && *value != "0";
}

bool environment_present(const char* name, const EnvironmentLookup& lookup) {
  return lookup(name).has_value();
}

std::optional<bool> environment_zero_off(const char* name, const EnvironmentLookup& lookup) {
  std::optional<std::string> value = lookup(name);
  if (!value) return std::nullopt;
  return *value != "0";
}

}  // namespace quarn
