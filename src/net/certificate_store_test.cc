/*
 * Checks choose_certificate_store against real files in a temporary directory and a stub subject
 * hash. A table of TrustSettings, LibraryStore and hash results gives, for each case, the expected
 * kind, path, mirror presence, and a fragment of the debug note.
 */
#include "net/certificate_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "utils/temporary_directory_testing.h"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using StoreKind = CertificateStore::Kind;

// These are two distinct PEM blocks. Only the first one is ever filed under a hashed name.
const std::string kCa = "-----BEGIN CERTIFICATE-----\nQUFB\n-----END CERTIFICATE-----\n";
const std::string kOther = "-----BEGIN CERTIFICATE-----\nQkJC\n-----END CERTIFICATE-----\n";

// Building the path from a u8string makes the bytes count as UTF-8 on every platform, not in the
// native narrow encoding.
fs::path store_test_path(const std::string& path) {
  return fs::path(std::u8string(path.begin(), path.end()));
}

// A mirrored directory shows up in the store path in canonical form, so the expected paths for
// those cases go through fs::canonical as well.
std::string canonical_of(const std::string& path) {
  const std::u8string text = fs::canonical(store_test_path(path)).u8string();
  return std::string(text.begin(), text.end());
}

// Three folders, each with a bundle: one that the hashed names beside it mirror, one with a
// certificate more than its hashed names (appended by hand), one without hashed names.
class CertificateStoreTest : public testing::Test {
 protected:
  // The system folder's bundle equals its one hashed file, so that folder mirrors it. The stale
  // bundle adds kOther, which has no hashed file, so the check reports 1 of 2 missing. The
  // elsewhere folder has no hashed names at all.
  void SetUp() override {
    for (const char* folder : {"system", "stale", "elsewhere"}) {
      fs::create_directory(store_test_path(path(folder)));
    }
    write("system/ca-certificates.crt", kCa);
    write("system/1a2b3c4d.0", kCa);
    write("stale/ca-certificates.crt", kCa + kOther);
    write("stale/1a2b3c4d.0", kCa);
    write("elsewhere/corp.pem", kCa);
  }
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(store_test_path(path(name)), std::ios::binary) << text;
  }
  std::string path(const std::string& name) const { return root_.path() + "/" + name; }

  testing_support::TemporaryDirectory root_;
};

// This stands in for the TLS library's subject hash: kCa maps to 0x1a2b3c4d, matching the file
// name 1a2b3c4d.0, and every other certificate maps to a value with no file.
std::optional<std::uint32_t> hash_of_ca(std::string_view certificate) {
  if (certificate_key(certificate) == certificate_key(kCa)) return 0x1a2b3c4d;
  return 0x0000beef;
}

TEST_F(CertificateStoreTest, TheBundleThatAppliesGivesWayToTheFolderThatMirrorsIt) {
  const std::string system = path("system/ca-certificates.crt");
  const std::string stale = path("stale/ca-certificates.crt");
  const std::string corp = path("elsewhere/corp.pem");
  // This library names a bundle and a directory in the same folder, so the mirrored directory and
  // the library's own are equivalent and the directory is not listed twice.
  const LibraryStore debian{true, system, path("system")};
  struct Case {
    const char* label;
    TrustSettings trust;
    LibraryStore library;
    Result<SubjectHash> hash;
    StoreKind kind;
    std::string path;
    bool mirror;
    std::string note;  // part of it
  };
  const Result<SubjectHash> openssl = SubjectHash(hash_of_ca);
  TrustSettings named_bundle, named_corp, named_extra, named_directories;
  named_bundle.bundle = system;
  named_corp.bundle = corp;
  named_extra.extra = corp;
  named_directories.directories = {path("stale"), path("elsewhere")};
  // A library directory that lies elsewhere is appended after ':' only when nothing is named. A
  // named bundle drops it, and SSL_CERT_DIR's directories are taken verbatim with no mirror.
  const Case cases[] = {
      {"nothing named: the library's bundle and directory, as Debian's libcurl has them",
       {},
       debian,
       openssl,
       StoreKind::kDirectories,
       canonical_of(path("system")),
       true,
       " in place of " + system + ", each certificate read when a chain needs it"},
      {"the library's own directory, when another, stays beside it",
       {},
       {true, system, "/usr/local/share/certs"},
       openssl,
       StoreKind::kDirectories,
       canonical_of(path("system")) + ":/usr/local/share/certs",
       true,
       ""},
      {"extra certificates do not change the store", named_extra, debian, openssl,
       StoreKind::kDirectories, canonical_of(path("system")), true, ""},
      {"a bundle its folder does not mirror is read whole, with the library's directory",
       {},
       {true, stale, path("stale")},
       openssl,
       StoreKind::kLibrary,
       "",
       false,
       stale + ", read whole (" + canonical_of(path("stale")) + " lacks 1 of the 2 certificates"},
      {"a library that cannot say where its bundle is",
       {},
       {},
       openssl,
       StoreKind::kLibrary,
       "",
       false,
       "libcurl's own (libcurl before 7.84 does not say where its bundle is)"},
      {"a library with a directory alone",
       {},
       {true, std::nullopt, path("system")},
       openssl,
       StoreKind::kLibrary,
       "",
       false,
       "libcurl's own (libcurl has no bundle of its own)"},
      {"a TLS library other than OpenSSL",
       {},
       debian,
       fail("libcurl's TLS library is GnuTLS/3.7.9, not OpenSSL"),
       StoreKind::kLibrary,
       "",
       false,
       system + ", read whole (libcurl's TLS library is GnuTLS/3.7.9, not OpenSSL)"},
      {"a named bundle that its folder mirrors: that folder alone",
       named_bundle,
       {true, system, "/usr/local/share/certs"},
       openssl,
       StoreKind::kDirectories,
       canonical_of(path("system")),
       true,
       ""},
      {"a named bundle elsewhere is read whole, alone", named_corp, debian, openssl,
       StoreKind::kBundle, corp, false,
       corp + ", read whole (" + canonical_of(path("elsewhere")) +
           " holds no certificate under a hashed name)"},
      {"SSL_CERT_DIR's directories as they are named", named_directories, debian, openssl,
       StoreKind::kDirectories, path("stale") + ":" + path("elsewhere"), false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const CertificateStore store = choose_certificate_store(c.trust, c.library, c.hash);
    EXPECT_EQ(store.kind, c.kind);
    EXPECT_EQ(store.path, c.path);
    EXPECT_EQ(store.mirror.has_value(), c.mirror);
    // Directories named by SSL_CERT_DIR leave the note empty; every other case must produce a note
    // that starts with the fixed prefix.
    if (c.trust.directories.empty()) {
      EXPECT_TRUE(store.note.starts_with("certificate store: ")) << store.note;
      EXPECT_NE(store.note.find(c.note), std::string::npos) << store.note;
    } else {
      EXPECT_EQ(store.note, "");
    }
  }
}

}  // namespace
}  // namespace quarn
