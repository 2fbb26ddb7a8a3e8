#include "net/proxy_environment.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace quarn {
namespace {

using Kind = ProxyRoute::Kind;
using Variables = std::map<std::string, std::string>;

ProxyRoute route(const char* scheme, const char* host, const Variables& variables) {
  return proxy_route(scheme, host, [&](const char* name) -> std::optional<std::string> {
    auto found = variables.find(name);
    if (found == variables.end()) return std::nullopt;
    return found->second;
  });
}

TEST(ProxyRoute, VariablesAsCurlReadsThem) {
  const std::string p = "http://127.0.0.1:3128";
  struct Case {
    const char* scheme;
    const char* host;
    Variables variables;
    Kind kind;
  };
  const Case cases[] = {
      {"http", "127.0.0.1", {}, Kind::kSystem},
      {"http", "127.0.0.1", {{"http_proxy", p}}, Kind::kProxy},
      {"http", "127.0.0.1", {{"HTTP_PROXY", p}}, Kind::kSystem},  // a CGI request header
      {"http", "127.0.0.1", {{"https_proxy", p}}, Kind::kSystem},
      {"https", "127.0.0.1", {{"https_proxy", p}}, Kind::kProxy},
      {"https", "127.0.0.1", {{"HTTPS_PROXY", p}}, Kind::kProxy},
      {"https", "127.0.0.1", {{"http_proxy", p}}, Kind::kSystem},
      {"http", "127.0.0.1", {{"all_proxy", p}}, Kind::kProxy},
      {"https", "127.0.0.1", {{"ALL_PROXY", p}}, Kind::kProxy},
      {"http", "127.0.0.1", {{"http_proxy", ""}}, Kind::kSystem},
      {"http", "127.0.0.1", {{"http_proxy", p}, {"no_proxy", "127.0.0.1"}}, Kind::kDirect},
      {"http", "127.0.0.1", {{"http_proxy", p}, {"NO_PROXY", "127.0.0.1"}}, Kind::kDirect},
      {"http", "127.0.0.1", {{"no_proxy", "*"}}, Kind::kDirect},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scheme) + "://" + c.host);
    ProxyRoute chosen = route(c.scheme, c.host, c.variables);
    EXPECT_EQ(chosen.kind, c.kind);
    EXPECT_EQ(chosen.proxy, c.kind == Kind::kProxy ? p : "");
  }
}

TEST(NoProxy, MatchesNamesDomainsAndAddressRanges) {
  struct Case {
    const char* list;
    const char* host;
    bool exempt;
  };
  const Case cases[] = {
      {"*", "anything.example", true},
      {"example.org,*", "localhost", false},  // "*" counts only alone
      {"localhost", "localhost", true},
      {"LOCALHOST", "localhost", true},
      {"example.org, localhost", "localhost", true},
      {"example.org localhost", "localhost", true},
      {"example.org", "registry.example.org", true},
      {".example.org", "registry.example.org", true},
      {".example.org", "example.org", true},
      {"example.org", "badexample.org", false},
      {"example.org", "example.org.", true},
      {"127.0.0.1", "127.0.0.1", true},
      {"0.0.1", "127.0.0.1", false},  // an address matches only itself
      {"127.0.0.0/8", "127.0.0.1", true},
      {"127.0.0.0/8", "128.0.0.1", false},
      {"10.1.2.0/24", "10.1.2.200", true},
      {"10.1.2.0/24", "10.1.3.1", false},
      {"0.0.0.0/0", "192.0.2.1", true},
      {"127.0.0.0/33", "127.0.0.1", false},
      {"localhost", "127.0.0.1", false},  // nothing is resolved
      {"127.0.0.1", "localhost", false},
      {"::1", "::1", true},
      {"", "localhost", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(no_proxy_exempts(c.list, c.host), c.exempt) << c.list << " / " << c.host;
  }
}

}  // namespace
}  // namespace quarn
