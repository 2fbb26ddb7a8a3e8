// Whether a registry URL is the built-in default one, compared as the places they name.
#include "config/default_registry.h"

#include <optional>
#include <string>
#include <vector>

#include "config/quarn_config.h"
#include "utils/ascii.h"

namespace quarn {
namespace {

// The parts of an http or https URL that say where it leads, each in one spelling.
struct Place {
  std::string host;
  std::string port;  // empty for the scheme's own
  std::string path;  // lower case, escapes of unreserved characters decoded, dot and empty
                     // segments resolved
  bool operator==(const Place&) const = default;
};

std::string lower_case(std::string_view text) {
  std::string out;
  for (char c : text) out += ascii_lower(c);
  return out;
}

bool needs_no_escape(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

// %XX of a character that needs no escape, decoded; other escapes kept.
std::string unescaped(std::string_view path) {
  std::string out;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '%' && i + 2 < path.size() && ascii_hex_value(path[i + 1]) >= 0 &&
        ascii_hex_value(path[i + 2]) >= 0) {
      const char c =
          static_cast<char>(ascii_hex_value(path[i + 1]) * 16 + ascii_hex_value(path[i + 2]));
      out += needs_no_escape(c) ? std::string(1, c) : std::string(path.substr(i, 3));
      i += 2;
    } else {
      out += path[i];
    }
  }
  return out;
}

// The segments of `path` with "." and ".." resolved, as a client resolves them before asking,
// and empty ones dropped.
std::string without_dot_segments(std::string_view path) {
  std::vector<std::string_view> kept;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view segment = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (segment == "..") {
      if (!kept.empty()) kept.pop_back();
    } else if (segment != "." && !segment.empty()) {
      kept.push_back(segment);
    }
  }
  std::string out;
  for (std::string_view segment : kept) out += "/" + std::string(segment);
  return out;
}

std::optional<Place> place_of(std::string_view url) {
  const std::size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return std::nullopt;
  const std::string scheme = lower_case(url.substr(0, scheme_end));
  if (scheme != "http" && scheme != "https") return std::nullopt;
  std::string_view rest = url.substr(scheme_end + 3);
  if (rest.find_first_of("?#") != std::string_view::npos) return std::nullopt;
  const std::size_t path_start = std::min(rest.find('/'), rest.size());
  std::string_view authority = rest.substr(0, path_start);
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  Place place;
  const std::size_t colon = authority.rfind(':');
  place.host = lower_case(authority.substr(0, colon));
  if (place.host.ends_with('.')) place.host.pop_back();
  if (colon != std::string_view::npos) {
    std::string_view port = authority.substr(colon + 1);
    while (port.size() > 1 && port.front() == '0') port.remove_prefix(1);
    if (port != (scheme == "https" ? "443" : "80") && !port.empty()) place.port = port;
  }
  place.path = lower_case(without_dot_segments(unescaped(rest.substr(path_start))));
  return place;
}

}  // namespace

bool is_default_registry(std::string_view url) {
  static const std::optional<Place> kDefault = place_of(*QuarnConfig::defaults().registry_url);
  const std::optional<Place> place = place_of(url);
  return place && place == kDefault;
}

}  // namespace quarn
