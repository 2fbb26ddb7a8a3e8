/*
 * Checks is_default_registry against a table of URLs built from the built-in default registry's
 * host, expecting each spelling that leads to the same place to be accepted and every other
 * address to be refused.
 */
#include "config/default_registry.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "config/quarn_config.h"

namespace quarn {
namespace {

TEST(DefaultRegistry, EverySpellingOfTheBuiltInAddressAndNothingElse) {
  const std::string url =
      *QuarnConfig::defaults().registry_url;  // https://{host}/quarn/registry/main
  const std::string host = url.substr(8, url.find('/', 8) - 8);
  std::string upper_host;
  // toupper gets the char as unsigned char because a negative value is undefined for it; the
  // upper-case host checks that hosts are compared in lower case.
  for (char c : host) upper_host += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct Case {
    std::string url;
    bool is_default;
  };
  const Case cases[] = {
      {url, true},
      {url + "/", true},
      {url + "//", true},
      {"HTTPS://" + upper_host + "/quarn/registry/main", true},
      {"https://" + host + "./quarn/registry/main", true},
      {"https://" + host + ":443/quarn/registry/main", true},
      {"https://" + host + ":0443/quarn/registry/main", true},
      {"http://" + host + "/quarn/registry/main", true},
      {"http://" + host + ":80/quarn/registry/main/", true},
      {"https://alice:s3cret@" + host + "/quarn/registry/main", true},
      {"https://a%40b:p@ss@" + host + "/quarn/registry/main", true},
      {"https://" + host + "/Quarn/Registry/main", true},
      {"https://" + host + "/quarn/%72egistry/%6Dain", true},
      {"https://" + host + "/quarn/./registry/x/../main", true},
      {"https://" + host + "//quarn/registry/main", true},
      // Another place: another path, port, host or scheme, or a query or fragment.
      {"https://" + host + "/quarn/registry/dev", false},
      {"https://" + host + "/quarn/registry/main/ui", false},
      {"https://" + host + "/quarn/registry", false},
      {"https://" + host + "/corp/registry/main", false},
      {"https://" + host + "/quarn/registry%2Fmain", false},
      {"https://" + host + ":8443/quarn/registry/main", false},
      {"http://" + host + ":443/quarn/registry/main", false},
      {"https://" + host + ".example/quarn/registry/main", false},
      {"https://registry.corp.example/quarn/registry/main", false},
      {"https://" + host + "@registry.corp.example/quarn/registry/main", false},
      {"ftp://" + host + "/quarn/registry/main", false},
      {url + "?token=x", false},
      {url + "#top", false},
      {host + "/quarn/registry/main", false},
      {"", false},
      {"http://127.0.0.1:8080", false},
  };
  // Each mismatch is reported with its URL, so the failing row can be found.
  for (const Case& c : cases) EXPECT_EQ(is_default_registry(c.url), c.is_default) << c.url;
}

}  // namespace
}  // namespace quarn
