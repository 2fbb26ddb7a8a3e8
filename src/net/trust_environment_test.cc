#include "net/trust_environment.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>

#include "utils/unprivileged_testing.h"
#endif

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace quarn {
namespace {

namespace fs = std::filesystem;

const std::string kCertificate =
    "-----BEGIN CERTIFICATE-----\nMIIBszCCAVmgAwIBAgIUQ\n-----END CERTIFICATE-----\n";

TEST(PemCertificates, FindsEachCertificateBlock) {
  const std::string text = "Subject: one\n" + kCertificate +
                           "-----BEGIN PRIVATE KEY-----\nMC4C\n-----END PRIVATE KEY-----\n"
                           "-----BEGIN TRUSTED CERTIFICATE-----\nMIIC\n"
                           "-----END TRUSTED CERTIFICATE-----\n"
                           "-----BEGIN CERTIFICATE-----\nunfinished\n";
  const std::vector<std::string_view> found = pem_certificates(text);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0], kCertificate.substr(0, kCertificate.size() - 1));
  EXPECT_TRUE(found[1].starts_with("-----BEGIN TRUSTED CERTIFICATE-----"));
  EXPECT_TRUE(found[1].ends_with("-----END TRUSTED CERTIFICATE-----"));
  EXPECT_TRUE(
      pem_certificates("-----BEGIN CERTIFICATE-----\nMIIB\n-----END X509 CRL-----").empty());
  EXPECT_TRUE(pem_certificates("").empty());
}

TEST(IsHashedCertificateName, AsOpenSslNamesThem) {
  for (const char* name : {"5ed36f99.0", "ABCDEF01.12"})
    EXPECT_TRUE(is_hashed_certificate_name(name));
  for (const char* name : {"5ed36f99.r0", "5ed36f99", "5ed36f99.", "5ed36f9.0", "5ed36f99x0",
                           "ca.pem", "g5ed36f9.0"}) {
    EXPECT_FALSE(is_hashed_certificate_name(name)) << name;
  }
}

// The variables against real files in a fresh temporary directory.
class TrustSettingsTest : public testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    do {
      root_ = fs::temp_directory_path() / ("quarn-trust-" + std::to_string(random()));
    } while (!fs::create_directory(root_));
    write("ca.pem", kCertificate);
    write("other.pem", "two\n" + kCertificate + kCertificate);
    write("key.pem", "-----BEGIN PRIVATE KEY-----\nMC4C\n-----END PRIVATE KEY-----\n");
    write("empty.pem", "");
    fs::create_directory(root_ / "hashed");
    fs::create_directory(root_ / "more");
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(root_ / name, std::ios::binary) << text;
  }
  std::string path(const std::string& name) const { return (root_ / name).string(); }

  TrustSettings read(const std::map<std::string, std::string>& variables) const {
    return read_trust_settings([&](const char* name) -> std::optional<std::string> {
      auto found = variables.find(name);
      if (found == variables.end()) return std::nullopt;
      return found->second;
    });
  }

  fs::path root_;
};

TEST_F(TrustSettingsTest, EachVariableAloneAndTheOrderAmongThem) {
  const std::string ca = path("ca.pem"), other = path("other.pem");
#ifdef _WIN32
  const std::string two_directories = path("hashed") + ";" + path("more");
#else
  const std::string two_directories = path("hashed") + ":" + path("more");
#endif
  struct Case {
    const char* label;
    std::map<std::string, std::string> variables;
    std::string bundle;  // "" for none
    std::vector<std::string> directories;
    std::string extra;
  };
  const Case cases[] = {
      {"nothing named", {}, "", {}, ""},
      {"CURL_CA_BUNDLE", {{"CURL_CA_BUNDLE", ca}}, ca, {}, ""},
      {"SSL_CERT_FILE", {{"SSL_CERT_FILE", ca}}, ca, {}, ""},
      {"SSL_CERT_DIR", {{"SSL_CERT_DIR", path("hashed")}}, "", {path("hashed")}, ""},
      {"SSL_CERT_DIR lists several",
       {{"SSL_CERT_DIR", two_directories}},
       "",
       {path("hashed"), path("more")},
       ""},
      {"NODE_EXTRA_CA_CERTS", {{"NODE_EXTRA_CA_CERTS", ca}}, "", {}, ca},
      {"CURL_CA_BUNDLE before SSL_CERT_FILE",
       {{"CURL_CA_BUNDLE", ca}, {"SSL_CERT_FILE", other}},
       ca,
       {},
       ""},
      {"a bundle before SSL_CERT_DIR",
       {{"SSL_CERT_FILE", other}, {"SSL_CERT_DIR", path("hashed")}},
       other,
       {},
       ""},
      {"extra certificates beside a bundle",
       {{"SSL_CERT_FILE", ca}, {"NODE_EXTRA_CA_CERTS", other}},
       ca,
       {},
       other},
      {"empty values count as unset",
       {{"CURL_CA_BUNDLE", ""}, {"SSL_CERT_FILE", ca}, {"NODE_EXTRA_CA_CERTS", ""}},
       ca,
       {},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const TrustSettings settings = read(c.variables);
    EXPECT_EQ(settings.bundle.value_or(""), c.bundle);
    EXPECT_EQ(settings.directories, c.directories);
    EXPECT_EQ(settings.extra.value_or(""), c.extra);
    EXPECT_TRUE(settings.warnings.empty()) << settings.warnings.front();
    EXPECT_EQ(settings.names_certificates(),
              !c.bundle.empty() || !c.directories.empty() || !c.extra.empty());
  }
}

TEST_F(TrustSettingsTest, UnusableNamesAreIgnoredWithAWarning) {
  struct Case {
    const char* variable;
    std::string value;
    std::string reason;  // a prefix: the system words it
  };
  const Case cases[] = {
      {"CURL_CA_BUNDLE", path("missing.pem"), ""},  // the system's "not found"
      {"SSL_CERT_FILE", path("hashed"), "a directory"},
      {"NODE_EXTRA_CA_CERTS", path("key.pem"), "no PEM certificate in it"},
      {"NODE_EXTRA_CA_CERTS", path("empty.pem"), "no PEM certificate in it"},
      {"SSL_CERT_DIR", path("missing"), "no such directory"},
      {"SSL_CERT_DIR", path("ca.pem"), "not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.variable) + "=" + c.value);
    const TrustSettings settings = read({{c.variable, c.value}});
    EXPECT_FALSE(settings.names_certificates());
    ASSERT_EQ(settings.warnings.size(), 1u);
    const std::string& line = settings.warnings[0];
    const std::string start = std::string(c.variable) + ": " + c.value + " cannot be used (";
    EXPECT_TRUE(line.starts_with(start + c.reason)) << line;
    EXPECT_TRUE(line.ends_with("): ignored.")) << line;
    EXPECT_GT(line.size(), start.size() + std::string("): ignored.").size()) << line;
  }
}

TEST_F(TrustSettingsTest, AnIgnoredVariableLetsTheNextOneApply) {
  const TrustSettings settings = read({{"CURL_CA_BUNDLE", path("missing.pem")},
                                       {"SSL_CERT_FILE", path("key.pem")},
                                       {"SSL_CERT_DIR", path("hashed")},
                                       {"NODE_EXTRA_CA_CERTS", path("hashed")}});
  EXPECT_FALSE(settings.bundle);
  EXPECT_EQ(settings.directories, std::vector<std::string>{path("hashed")});
  EXPECT_FALSE(settings.extra);
  ASSERT_EQ(settings.warnings.size(), 3u);
  EXPECT_TRUE(settings.warnings[0].starts_with("CURL_CA_BUNDLE: "));
  EXPECT_TRUE(settings.warnings[1].starts_with("SSL_CERT_FILE: "));
  EXPECT_TRUE(settings.warnings[2].starts_with("NODE_EXTRA_CA_CERTS: "));

  // Only the variables that apply are looked at: a broken SSL_CERT_FILE behind a good
  // CURL_CA_BUNDLE says nothing, and a directory list keeps its good entries.
  EXPECT_TRUE(read({{"CURL_CA_BUNDLE", path("ca.pem")}, {"SSL_CERT_FILE", path("missing")}})
                  .warnings.empty());
#ifndef _WIN32
  const TrustSettings listed = read({{"SSL_CERT_DIR", path("missing") + "::" + path("more")}});
  EXPECT_EQ(listed.directories, std::vector<std::string>{path("more")});
  ASSERT_EQ(listed.warnings.size(), 1u);
  EXPECT_EQ(listed.warnings[0],
            "SSL_CERT_DIR: " + path("missing") + " cannot be used (no such directory): ignored.");
#endif
}

#ifndef _WIN32
// A directory that cannot be listed gives OpenSSL no certificate. Root lists any directory,
// so this runs as an ordinary user.
TEST_F(TrustSettingsTest, DirectoryThatCannotBeListedIsIgnoredWithAWarning) {
  const std::string locked = path("locked");
  fs::create_directory(locked);
  testing_support::run_unprivileged(root_.string(), [&] {
    ASSERT_EQ(::chmod(locked.c_str(), 0300), 0);  // entered, but not read
    const TrustSettings settings = read({{"SSL_CERT_DIR", locked + ":" + path("more")}});
    ::chmod(locked.c_str(), 0700);
    EXPECT_EQ(settings.directories, std::vector<std::string>{path("more")});
    ASSERT_EQ(settings.warnings.size(), 1u);
    EXPECT_EQ(settings.warnings[0], "SSL_CERT_DIR: " + locked +
                                        " cannot be used (Permission denied (os error 13)): "
                                        "ignored.");
  });
}

// A FIFO would block a reader until a writer comes: it is refused without being opened.
TEST_F(TrustSettingsTest, FifoIsRefusedWithoutWaiting) {
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
  const TrustSettings settings = read({{"NODE_EXTRA_CA_CERTS", path("fifo")}});
  ASSERT_EQ(settings.warnings.size(), 1u);
  EXPECT_EQ(settings.warnings[0], "NODE_EXTRA_CA_CERTS: " + path("fifo") +
                                      " cannot be used (not a regular file): ignored.");
}
#endif

}  // namespace
}  // namespace quarn
