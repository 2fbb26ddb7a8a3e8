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
      {"http", "registry.example", {}, Kind::kSystem},
      {"http", "registry.example", {{"http_proxy", p}}, Kind::kProxy},
      {"http", "registry.example", {{"HTTP_PROXY", p}}, Kind::kSystem},  // a CGI request header
      {"http", "registry.example", {{"https_proxy", p}}, Kind::kSystem},
      {"https", "registry.example", {{"https_proxy", p}}, Kind::kProxy},
      {"https", "registry.example", {{"HTTPS_PROXY", p}}, Kind::kProxy},
      {"https", "registry.example", {{"http_proxy", p}}, Kind::kSystem},
      {"http", "registry.example", {{"all_proxy", p}}, Kind::kProxy},
      {"https", "registry.example", {{"ALL_PROXY", p}}, Kind::kProxy},
      {"http", "registry.example", {{"http_proxy", ""}}, Kind::kSystem},
      {"http",
       "registry.example",
       {{"http_proxy", p}, {"no_proxy", "registry.example"}},
       Kind::kDirect},
      {"http",
       "registry.example",
       {{"http_proxy", p}, {"NO_PROXY", "registry.example"}},
       Kind::kDirect},
      {"http", "registry.example", {{"no_proxy", "*"}}, Kind::kDirect},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scheme) + "://" + c.host);
    ProxyRoute chosen = route(c.scheme, c.host, c.variables);
    EXPECT_EQ(chosen.kind, c.kind);
    EXPECT_EQ(chosen.proxy, c.kind == Kind::kProxy ? p : "");
  }
}

// Whatever the variables say: a proxy elsewhere cannot reach this machine's own servers, and
// the credentials that may go to them over plain http must not cross the network.
TEST(ProxyRoute, LoopbackHostsAreAlwaysReachedDirectly) {
  const std::string p = "http://127.0.0.2:3128";
  // A no_proxy list for other hosts leaves them their say.
  const Variables every_proxy = {
      {"http_proxy", p}, {"https_proxy", p}, {"all_proxy", p}, {"no_proxy", "registry.example"}};
  struct Case {
    const char* host;
    bool direct;
  };
  // The name localhost and loopback addresses, as Go's HTTP client takes them; names under
  // localhost are names like any other.
  const Case cases[] = {
      {"localhost", true},
      {"LocalHost", true},
      {"localhost.", true},
      {"127.0.0.1", true},
      {"127.1.2.3", true},
      {"::1", true},
      {"registry.localhost", false},
      {"localhost.example", false},
      {"128.0.0.1", false},
      {"10.0.0.1", false},
      {"::2", false},
  };
  for (const Case& c : cases) {
    for (const char* scheme : {"http", "https"}) {
      SCOPED_TRACE(std::string(scheme) + "://" + c.host);
      EXPECT_EQ(route(scheme, c.host, every_proxy).kind, c.direct ? Kind::kDirect : Kind::kProxy);
      // The system's own proxy setting is passed by as well.
      EXPECT_EQ(route(scheme, c.host, {}).kind, c.direct ? Kind::kDirect : Kind::kSystem);
    }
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
