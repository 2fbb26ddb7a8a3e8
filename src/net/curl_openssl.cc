// The subject hash of a certificate as the OpenSSL under libcurl computes it for its hashed
// directories, from the subject name alone: parsing whole certificates is the very cost that
// looking them up as needed avoids.
#include "net/curl_openssl.h"

#include <dlfcn.h>

#include <string_view>

#include "utils/ascii.h"

namespace quarn {
namespace {

// OpenSSL's types stay opaque here: no OpenSSL header is needed to build quarn.
struct OpenSsl {
  int (*decode_base64)(unsigned char*, const unsigned char*, int);     // EVP_DecodeBlock
  int (*read_header)(const unsigned char**, long*, int*, int*, long);  // ASN1_get_object
  void* (*read_name)(void**, const unsigned char**, long);             // d2i_X509_NAME
  void (*free_name)(void*);                                            // X509_NAME_free
  void (*clear_errors)();                                              // ERR_clear_error
  // X509_NAME_hash_ex from OpenSSL 3 on, X509_NAME_hash before.
  unsigned long (*hash_ex)(const void*, void*, const char*, int*) = nullptr;
  unsigned long (*hash)(void*) = nullptr;
};

// ASN1_get_object's flags, and the tags and class of the headers read.
constexpr int kHeaderError = 0x80, kIndefiniteLength = 0x01;
constexpr int kSequence = 16, kContextSpecific = 0x80;

template <typename Function>
bool find(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

// The DER bytes of one PEM certificate.
std::optional<std::basic_string<unsigned char>> der_bytes(const OpenSsl& ssl,
                                                          std::string_view pem) {
  const std::size_t begin_end = pem.find("-----", 5);
  const std::size_t end = pem.rfind("-----END");
  if (begin_end == std::string_view::npos || end == std::string_view::npos || end < begin_end)
    return std::nullopt;
  // Without its line ends, as OpenSSL's decoder takes it; written without a branch, as this
  // runs for every certificate of the store.
  const std::string_view body = pem.substr(begin_end + 5, end - begin_end - 5);
  std::string base64(body.size(), '\0');
  std::size_t size = 0;
  for (char c : body) {
    base64[size] = c;
    size += is_ascii_whitespace(c) ? 0 : 1;
  }
  base64.resize(size);
  if (base64.empty() || base64.size() % 4 != 0) return std::nullopt;
  std::basic_string<unsigned char> der(base64.size() / 4 * 3, 0);
  const int decoded =
      ssl.decode_base64(der.data(), reinterpret_cast<const unsigned char*>(base64.data()),
                        static_cast<int>(base64.size()));
  if (decoded < 0) return std::nullopt;
  // The padding decodes to zero bytes that are not part of the certificate.
  const std::size_t padding = base64.ends_with("==") ? 2 : base64.ends_with("=") ? 1 : 0;
  der.resize(static_cast<std::size_t>(decoded) - padding);
  return der;
}

// The subject's hash: Certificate ::= SEQUENCE { tbsCertificate SEQUENCE { [0] version
// OPTIONAL, serialNumber, signature, issuer, validity, subject, ... }, ... }.
std::optional<std::uint32_t> subject_hash(const OpenSsl& ssl, std::string_view pem) {
  const std::optional<std::basic_string<unsigned char>> der = der_bytes(ssl, pem);
  if (!der) return std::nullopt;
  const unsigned char* at = der->data();
  long left = static_cast<long>(der->size());
  long length = 0;
  int tag = 0, kind = 0;
  // Reads the next header; `at` is then at its content, `length` long.
  auto header = [&] {
    const unsigned char* start = at;
    const int flags = ssl.read_header(&at, &length, &tag, &kind, left);
    if ((flags & (kHeaderError | kIndefiniteLength)) != 0) return false;
    left -= static_cast<long>(at - start);
    return true;
  };
  auto skip = [&] {
    at += length;
    left -= length;
  };
  auto enter_sequence = [&] {
    if (!header() || tag != kSequence || kind != 0) return false;
    left = length;
    return true;
  };
  if (!enter_sequence() || !enter_sequence() || !header()) return std::nullopt;
  if (kind == kContextSpecific && tag == 0) {  // the version
    skip();
    if (!header()) return std::nullopt;
  }
  for (int field = 0; field < 4; ++field) {  // the serial number, signature, issuer, validity
    skip();
    if (field < 3 && !header()) return std::nullopt;
  }
  const unsigned char* subject = at;
  if (!header() || tag != kSequence || kind != 0) return std::nullopt;
  void* name = ssl.read_name(nullptr, &subject, static_cast<long>(at - subject) + length);
  if (name == nullptr) return std::nullopt;
  int ok = 1;
  const unsigned long value =
      ssl.hash_ex != nullptr ? ssl.hash_ex(name, nullptr, nullptr, &ok) : ssl.hash(name);
  ssl.free_name(name);
  if (ok == 0) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

}  // namespace

Result<SubjectHash> openssl_subject_hash(const CurlApi& api) {
  const curl_version_info_data* version = api.version_info(CURLVERSION_NOW);
  const std::string_view tls =
      version != nullptr && version->ssl_version != nullptr ? version->ssl_version : "";
  if (!tls.starts_with("OpenSSL/")) {
    return fail("libcurl's TLS library is " +
                (tls.empty() ? std::string("none") : std::string(tls)) + ", not OpenSSL");
  }
  OpenSsl ssl{};
  const bool found = find(api.library, "EVP_DecodeBlock", ssl.decode_base64) &&
                     find(api.library, "ASN1_get_object", ssl.read_header) &&
                     find(api.library, "d2i_X509_NAME", ssl.read_name) &&
                     find(api.library, "X509_NAME_free", ssl.free_name) &&
                     find(api.library, "ERR_clear_error", ssl.clear_errors) &&
                     (find(api.library, "X509_NAME_hash_ex", ssl.hash_ex) ||
                      find(api.library, "X509_NAME_hash", ssl.hash));
  if (!found) return fail(std::string(tls) + " lacks the functions that name hashed files");
  return SubjectHash([ssl](std::string_view pem) {
    std::optional<std::uint32_t> hash = subject_hash(ssl, pem);
    // A certificate that does not parse leaves OpenSSL's errors behind, which libcurl would
    // otherwise report for a later failure of its own.
    if (!hash) ssl.clear_errors();
    return hash;
  });
}

}  // namespace quarn
