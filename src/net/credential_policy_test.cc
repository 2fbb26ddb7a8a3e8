#include "net/credential_policy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarn {
namespace {

UrlOrigin origin(const char* scheme, const char* host, long port) {
  return {scheme, host, port};
}

TEST(BasicAuthorization, IsBase64OfUserColonPassword) {
  EXPECT_EQ(basic_authorization({"Aladdin", "open sesame"}), "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
  // Every padding length, and bytes outside ASCII.
  EXPECT_EQ(basic_authorization({"a", ""}), "Basic YTo=");
  EXPECT_EQ(basic_authorization({"ab", ""}), "Basic YWI6");
  EXPECT_EQ(basic_authorization({"abc", ""}), "Basic YWJjOg==");
  EXPECT_EQ(basic_authorization({"\xC3\xA9", "\xFF"}), "Basic w6k6/w==");
}

// Which Authorization each request of a GET carries: decided for the first URL's origin,
// and sent to that origin only.
TEST(RequestAuthorization, WhatGoesWhere) {
  const UrlOrigin registry = origin("https", "registry.example", 443);
  const UserCredentials netrc_entry{"alice", "s3cret"};
  const std::string netrc_basic = basic_authorization(netrc_entry);
  struct Case {
    const char* label;
    UrlOrigin first;
    CredentialSources sources;
    bool netrc_has_entry;
    std::vector<std::pair<UrlOrigin, std::string>> requests;  // "" for no header
  };
  const CredentialSources token{std::nullopt, "t0ken", registry};
  const CredentialSources nothing{};
  const Case cases[] = {
      {"the token to the registry's origin, across a redirect on it",
       registry,
       token,
       true,
       {{registry, "Bearer t0ken"},
        {registry, "Bearer t0ken"},
        {origin("https", "registry.example", 8443), ""},
        {origin("http", "registry.example", 443), ""},
        {origin("https", "cdn.example", 443), ""}}},
      {"the token to no other first origin: there the .netrc counts",
       origin("https", "mirror.example", 443),
       token,
       true,
       {{origin("https", "mirror.example", 443), netrc_basic}, {registry, ""}}},
      {"the token's origin includes its port",
       origin("https", "registry.example", 8443),
       token,
       false,
       {{origin("https", "registry.example", 8443), ""}}},
      {"the .netrc entry when there is no token",
       registry,
       nothing,
       true,
       {{registry, netrc_basic}, {origin("https", "registry.example", 444), ""}}},
      {"nothing over plain http to another host",
       origin("http", "registry.example", 80),
       {std::nullopt, "t0ken", origin("http", "registry.example", 80)},
       true,
       {{origin("http", "registry.example", 80), ""}}},
      {"plain http to a loopback address",
       origin("http", "127.0.0.1", 8000),
       {std::nullopt, "t0ken", origin("http", "127.0.0.1", 8000)},
       true,
       {{origin("http", "127.0.0.1", 8000), "Bearer t0ken"},
        {origin("http", "127.0.0.2", 8000), ""}}},
      {"plain http to localhost, from the .netrc",
       origin("http", "localhost", 8000),
       nothing,
       true,
       {{origin("http", "localhost", 8000), netrc_basic}}},
      {"the URL's own user and password first, over plain http too",
       origin("http", "registry.example", 80),
       {UserCredentials{"bob", "pw"}, "t0ken", origin("http", "registry.example", 80)},
       true,
       {{origin("http", "registry.example", 80), basic_authorization({"bob", "pw"})},
        {origin("http", "other.example", 80), ""}}},
      {"a token that would break the header line is not sent",
       registry,
       {std::nullopt, "t0ken\r\nX-Injected: 1", registry},
       false,
       {{registry, ""}}},
      {"a token with a space is not sent",
       registry,
       {std::nullopt, "t0 ken", registry},
       false,
       {{registry, ""}}},
      {"no source, nothing", registry, nothing, false, {{registry, ""}}},
      {"withheld: not the URL's user, the token or the .netrc",
       registry,
       {UserCredentials{"bob", "pw"}, "t0ken", registry, "QUARN_REGISTRY_TOKEN", "public"},
       true,
       {{registry, ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> looked_up;
    const RequestAuthorization authorization(
        c.first, c.sources, [&](std::string_view host) -> std::optional<UserCredentials> {
          looked_up.emplace_back(host);
          if (!c.netrc_has_entry) return std::nullopt;
          return netrc_entry;
        });
    for (const auto& [request, expected] : c.requests) {
      EXPECT_EQ(authorization.value_for(request).value_or(""), expected)
          << request.scheme << "://" << request.host << ":" << request.port;
    }
    // The .netrc is asked about the first URL's host at most.
    for (const std::string& host : looked_up) EXPECT_EQ(host, c.first.host);
  }
}

// What QUARN_DEBUG tells of the credentials: where they come from, never what they are.
TEST(RequestAuthorization, SourceNamesWhereTheCredentialsComeFromNeverThem) {
  const UrlOrigin registry = origin("https", "registry.example", 443);
  const UrlOrigin plain = origin("http", "registry.example", 80);
  const UserCredentials entry{"alice", "s3cret", "/home/me/.netrc (machine registry.example)"};
  struct Case {
    UrlOrigin first;
    CredentialSources sources;
    bool netrc_has_entry;
    const char* source;
  };
  const Case cases[] = {
      {registry,
       {UserCredentials{"bob", "pw"}, "t0ken", registry, "QUARN_REGISTRY_TOKEN"},
       true,
       "the user and password written in the URL"},
      {registry,
       {std::nullopt, "t0ken", registry, "QUARN_REGISTRY_TOKEN"},
       true,
       "token from QUARN_REGISTRY_TOKEN"},
      {registry, {}, true, "/home/me/.netrc (machine registry.example)"},
      {registry, {}, false, "none"},
      {plain,
       {std::nullopt, "t0ken", plain, "QUARN_REGISTRY_TOKEN"},
       true,
       "none (a token or .netrc login is not sent over plain http)"},
      {registry,
       {std::nullopt, "t0ken\n", registry, "QUARN_REGISTRY_TOKEN"},
       true,
       "/home/me/.netrc (machine registry.example); QUARN_REGISTRY_TOKEN holds spaces or "
       "control characters"},
      {registry,
       {std::nullopt, "t0 ken", registry, "QUARN_REGISTRY_TOKEN"},
       false,
       "none (QUARN_REGISTRY_TOKEN holds spaces or control characters)"},
      {registry,
       {UserCredentials{"bob", "pw"}, "t0ken", registry, "QUARN_REGISTRY_TOKEN",
        "quarn's public default registry"},
       true,
       "none (quarn's public default registry)"},
  };
  for (const Case& c : cases) {
    const RequestAuthorization authorization(
        c.first, c.sources, [&](std::string_view) -> std::optional<UserCredentials> {
          if (!c.netrc_has_entry) return std::nullopt;
          return entry;
        });
    EXPECT_EQ(authorization.source(), c.source);
    for (const char* secret : {"alice", "s3cret", "bob", "pw", "t0"}) {
      EXPECT_EQ(authorization.source().find(secret), std::string::npos) << secret;
    }
  }
}

TEST(WithoutUserInfo, TakesOutUserAndPasswordOnly) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://alice:s3cret@registry.example/ui/x.tsx", "https://registry.example/ui/x.tsx"},
      {"https://alice@registry.example:8443", "https://registry.example:8443"},
      {"https://a@b:c@host/", "https://host/"},
      {"https://registry.example/ui/x.tsx?to=a@b", "https://registry.example/ui/x.tsx?to=a@b"},
      {"https://registry.example/@scope/x", "https://registry.example/@scope/x"},
      {"no scheme@at all", "no scheme@at all"},
  };
  for (const auto& [url, expected] : cases) EXPECT_EQ(without_user_info(url), expected) << url;
}

TEST(PercentDecoded, DecodesEscapesAndKeepsTheRest) {
  EXPECT_EQ(percent_decoded("p%40ss%3Aword%2f"), "p@ss:word/");
  EXPECT_EQ(percent_decoded("100%"), "100%");
  EXPECT_EQ(percent_decoded("%zz%4"), "%zz%4");
  EXPECT_EQ(percent_decoded("plain+text"), "plain+text");
}

}  // namespace
}  // namespace quarn
