#include "net/hashed_directory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "utils/temporary_directory_testing.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace quarn {
namespace {

namespace fs = std::filesystem;

// Stand-ins for certificates: PEM blocks whose bodies tell them apart, and a table of the
// hashes OpenSSL would file them under (B and C share one, as certificates may).
std::string pem(const std::string& body) {
  return "-----BEGIN CERTIFICATE-----\n" + body + "\n-----END CERTIFICATE-----";
}
const std::string kA = pem("QUFB"), kB = pem("QkJC"), kC = pem("Q0ND"), kD = pem("RERE"),
                  kUnhashable = pem("WFhY");

std::optional<std::uint32_t> fake_hash(std::string_view certificate) {
  static const std::map<std::string, std::uint32_t> table = {{certificate_key(kA), 0x1a2b3c4d},
                                                             {certificate_key(kB), 0x0000beef},
                                                             {certificate_key(kC), 0x0000beef},
                                                             {certificate_key(kD), 0x44444444}};
  auto found = table.find(certificate_key(certificate));
  if (found == table.end()) return std::nullopt;
  return found->second;
}

// `certificate` with CR LF line ends, as a copy made on Windows has them.
std::string crlf(const std::string& certificate) {
  std::string text;
  for (char c : certificate) text += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return text;
}

fs::path utf8_path(const std::string& path) {
  return fs::path(std::u8string(path.begin(), path.end()));
}

void write(const std::string& path, const std::string& text) {
  std::ofstream(utf8_path(path), std::ios::binary) << text;
}

std::string directory_of(const std::string& file) {
  const std::u8string folder = fs::canonical(utf8_path(file)).parent_path().u8string();
  return std::string(folder.begin(), folder.end());
}

TEST(MirroredBundle, TheFolderStandsInOnlyWhenOpenSslFindsExactlyTheBundleThere) {
  const std::string abc = kA + "\n" + kB + "\n" + kC + "\n";
  const std::vector<std::pair<std::string, std::string>> links = {
      {"1a2b3c4d.0", kA}, {"0000beef.0", kB}, {"0000beef.1", kC}};
  auto with = [&](std::vector<std::pair<std::string, std::string>> more) {
    more.insert(more.begin(), links.begin(), links.end());
    return more;
  };
  struct Case {
    const char* label;
    std::string bundle;
    std::vector<std::pair<std::string, std::string>> files;  // beside the bundle
    std::string failure;  // part of the reason; empty when the folder stands in
  };
  const Case cases[] = {
      {"the hashed names update-ca-certificates keeps, beside other files", abc,
       with({{"A.pem", kA}, {"README", "not a certificate"}}), ""},
      {"other line ends and text around the certificates",
       abc,
       {{"1a2b3c4d.0", "subject=A\r\n" + crlf(kA) + "\r\n"},
        {"0000beef.0", kB + "\r\n"},
        {"0000beef.1", kC}},
       ""},
      {"two certificates in one file", abc, {{"1a2b3c4d.0", kA}, {"0000beef.0", kB + kC}}, ""},
      {"names OpenSSL never opens hold what they like", abc,
       with({{"1a2b3c4d.00", kD}, {"0000beef.3", kD}, {"1a2b3c4d.r0", kD}, {"1a2b3c4d", kD}}), ""},
      {"no hashed names", abc, {{"A.pem", kA}}, "holds no certificate under a hashed name"},
      {"a certificate appended to the bundle by hand", abc + kD, links,
       "lacks 1 of the 4 certificates of"},
      {"a hashed name the bundle lacks", abc, with({{"44444444.0", kD}}),
       "holds certificates that"},
      {"a certificate under another hash", abc, with({{"0000beef.2", kA}}),
       "0000beef.2 holds a certificate filed under another hash"},
      {"a certificate whose hash cannot be told", abc + kUnhashable,
       with({{"00000000.0", kUnhashable}}), "00000000.0 holds a certificate that cannot be read"},
      {"a .1 without a .0 is never read",
       abc,
       {{"1a2b3c4d.0", kA}, {"0000beef.1", kB + kC}},
       "lacks 2 of the 3"},
      {"a file without a certificate ends the numbers",
       abc,
       {{"1a2b3c4d.0", kA}, {"0000beef.0", ""}, {"0000beef.1", kB + kC}},
       "lacks 2 of the 3"},
      // Where names are compared without case, OpenSSL would open it as 1a2b3c4d.1.
      {"a hashed name in upper case", abc, with({{"1A2B3C4D.1", kD}}), "1A2B3C4D.1 in "},
      {"a bundle without certificates", "no certificates", links, "holds no certificate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    testing_support::TemporaryDirectory folder;
    const std::string bundle = folder.path() + "/ca-certificates.crt";
    write(bundle, c.bundle);
    for (const auto& [name, text] : c.files) write(folder.path() + "/" + name, text);
    Result<HashedStore> store = mirrored_bundle(bundle, fake_hash);
    if (c.failure.empty()) {
      ASSERT_TRUE(store) << store.error().message;
      EXPECT_EQ(store->directory, directory_of(bundle));
      std::map<std::string, std::uint32_t> found;
      for (const auto& [certificate, filed] : store->certificates) {
        found[certificate_key(certificate)] = filed;
      }
      EXPECT_EQ(found, (std::map<std::string, std::uint32_t>{{certificate_key(kA), 0x1a2b3c4d},
                                                             {certificate_key(kB), 0x0000beef},
                                                             {certificate_key(kC), 0x0000beef}}));
    } else {
      ASSERT_FALSE(store);
      EXPECT_NE(store.error().message.find(c.failure), std::string::npos) << store.error().message;
    }
  }
}

TEST(MirroredBundle, ABundleThatCannotBeReadHasNoMirror) {
  testing_support::TemporaryDirectory folder;
  write(folder.path() + "/1a2b3c4d.0", kA);
  Result<HashedStore> store = mirrored_bundle(folder.path() + "/missing.crt", fake_hash);
  ASSERT_FALSE(store);
  EXPECT_TRUE(store.error().message.starts_with(folder.path() + "/missing.crt cannot be read ("))
      << store.error().message;
}

#ifndef _WIN32
// Debian's links: <hash>.0 -> Name.pem -> /usr/share/ca-certificates/.../Name.crt.
TEST(MirroredBundle, LinksAreFollowedAsOpenSslFollowsThem) {
  testing_support::TemporaryDirectory root;
  const std::string shared = root.path() + "/share", certs = root.path() + "/certs";
  fs::create_directories(utf8_path(shared));
  fs::create_directories(utf8_path(certs));
  write(certs + "/ca-certificates.crt", kA + "\n" + kB + "\n");
  write(shared + "/A.crt", kA);
  write(shared + "/B.crt", kB);
  fs::create_symlink(utf8_path(shared + "/A.crt"), utf8_path(certs + "/A.pem"));
  fs::create_symlink("A.pem", utf8_path(certs + "/1a2b3c4d.0"));
  fs::create_symlink(utf8_path(shared + "/B.crt"), utf8_path(certs + "/0000beef.0"));
  // The bundle named through a link elsewhere: the folder that holds the file itself counts.
  fs::create_symlink(utf8_path(certs + "/ca-certificates.crt"),
                     utf8_path(root.path() + "/cert.pem"));

  Result<HashedStore> store = mirrored_bundle(root.path() + "/cert.pem", fake_hash);
  ASSERT_TRUE(store) << store.error().message;
  EXPECT_EQ(store->directory, directory_of(certs + "/ca-certificates.crt"));
  EXPECT_EQ(store->certificates.size(), 2u);

  // A link whose certificate is gone (removed without update-ca-certificates).
  fs::remove(utf8_path(shared + "/B.crt"));
  store = mirrored_bundle(certs + "/ca-certificates.crt", fake_hash);
  ASSERT_FALSE(store);
  EXPECT_NE(store.error().message.find("lacks 1 of the 2"), std::string::npos)
      << store.error().message;
}

// A FIFO would hold a reader until a writer comes: it ends the numbers of its hash at once.
TEST(MirroredBundle, AFifoUnderAHashedNameIsPassedWithoutWaiting) {
  testing_support::TemporaryDirectory folder;
  write(folder.path() + "/ca-certificates.crt", kA + "\n" + kB + "\n");
  write(folder.path() + "/1a2b3c4d.0", kA);
  ASSERT_EQ(::mkfifo((folder.path() + "/0000beef.0").c_str(), 0600), 0);
  write(folder.path() + "/0000beef.1", kB);
  Result<HashedStore> store = mirrored_bundle(folder.path() + "/ca-certificates.crt", fake_hash);
  ASSERT_FALSE(store);
  EXPECT_NE(store.error().message.find("lacks 1 of the 2"), std::string::npos)
      << store.error().message;
}
#endif

TEST(CertificatesBeside, WhatTheStoreLacksAndItsOwnOfTheSameHash) {
  HashedStore store{"/etc/ssl/certs", {}};
  for (const std::string& certificate : {kA, kB, kC}) {
    store.certificates[certificate] = *fake_hash(certificate);
  }
  const std::string kE = pem("RUVF");  // filed as B and C are
  const SubjectHash hash = [&](std::string_view certificate) {
    return certificate_key(certificate) == certificate_key(kE) ? std::optional(0x0000beefu)
                                                               : fake_hash(certificate);
  };
  struct Case {
    const char* label;
    std::string extra;
    std::string expected;
  };
  const Case cases[] = {
      {"a certificate the store holds", kA + "\n", ""},
      {"the same with other line ends", "subject=A\r\n" + crlf(kA) + "\r\n", ""},
      {"one the store lacks", kD + "\n", kD + "\n"},
      {"only what it lacks", kA + "\n" + kD + "\n", kD + "\n"},
      // OpenSSL would find E in memory and look no further for C and B: they come along,
      // in the order of their text.
      {"one filed under a hash the store has", kE, kE + "\n" + kC + "\n" + kB + "\n"},
      {"one whose hash cannot be told goes as it is", kUnhashable, kUnhashable + "\n"},
      {"no certificate", "nothing", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(certificates_beside(store, c.extra, hash), c.expected);
  }
}

}  // namespace
}  // namespace quarn
