/*
 * Runs fetch_component_content against LoopbackServer instances that answer with a canned HTTP
 * response, then checks the returned text or error message and the request lines each server
 * recorded. with_registry builds a default config that names a server's URL, or no registry at
 * all, and keeps any environment proxy out of the way. The cases cover a missing registry, charset
 * decoding, statuses outside 200-299, bodies that break off, percent-encoding of the name, 2xx
 * answers that hold no component, and base URLs that are not absolute HTTP.
 */
#include "commands/add/registry.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "commands/add/html_page.h"
#include "commands/add/non_component.h"
#include "net/loopback_server_testing.h"

namespace quarn {
namespace {

using namespace testing_support;

// Sets no_proxy for the whole process, overwriting any value, on every call; a nullopt url leaves
// the config without a registry.
QuarnConfig with_registry(std::optional<std::string> url) {
  // Requests go straight to the test's own servers, whatever proxy the environment names.
  ::setenv("no_proxy", "*", 1);
  QuarnConfig config = QuarnConfig::defaults();
  config.registry_url = std::move(url);
  return config;
}

// No server is started: the fetch must fail before any request, with the message for an absent
// registry.
TEST(FetchComponentContent, WithoutRegistryFailsAtOnce) {
  Result<std::string> fetched = fetch_component_content("button", with_registry(std::nullopt));
  ASSERT_FALSE(fetched);
  EXPECT_EQ(fetched.error().message, "No registry URL configured");
}

// Content-Length 5 counts the raw bytes "ca", 0x80 and "rd", before decoding.
TEST(FetchComponentContent, ReturnsTheDecodedBodyOfTheComponentPath) {
  LoopbackServer server(
      canned("HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=windows-1252\r\n"
             "Content-Length: 5\r\nConnection: close\r\n\r\nca\x80rd"));
  Result<std::string> fetched = fetch_component_content("card", with_registry(server.url()));
  ASSERT_TRUE(fetched) << fetched.error().message;
  // The single byte 0x80 comes back as three UTF-8 bytes, so the body was decoded with the charset
  // of its Content-Type and not passed through as it came.
  EXPECT_EQ(*fetched, "ca\xE2\x82\xACrd");
  EXPECT_EQ(server.request_lines(), std::vector<std::string>{"GET /ui/card.tsx HTTP/1.1"});
}

// 3xx answers fail like 4xx and 5xx because only 200-299 passes, and the error page body is never
// returned as a component.
TEST(FetchComponentContent, StatusOutsideSuccessRangeFails) {
  for (const char* status :
       {"404 Not Found", "500 Internal Server Error", "304 Not Modified", "302 Found"}) {
    SCOPED_TRACE(status);
    LoopbackServer server(canned(std::string("HTTP/1.1 ") + status +
                                 "\r\nContent-Length: 10\r\nConnection: close\r\n\r\nerror page"));
    Result<std::string> fetched = fetch_component_content("card", with_registry(server.url()));
    ASSERT_FALSE(fetched);
    EXPECT_EQ(fetched.error().message, "Failed to fetch from registry");
  }
}

// An empty body with a failing status reports the status failure, not kEmptyBodyFailure, because
// the status is checked before the body.
TEST(FetchComponentContent, StatusWithoutBodyOutsideSuccessRangeFails) {
  LoopbackServer server(
      canned("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"));
  Result<std::string> fetched = fetch_component_content("card", with_registry(server.url()));
  ASSERT_FALSE(fetched);
  EXPECT_EQ(fetched.error().message, "Failed to fetch from registry");
}

// The server promises 100 bytes but sends 7 and closes, so the failure comes from the transfer and
// carries a message other than the status failure's.
TEST(FetchComponentContent, BodyCutShortFails) {
  LoopbackServer server(
      canned("HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\npartial"));
  Result<std::string> fetched = fetch_component_content("card", with_registry(server.url()));
  ASSERT_FALSE(fetched);
  EXPECT_NE(fetched.error().message, "Failed to fetch from registry");
}

// The body's only chunk is never followed by the zero-size chunk that ends a chunked body.
TEST(FetchComponentContent, UnfinishedChunkedBodyFails) {
  LoopbackServer server(
      canned("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
             "7\r\npartial\r\n"));
  EXPECT_FALSE(fetch_component_content("card", with_registry(server.url())));
}

// Space, "?" and "#" become %20, %3F and %23, and the two UTF-8 bytes of ü each become a percent
// escape; the 2-byte body "ok" is neither blank nor typed, so the fetch succeeds.
TEST(FetchComponentContent, NameIsOnePercentEncodedPathSegment) {
  LoopbackServer server(
      canned("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok"));
  Result<std::string> fetched =
      fetch_component_content("my card?#\xC3\xBC", with_registry(server.url()));
  ASSERT_TRUE(fetched) << fetched.error().message;
  EXPECT_EQ(server.request_lines(),
            std::vector<std::string>{"GET /ui/my%20card%3F%23%C3%BC.tsx HTTP/1.1"});
}

// 2xx answers that hold no component fail, each with its reason.
TEST(FetchComponentContent, AnswersThatAreNoComponentFail) {
  // head holds extra header lines, each ending in CRLF, or "" for none.
  struct Case {
    const char* head;
    const char* body;
    const char* failure;
  };
  // The last case expects the HTML failure for a text/html answer even though its body is plain
  // source.
  const Case cases[] = {
      {"", "", kEmptyBodyFailure},
      {"Content-Type: text/plain\r\n", " \r\n\t", kEmptyBodyFailure},
      {"Content-Type: application/json\r\n", "{\"error\": \"not found\"}", kJsonBodyFailure},
      {"Content-Type: application/problem+json; charset=utf-8\r\n", "{}", kJsonBodyFailure},
      {"Content-Type: text/html\r\n", "export const A = 1;", kHtmlPageFailure},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.head + std::string(c.body));
    // Content-Length is taken from strlen, so each body arrives whole and only the no-component
    // checks can make the fetch fail.
    LoopbackServer server(canned(std::string("HTTP/1.1 200 OK\r\n") + c.head +
                                 "Content-Length: " + std::to_string(std::strlen(c.body)) +
                                 "\r\nConnection: close\r\n\r\n" + c.body));
    Result<std::string> fetched = fetch_component_content("card", with_registry(server.url()));
    ASSERT_FALSE(fetched);
    EXPECT_EQ(fetched.error().message, c.failure);
  }
}

// The URL is used as formed: no scheme is guessed and nothing but HTTP(S) is spoken.
TEST(FetchComponentContent, UrlsThatAreNotAbsoluteHttpFail) {
  LoopbackServer server(
      canned("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok"));
  std::filesystem::path directory =
      std::filesystem::temp_directory_path() / ("quarn-fetch-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(directory / "ui");
  std::ofstream(directory / "ui" / "card.tsx") << "from a file";

  // An empty string, host:port without a scheme, a file URL and free text; each still counts as a
  // configured registry, so the failure must be some other one than "No registry URL configured".
  for (const std::string& base : {std::string(""), "127.0.0.1:" + std::to_string(server.port()),
                                  "file://" + directory.string(), std::string("not a url")}) {
    SCOPED_TRACE(base);
    Result<std::string> fetched = fetch_component_content("card", with_registry(base));
    ASSERT_FALSE(fetched);
    EXPECT_NE(fetched.error().message, "No registry URL configured");
  }
  // The server's empty request list shows that the scheme-less host:port base never reached it.
  EXPECT_TRUE(server.request_lines().empty());
  std::filesystem::remove_all(directory);
}

}  // namespace
}  // namespace quarn
