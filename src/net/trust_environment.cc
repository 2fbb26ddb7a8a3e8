#include "net/trust_environment.h"

#include <filesystem>
#include <system_error>

#include "net/local_file.h"
#include "utils/error.h"

namespace quarn {
namespace {

#ifdef _WIN32
constexpr char kListSeparator = ';';
#else
constexpr char kListSeparator = ':';
#endif

std::string warning(std::string_view name, std::string_view path, std::string_view reason) {
  return std::string(name) + ": " + std::string(path) + " cannot be used (" + std::string(reason) +
         "): ignored.";
}

// The PEM file that the variable `name` names, or nothing (with a warning when it names
// one that cannot be used).
std::optional<std::string> certificate_file(const EnvironmentLookup& lookup, const char* name,
                                            std::vector<std::string>& warnings) {
  std::optional<std::string> path = environment_text(name, lookup);
  if (!path) return std::nullopt;
  Result<std::string> start = read_regular_file_until(
      *path, [](std::string_view text) { return !pem_certificates(text).empty(); });
  if (!start) {
    warnings.push_back(warning(name, *path, start.error().message));
    return std::nullopt;
  }
  if (pem_certificates(*start).empty()) {
    warnings.push_back(warning(name, *path, "no PEM certificate in it"));
    return std::nullopt;
  }
  return path;
}

// Why the directory at `path` cannot be used, if it cannot.
std::optional<std::string> directory_problem(const std::string& path) {
  std::error_code error;
  const std::filesystem::path native = native_path(path);
  const std::filesystem::file_type type = std::filesystem::status(native, error).type();
  if (type == std::filesystem::file_type::not_found) return "no such directory";
  if (!error && type != std::filesystem::file_type::directory) return "not a directory";
  if (!error) {
    std::filesystem::directory_iterator listing(native, error);
  }
  if (error) return Error::from_os(error.value()).message;
  return std::nullopt;
}

}  // namespace

TrustSettings read_trust_settings(const EnvironmentLookup& lookup) {
  TrustSettings settings;
  settings.bundle = certificate_file(lookup, "CURL_CA_BUNDLE", settings.warnings);
  if (!settings.bundle) {
    settings.bundle = certificate_file(lookup, "SSL_CERT_FILE", settings.warnings);
  }
  if (!settings.bundle) {
    const std::string list = environment_text("SSL_CERT_DIR", lookup).value_or("");
    for (std::size_t start = 0; start < list.size();) {
      const std::size_t end = std::min(list.find(kListSeparator, start), list.size());
      std::string directory = list.substr(start, end - start);
      start = end + 1;
      if (directory.empty()) continue;
      if (std::optional<std::string> problem = directory_problem(directory)) {
        settings.warnings.push_back(warning("SSL_CERT_DIR", directory, *problem));
      } else {
        settings.directories.push_back(std::move(directory));
      }
    }
  }
  settings.extra = certificate_file(lookup, "NODE_EXTRA_CA_CERTS", settings.warnings);
  return settings;
}

const TrustSettings& process_trust_settings() {
  static const TrustSettings settings = read_trust_settings(process_environment);
  return settings;
}

std::vector<std::string_view> pem_certificates(std::string_view text) {
  std::vector<std::string_view> certificates;
  for (std::size_t at = 0; (at = text.find("-----BEGIN ", at)) != std::string_view::npos;) {
    const std::size_t label_start = at + 11;
    const std::size_t label_end = text.find("-----", label_start);
    if (label_end == std::string_view::npos) break;
    const std::string_view label = text.substr(label_start, label_end - label_start);
    const std::string end_line = "-----END " + std::string(label) + "-----";
    const std::size_t end = text.find(end_line, label_end);
    if (end == std::string_view::npos) break;
    if (label == "CERTIFICATE" || label == "TRUSTED CERTIFICATE" || label == "X509 CERTIFICATE") {
      certificates.push_back(text.substr(at, end + end_line.size() - at));
    }
    at = end + end_line.size();
  }
  return certificates;
}

bool is_hashed_certificate_name(std::string_view name) {
  auto is_hex = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  };
  if (name.size() < 10 || name[8] != '.') return false;
  for (std::size_t i = 0; i < 8; ++i) {
    if (!is_hex(name[i])) return false;
  }
  for (std::size_t i = 9; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
  }
  return true;
}

}  // namespace quarn
