#pragma once

#include <chrono>
#include <string>

#include "config/quarn_config.h"
#include "net/http_limits.h"
#include "utils/error.h"

namespace quarn {

inline constexpr const char* kStatusFailure = "Failed to fetch from registry";

// What a registry request may cost before it counts as failed and the add command falls
// back to the embedded copy. Components are a few KB.
inline constexpr HttpLimits kRegistryLimits{
    .connect_timeout = std::chrono::seconds(10),
    .stall_timeout = std::chrono::seconds(30),
    .max_body_bytes = std::size_t{16} << 20,
};

// The variable whose value is sent as a bearer token to the registry's origin (the scheme,
// host and port of registry_url) and nowhere else.
inline constexpr const char* kRegistryTokenVariable = "QUARN_REGISTRY_TOKEN";

// "{registry_url}/ui/{name}.tsx", the name percent-encoded as one path segment: where the
// registry keeps the component `name`.
std::string component_url(const std::string& registry_url, const std::string& name);

// GETs the component_url of `name` and returns the body decoded as text, with the
// credentials that http_get sends (the registry token among them), none for quarn's own
// public default registry (see is_default_registry), however quarn.json came to name it. Fails
// without a configured registry, on any transfer failure, on a status outside 200-299 (without
// reading the body; the status is the failure's cause), when the body breaks off, when a
// limit of `limits` is passed, and when the answer is an HTML page (see is_html_page), empty
// or JSON (see non_component_failure).
Result<std::string> fetch_component_content(const std::string& name, const QuarnConfig& config,
                                            const HttpLimits& limits = kRegistryLimits);

// True when `failure`, of fetch_component_content, is the registry's 404: it has no such
// component.
bool is_not_found(const Error& failure);

// When `config` names a registry, prints a yellow line for each certificate variable of the
// environment that names something unusable, which the fetch then goes on without:
// "⚠ {VARIABLE}: {path} cannot be used ({reason}): ignored."
void warn_about_certificate_variables(const QuarnConfig& config);

}  // namespace quarn
