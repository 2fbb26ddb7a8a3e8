#include "commands/add/registry.h"

#include <optional>

#include "commands/add/component_name.h"
#include "commands/add/html_page.h"
#include "commands/add/non_component.h"
#include "config/default_registry.h"
#include "net/http_get.h"
#include "net/media_type.h"
#include "net/trust_environment.h"
#include "terminal/style.h"
#include "text/decode.h"
#include "utils/environment.h"

namespace quarn {
namespace {

std::string status_cause(long status) {
  return "HTTP status " + std::to_string(status);
}

}  // namespace

std::string component_url(const std::string& registry_url, const std::string& name) {
  return registry_url + "/ui/" + url_path_segment(name) + ".tsx";
}

Result<std::string> fetch_component_content(const std::string& name, const QuarnConfig& config,
                                            const HttpLimits& limits) {
  if (!config.registry_url) return fail("No registry URL configured");
  const std::string url = component_url(*config.registry_url, name);
  // The HTTP clients take the URL as a C string: a NUL would cut it short.
  if (url.find('\0') != std::string::npos) return fail("Registry URL contains a NUL byte");
  HttpRequestOptions options;
  if (is_default_registry(*config.registry_url)) {
    // A third party's server: the user's token and logins are for their own registry.
    options.credentials_withheld = "quarn's public default registry gets none";
  } else {
    options.bearer_token = environment_text(kRegistryTokenVariable).value_or("");
    options.token_origin_url = *config.registry_url;
    options.token_name = kRegistryTokenVariable;
  }
  Result<HttpResponse> response = http_get(url, limits, options);
  if (!response) return fail(std::move(response.error()));
  if (!is_success_status(response->status)) {
    Error failure(kStatusFailure);
    failure.causes.push_back(status_cause(response->status));
    return fail(std::move(failure));
  }
  std::optional<std::string> charset;
  if (response->content_type) charset = charset_parameter(*response->content_type);
  std::string text = decode_owned_body(std::move(response->body), charset);
  // A host that answers every path with its own page (a single-page app, a captive portal)
  // has no such component.
  if (is_html_page(text, response->content_type)) return fail(kHtmlPageFailure);
  // Nothing, or an API's answer: a server that has no such component but says 200.
  if (auto failure = non_component_failure(text, response->content_type)) {
    return fail(std::string(*failure));
  }
  return text;
}

bool is_not_found(const Error& failure) {
  return failure.message == kStatusFailure && failure.causes.size() == 1 &&
         failure.causes.front() == status_cause(404);
}

void warn_about_certificate_variables(const QuarnConfig& config) {
  if (!config.registry_url) return;
  for (const std::string& warning : process_trust_settings().warnings) {
    print_line(paint(colored("⚠ " + warning, Color::kYellow)));
  }
}

}  // namespace quarn
