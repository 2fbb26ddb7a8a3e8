// Whether the hashed directory beside a certificate bundle holds the bundle's certificates
// where OpenSSL looks for them, so that the directory can stand in for the bundle.
#include "net/hashed_directory.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <set>
#include <system_error>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "net/local_file.h"
#include "net/trust_environment.h"
#include "utils/ascii.h"

namespace quarn {
namespace {

// A file name as OpenSSL forms the names it looks up ("%08lx.%d"): the hash and the number.
struct HashedName {
  std::uint32_t hash = 0;
  unsigned number = 0;
};

// The hash and number of `name` when OpenSSL would open it under that name; nothing for any
// other name. A name in upper case is refused through `upper_case`: where file names are
// compared without case (macOS, Windows), OpenSSL would open it, and the files it reaches
// would not be the ones counted here.
std::optional<HashedName> parse_hashed_name(std::string_view name, bool& upper_case) {
  if (!is_hashed_certificate_name(name)) return std::nullopt;
  for (char c : name.substr(0, 8)) {
    if (c >= 'A' && c <= 'F') upper_case = true;
  }
  const std::string_view number = name.substr(9);
  if (number.size() > 1 && number[0] == '0') return std::nullopt;  // never asked for
  HashedName parsed;
  if (std::from_chars(name.data(), name.data() + 8, parsed.hash, 16).ec != std::errc() ||
      std::from_chars(number.data(), number.data() + number.size(), parsed.number).ec !=
          std::errc()) {
    return std::nullopt;
  }
  return parsed;
}

std::string hashed_file_name(const HashedName& name) {
  char digits[8];
  char* end = std::to_chars(digits, digits + sizeof digits, name.hash, 16).ptr;
  const std::string hex(digits, end);
  return std::string(8 - hex.size(), '0') + hex + "." + std::to_string(name.number);
}

// The hashed names in `directory`, in order.
Result<std::vector<HashedName>> hashed_names(const std::string& directory) {
  std::vector<HashedName> names;
  std::error_code error;
  for (std::filesystem::directory_iterator entry(native_path(directory), error), end;
       !error && entry != end; entry.increment(error)) {
    const std::u8string utf8 = entry->path().filename().u8string();
    const std::string_view name(reinterpret_cast<const char*>(utf8.data()), utf8.size());
    bool upper_case = false;
    std::optional<HashedName> parsed = parse_hashed_name(name, upper_case);
    if (upper_case) return fail(std::string(name) + " in " + directory + " is named in upper case");
    if (parsed) names.push_back(*parsed);
  }
  if (error)
    return fail(directory + " cannot be listed (" + Error::from_os(error.value()).message + ")");
  std::sort(names.begin(), names.end(), [](const HashedName& one, const HashedName& other) {
    return std::tie(one.hash, one.number) < std::tie(other.hash, other.number);
  });
  return names;
}

// The certificates of `pem` that `present` lacks, compared as they are written and, where
// that leaves any unmatched, without white space (as copies with other line ends differ).
// The texts match byte for byte where update-ca-certificates made them: nothing is squeezed.
std::vector<std::string_view> lacking(const std::vector<std::string_view>& pem,
                                      const PemTextSet<std::string_view>& present) {
  std::vector<std::string_view> unmatched;
  for (std::string_view certificate : pem) {
    if (present.count(certificate) == 0) unmatched.push_back(certificate);
  }
  if (unmatched.empty()) return unmatched;
  PemTextSet<std::string> keys;
  for (std::string_view certificate : present) keys.insert(certificate_key(certificate));
  std::vector<std::string_view> lacked;
  for (std::string_view certificate : unmatched) {
    if (keys.count(certificate_key(certificate)) == 0) lacked.push_back(certificate);
  }
  return lacked;
}

}  // namespace

std::string certificate_key(std::string_view certificate) {
  std::string key;
  key.reserve(certificate.size());
  for (char c : certificate) {
    if (!is_ascii_whitespace(c)) key += c;
  }
  return key;
}

Result<HashedStore> mirrored_bundle(const std::string& bundle, const SubjectHash& hash) {
  Result<std::string> bundle_text = read_found_file(bundle);
  if (!bundle_text) return fail(bundle + " cannot be read (" + bundle_text.error().message + ")");
  const std::vector<std::string_view> wanted = pem_certificates(*bundle_text);
  if (wanted.empty()) return fail(bundle + " holds no certificate");

  std::error_code error;
  const std::filesystem::path file = std::filesystem::canonical(native_path(bundle), error);
  if (error)
    return fail(bundle + " cannot be resolved (" + Error::from_os(error.value()).message + ")");
  const std::u8string folder = file.parent_path().u8string();
  HashedStore store{std::string(folder.begin(), folder.end()), {}};
  Result<std::vector<HashedName>> names = hashed_names(store.directory);
  if (!names) return fail(std::move(names.error()));

  // What OpenSSL reads for a name of hash h: the files h.0, h.1, ... up to the first that
  // is missing, cannot be read or holds no certificate, and every certificate in each.
  std::optional<std::uint32_t> ended;  // the hash whose numbers ended
  for (std::size_t at = 0; at < names->size(); ++at) {
    const HashedName& name = (*names)[at];
    const bool next_in_line = name.number == 0 || (at > 0 && (*names)[at - 1].hash == name.hash &&
                                                   (*names)[at - 1].number + 1 == name.number);
    if (!next_in_line || ended == name.hash) {
      ended = name.hash;
      continue;
    }
    const std::string file_name = hashed_file_name(name);
    Result<std::string> text = read_found_file(store.directory + "/" + file_name);
    const std::vector<std::string_view> certificates =
        text ? pem_certificates(*text) : std::vector<std::string_view>();
    if (certificates.empty()) {
      ended = name.hash;
      continue;
    }
    for (std::string_view certificate : certificates) {
      const std::optional<std::uint32_t> own_hash = hash(certificate);
      if (own_hash != name.hash) {
        return fail(store.directory + "/" + file_name + " holds a certificate " +
                    (own_hash ? "filed under another hash" : "that cannot be read"));
      }
      store.certificates.emplace(certificate, name.hash);
    }
  }
  if (store.certificates.empty()) {
    return fail(store.directory + " holds no certificate under a hashed name");
  }
  std::vector<std::string_view> stored;
  for (const auto& [certificate, filed_hash] : store.certificates) stored.push_back(certificate);
  const PemTextSet<std::string_view> in_store(stored.begin(), stored.end());
  if (std::size_t missing = lacking(wanted, in_store).size(); missing != 0) {
    return fail(store.directory + " lacks " + std::to_string(missing) + " of the " +
                std::to_string(wanted.size()) + " certificates of " + bundle);
  }
  const PemTextSet<std::string_view> bundled(wanted.begin(), wanted.end());
  if (std::size_t more = lacking(stored, bundled).size(); more != 0) {
    return fail(store.directory + " holds certificates that " + bundle + " lacks (" +
                std::to_string(more) + ")");
  }
  return store;
}

std::string certificates_beside(const HashedStore& store, std::string_view extra,
                                const SubjectHash& hash) {
  PemTextSet<std::string_view> in_store;
  for (const auto& [certificate, filed] : store.certificates) in_store.insert(certificate);
  std::string added;
  std::set<std::uint32_t> added_hashes;
  for (std::string_view certificate : lacking(pem_certificates(extra), in_store)) {
    // One that cannot be hashed goes as it is: OpenSSL refuses it as it would in the bundle.
    if (std::optional<std::uint32_t> filed = hash(certificate)) added_hashes.insert(*filed);
    (added += certificate) += '\n';
  }
  if (added_hashes.empty()) return added;
  // In the order of their text, so that it is the same from one run to the next.
  std::set<std::string_view> same_hash;
  for (const auto& [certificate, filed] : store.certificates) {
    if (added_hashes.count(filed) != 0) same_hash.insert(certificate);
  }
  for (std::string_view certificate : same_hash) (added += certificate) += '\n';
  return added;
}

}  // namespace quarn
