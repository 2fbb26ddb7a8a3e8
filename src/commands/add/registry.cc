#include "commands/add/registry.h"

#include "text/decode.h"
#include "commands/add/html_page.h"
#include "net/http_get.h"

namespace quarn {

Result<std::string> fetch_component_content(const std::string& name, const QuarnConfig& config,
                                            const FetchLimits& limits) {
  if (!config.registry_url) return fail("No registry URL configured");
  const std::string url = *config.registry_url + "/ui/" + name + ".tsx";
  // The HTTP clients take the URL as a C string: a NUL would cut it short.
  if (url.find('\0') != std::string::npos) return fail("Registry URL contains a NUL byte");
  Result<HttpResponse> response = http_get(url, limits);
  if (!response) return fail(std::move(response.error()));
  std::string text = decode_owned_body(std::move(response->body), response->content_type);
  // A host that answers every path with its own page (a single-page app, a captive portal)
  // has no such component.
  if (is_html_page(text, response->content_type)) return fail(kHtmlPageFailure);
  return text;
}

}  // namespace quarn
