#include "net/http_get.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "net/loopback_server_testing.h"

namespace quarn {
namespace {

using namespace std::chrono_literals;
using namespace testing_support;

// Requests go straight to the test's own servers, whatever proxy the environment names.
Result<HttpResponse> get(const std::string& url, const HttpLimits& limits) {
  ::setenv("no_proxy", "*", 1);
  return http_get(url, limits);
}

constexpr HttpLimits kTestLimits{
    .connect_timeout = 20s, .stall_timeout = 20s, .max_body_bytes = 1000};

TEST(HttpGet, GivesTheFinalStatusTypeAndBody) {
  LoopbackServer target(
      canned("HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=latin1\r\n"
             "Content-Length: 2\r\nConnection: close\r\n\r\nok"));
  LoopbackServer redirect(canned("HTTP/1.1 301 Moved\r\nLocation: " + target.url() +
                                 "/there\r\nContent-Type: text/html\r\nContent-Length: 0\r\n\r\n"));
  Result<HttpResponse> response = get(redirect.url() + "/here", kTestLimits);
  ASSERT_TRUE(response) << response.error().message;
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(response->content_type, "text/plain; charset=latin1");
  EXPECT_EQ(response->body, "ok");
  EXPECT_EQ(target.request_lines(), std::vector<std::string>{"GET /there HTTP/1.1"});
}

// The body of a refused status is not the caller's business: it is not read at all, so
// one that never ends costs nothing.
TEST(HttpGet, StatusOutsideTheSuccessRangeComesWithoutItsBody) {
  LoopbackServer missing(
      canned("HTTP/1.1 404 Not Found\r\nContent-Length: 10\r\n"
             "Connection: close\r\n\r\nerror page"));
  Result<HttpResponse> response = get(missing.url(), kTestLimits);
  ASSERT_TRUE(response) << response.error().message;
  EXPECT_EQ(response->status, 404);
  EXPECT_EQ(response->body, "");

  LoopbackServer endless(then_silence("HTTP/1.1 500 Oops\r\nContent-Length: 100000\r\n\r\nx"));
  response = get(endless.url(), kTestLimits);
  ASSERT_TRUE(response) << response.error().message;
  EXPECT_EQ(response->status, 500);
}

// Limits short enough for a test; the registry's own are in kRegistryLimits. The silence
// cases wait out a short stall limit. The size cases must never meet a time limit, so
// theirs lie far beyond any pause of a busy machine; a cap that does not end a transfer
// still fails them, by the stall message or by the ctest time-out.
constexpr HttpLimits kQuickStallLimits{
    .connect_timeout = 10s, .stall_timeout = 300ms, .max_body_bytes = 1000};
constexpr HttpLimits kSizeLimits{
    .connect_timeout = 20s, .stall_timeout = 20s, .max_body_bytes = 1000};
const std::string kStallMessage = "The server sent nothing for 300 ms";
const std::string kTooLargeMessage = "HTTP response larger than 1000 bytes";

Result<std::string> fetch_with(const LoopbackServer& server, const HttpLimits& limits) {
  Result<HttpResponse> response = get(server.url() + "/ui/card.tsx", limits);
  if (!response) return fail(std::move(response.error()));
  return std::move(response->body);
}

TEST(HttpLimits, SilenceAfterTheConnectionFailsTheRequest) {
  struct Case {
    const char* label;
    std::string sent_before_silence;
    bool behind_a_redirect;
  };
  const Case cases[] = {
      {"never answers", "", false},
      {"head, then silence", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n", false},
      {"part of the body, then silence", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\npart",
       false},
      {"an unfinished chunked body, then silence",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\npart\r\n", false},
      {"a redirect to a server that never answers", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    LoopbackServer silent(then_silence(c.sent_before_silence));
    std::optional<LoopbackServer> redirect;
    if (c.behind_a_redirect) {
      redirect.emplace(canned("HTTP/1.1 302 Found\r\nLocation: " + silent.url() +
                              "/moved\r\nContent-Length: 0\r\n\r\n"));
    }
    Result<std::string> fetched = fetch_with(redirect ? *redirect : silent, kQuickStallLimits);
    ASSERT_FALSE(fetched);
    EXPECT_EQ(fetched.error().message, kStallMessage);
    EXPECT_EQ(silent.request_lines().size(), 1u);
  }
}

// A listener whose accept queue is full: the kernel drops further connection attempts,
// so a connect to it hangs until the client gives up.
TEST(HttpLimits, ConnectionThatCannotBeSetUpTimesOut) {
  int port = 0;
  int listener = listen_on_loopback(0, port);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  int queued = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_EQ(::connect(queued, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  // Silence is not counted before the connection is ready, and the system itself gives
  // up on such a connect only after about two minutes (with the same error): only the
  // connect time-out can end this within a minute.
  const HttpLimits limits{.connect_timeout = 200ms, .stall_timeout = 600s, .max_body_bytes = 1000};
  const auto started = std::chrono::steady_clock::now();
  Result<HttpResponse> fetched = get("http://127.0.0.1:" + std::to_string(port), limits);
  const auto took = std::chrono::steady_clock::now() - started;
  ::close(queued);
  ::close(listener);
  ASSERT_FALSE(fetched);
  EXPECT_TRUE(fetched.error().message.starts_with("No connection to the server within 200 ms"))
      << fetched.error().message;
  EXPECT_GE(took, 200ms);
  EXPECT_LT(took, 60s);
}

std::string declared(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}
std::string chunked(const std::string& body) {
  // Two chunks, so the cap is met across pieces.
  const std::size_t half = body.size() / 2;
  auto chunk = [](std::string_view piece) {
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
    return size + std::string(piece) + "\r\n";
  };
  return "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" +
         chunk(std::string_view(body).substr(0, half)) +
         chunk(std::string_view(body).substr(half)) + "0\r\n\r\n";
}
std::string until_close(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body;
}

TEST(HttpLimits, BodyUpToTheCapIsKeptAndOneByteMoreFails) {
  const std::string at_cap(kSizeLimits.max_body_bytes, 'a');
  const std::string over_cap = at_cap + "b";
  const std::pair<const char*, std::string (*)(const std::string&)> framings[] = {
      {"declared length", declared}, {"chunked", chunked}, {"ended by close", until_close}};
  for (const auto& [label, frame] : framings) {
    SCOPED_TRACE(label);
    LoopbackServer whole(canned(frame(at_cap)));
    Result<std::string> fetched = fetch_with(whole, kSizeLimits);
    ASSERT_TRUE(fetched) << fetched.error().message;
    EXPECT_EQ(*fetched, at_cap);

    LoopbackServer too_large(canned(frame(over_cap)));
    fetched = fetch_with(too_large, kSizeLimits);
    ASSERT_FALSE(fetched);
    EXPECT_EQ(fetched.error().message, kTooLargeMessage);
  }
}

TEST(HttpLimits, BodyOverTheCapIsRefusedWithoutWaitingForIt) {
  // The declared length alone decides: the body never comes.
  LoopbackServer declared_only(then_silence("HTTP/1.1 200 OK\r\nContent-Length: 1001\r\n\r\n"));
  Result<std::string> fetched = fetch_with(declared_only, kSizeLimits);
  ASSERT_FALSE(fetched);
  EXPECT_EQ(fetched.error().message, kTooLargeMessage);

  LoopbackServer endless(endless_chunks);
  fetched = fetch_with(endless, kSizeLimits);
  ASSERT_FALSE(fetched);
  EXPECT_EQ(fetched.error().message, kTooLargeMessage);
}

// Only the final response's declared length counts against the cap.
TEST(HttpLimits, RedirectDeclaringALargeBodyIsStillFollowed) {
  LoopbackServer target(canned(declared("export const Moved = 1;\n")));
  LoopbackServer redirect(
      canned("HTTP/1.1 302 Found\r\nLocation: " + target.url() +
             "/moved\r\nContent-Length: 99999999\r\nConnection: close\r\n\r\nsee there"));
  Result<std::string> fetched = fetch_with(redirect, kSizeLimits);
  ASSERT_TRUE(fetched) << fetched.error().message;
  EXPECT_EQ(*fetched, "export const Moved = 1;\n");
}

}  // namespace
}  // namespace quarn
