#include "net/debug_notes.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace quarn {
namespace {

using Kind = ProxyRoute::Kind;

TEST(ProxyNote, ThePathOfTheRequestWithoutCredentials) {
  struct Case {
    ProxyRoute route;
    const char* note;
  };
  const Case cases[] = {
      {{Kind::kSystem, ""}, "proxy: none"},
      {{Kind::kDirect, ""}, "proxy: none (no_proxy exempts registry.example)"},
      {{Kind::kProxy, "http://proxy.corp:3128"}, "proxy: http://proxy.corp:3128"},
      {{Kind::kProxy, "http://alice:s3cret@proxy.corp:3128"}, "proxy: http://proxy.corp:3128"},
      {{Kind::kProxy, "alice:s3cret@proxy.corp:3128"}, "proxy: proxy.corp:3128"},
      {{Kind::kProxy, "proxy.corp"}, "proxy: proxy.corp"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(proxy_note(c.route, "registry.example", "none"), c.note) << c.route.proxy;
  }
  EXPECT_EQ(proxy_note({Kind::kDirect, ""}, "127.0.0.1", "none"),
            "proxy: none (127.0.0.1 is this machine)");
  EXPECT_EQ(proxy_note({Kind::kSystem, ""}, "registry.example", "the system's setting"),
            "proxy: the system's setting");
}

TEST(CertificatesNote, NamesTheVariablesAndWhetherTheyReplaceTheStore) {
  std::map<std::string, std::string> variables = {{"CURL_CA_BUNDLE", "/ca/corp.pem"}};
  const EnvironmentLookup lookup = [&](const char* name) -> std::optional<std::string> {
    auto found = variables.find(name);
    return found == variables.end() ? std::nullopt : std::optional(found->second);
  };
  TrustSettings none;
  EXPECT_EQ(certificates_note(none, lookup, true), "certificates: the system's store");

  TrustSettings bundle;
  bundle.bundle = "/ca/corp.pem";
  EXPECT_EQ(certificates_note(bundle, lookup, true),
            "certificates: CURL_CA_BUNDLE (/ca/corp.pem) instead of the system's store");
  EXPECT_EQ(certificates_note(bundle, lookup, false),
            "certificates: the system's store and CURL_CA_BUNDLE (/ca/corp.pem)");
  bundle.bundle = "/ca/other.pem";  // CURL_CA_BUNDLE named something unusable
  EXPECT_EQ(certificates_note(bundle, lookup, true),
            "certificates: SSL_CERT_FILE (/ca/other.pem) instead of the system's store");

  TrustSettings directories;
  directories.directories = {"/ca/a", "/ca/b"};
  directories.extra = "/ca/extra.pem";
  EXPECT_EQ(certificates_note(directories, lookup, true),
            "certificates: SSL_CERT_DIR (/ca/a, /ca/b) instead of the system's store, and "
            "NODE_EXTRA_CA_CERTS (/ca/extra.pem)");

  TrustSettings extra;
  extra.extra = "/ca/extra.pem";
  EXPECT_EQ(certificates_note(extra, lookup, true),
            "certificates: the system's store and NODE_EXTRA_CA_CERTS (/ca/extra.pem)");
}

}  // namespace
}  // namespace quarn
