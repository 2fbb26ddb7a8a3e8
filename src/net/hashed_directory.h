#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "utils/error.h"

namespace quarn {

// The hash of a certificate's subject name that OpenSSL files it under in a hashed
// directory (the file name is the hash as eight lower-case hexadecimal digits, a dot and a
// number), computed as the TLS library in use computes it, from one PEM certificate;
// nothing when that cannot be told.
using SubjectHash = std::function<std::optional<std::uint32_t>(std::string_view certificate)>;

// What tells two copies of a PEM certificate apart: its text without white space, so that
// line ends do not.
std::string certificate_key(std::string_view certificate);

// Hashes the PEM text of a certificate by its end, which holds the signature: that tells
// certificates apart as well as the whole text, and the store's texts are hashed many times.
struct PemTextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept {
    return std::hash<std::string_view>()(text.substr(text.size() > 96 ? text.size() - 96 : 0));
  }
};
template <typename Text>
using PemTextSet = std::unordered_set<Text, PemTextHash, std::equal_to<>>;

// A hashed directory that holds exactly the certificates of a bundle.
struct HashedStore {
  std::string directory;
  // Each certificate that OpenSSL reaches there, its PEM text as its file holds it, with the
  // hash it is filed under.
  std::unordered_map<std::string, std::uint32_t, PemTextHash, std::equal_to<>> certificates;
};

// The folder that holds the bundle file `bundle` (links followed), when verifying from it
// trusts exactly what the bundle read whole trusts: every certificate that OpenSSL can reach
// there under a hashed name is filed under its own subject's `hash` and is one of the
// bundle's, and every certificate of the bundle is reached. Otherwise the reason it cannot
// stand in for the bundle.
Result<HashedStore> mirrored_bundle(const std::string& bundle, const SubjectHash& hash);

// The PEM certificates of `extra` to hand to OpenSSL beside `store`, for the trust of the
// bundle it mirrors with `extra` added: those the store lacks, and with them the store's
// own certificates filed under the same hashes. OpenSSL takes the certificates it already
// holds in memory for a name without looking in the directory, so these must be there too.
std::string certificates_beside(const HashedStore& store, std::string_view extra,
                                const SubjectHash& hash);

}  // namespace quarn
