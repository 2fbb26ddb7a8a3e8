#include "net/redirect_location.h"

#include "utils/ascii.h"

namespace quarn {
namespace {

bool is_scheme_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '-' || c == '.';
}

// The scheme that begins `url`, if it begins with one ("ftp" of "ftp://host/").
std::string_view scheme_of(std::string_view url) {
  const std::size_t colon = url.find(':');
  if (colon == 0 || colon == std::string_view::npos) return {};
  const bool letter_first = (url[0] >= 'a' && url[0] <= 'z') || (url[0] >= 'A' && url[0] <= 'Z');
  if (!letter_first) return {};
  for (char c : url.substr(0, colon)) {
    if (!is_scheme_character(c)) return {};
  }
  return url.substr(0, colon);
}

}  // namespace

Result<std::string> redirect_target(std::string_view base, std::string_view location) {
  location = trim_ascii_whitespace(location);
  if (location.empty()) return fail("Redirect without a target");
  if (std::string_view scheme = scheme_of(location); !scheme.empty()) {
    if (!equals_ignoring_case(scheme, "http") && !equals_ignoring_case(scheme, "https")) {
      return fail("Redirect to a protocol other than HTTP or HTTPS: " + std::string(location));
    }
    return std::string(location);
  }
  const std::size_t authority = base.find("://") + 3;
  const std::size_t path = std::min(base.find_first_of("/?#", authority), base.size());
  const std::size_t query = std::min(base.find_first_of("?#", path), base.size());
  const std::string_view without_fragment = base.substr(0, std::min(base.find('#'), base.size()));
  if (location.starts_with("//"))
    return std::string(base.substr(0, authority - 2)) + std::string(location);
  if (location.starts_with('/')) return std::string(base.substr(0, path)) + std::string(location);
  if (location.starts_with('?')) return std::string(base.substr(0, query)) + std::string(location);
  if (location.starts_with('#')) return std::string(without_fragment);
  // A relative path replaces the last segment of the base's path.
  const std::string_view base_path = base.substr(path, query - path);
  const std::size_t last_slash = base_path.rfind('/');
  const std::string directory =
      last_slash == std::string_view::npos ? "/" : std::string(base_path.substr(0, last_slash + 1));
  return std::string(base.substr(0, path)) + directory + std::string(location);
}

}  // namespace quarn
