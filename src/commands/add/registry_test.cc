#include "commands/add/registry.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quarn {
namespace {

using namespace std::chrono_literals;

// Sends all of `data` unless the peer has gone; false once it has.
bool send_all(int connection, std::string_view data) {
  while (!data.empty()) {
    ssize_t sent = ::send(connection, data.data(), data.size(), 0);
    if (sent <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

// A socket listening on 127.0.0.1 with the given backlog; its port in `port`.
int listen_on_loopback(int backlog, int& port) {
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listener, backlog) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ADD_FAILURE() << "cannot listen on 127.0.0.1";
  }
  port = ntohs(address.sin_port);
  return listener;
}

// An HTTP server on 127.0.0.1 that reads each request's head and hands the connection to
// `respond`, then closes it. The request lines it saw are kept for the test.
class LoopbackServer {
 public:
  using Responder = std::function<void(LoopbackServer&, int connection)>;

  explicit LoopbackServer(Responder respond) : respond_(std::move(respond)) {
    // A client that hangs up early must not end the test process.
    ::signal(SIGPIPE, SIG_IGN);
    listener_ = listen_on_loopback(8, port_);
    thread_ = std::thread([this] { serve(); });
  }
  ~LoopbackServer() {
    stopping_ = true;
    thread_.join();
    ::close(listener_);
  }

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int port() const { return port_; }
  std::vector<std::string> request_lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return request_lines_;
  }

  // Keeps the connection open, sending nothing, until the client closes it or the server
  // stops.
  void hold(int connection) {
    char buffer[256];
    while (!stopping_) {
      pollfd waiting{connection, POLLIN, 0};
      if (::poll(&waiting, 1, 50) > 0 && ::recv(connection, buffer, sizeof buffer, 0) <= 0) {
        return;
      }
    }
  }

 private:
  void serve() {
    while (!stopping_) {
      pollfd waiting{listener_, POLLIN, 0};
      if (::poll(&waiting, 1, 50) <= 0) continue;
      int connection = ::accept(listener_, nullptr, nullptr);
      if (connection < 0) continue;
      std::string request;
      char buffer[4096];
      while (request.find("\r\n\r\n") == std::string::npos) {
        ssize_t received = ::recv(connection, buffer, sizeof buffer, 0);
        if (received <= 0) break;
        request.append(buffer, static_cast<std::size_t>(received));
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        request_lines_.push_back(request.substr(0, request.find("\r\n")));
      }
      respond_(*this, connection);
      ::close(connection);
    }
  }

  Responder respond_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_ = false;
  std::mutex mutex_;
  std::vector<std::string> request_lines_;
  std::thread thread_;
};

// Answers every request with the same raw bytes.
LoopbackServer::Responder canned(std::string response) {
  return [response](LoopbackServer&, int connection) { send_all(connection, response); };
}

// Sends `head` (perhaps with the start of a body), then nothing more.
LoopbackServer::Responder then_silence(std::string head) {
  return [head](LoopbackServer& server, int connection) {
    send_all(connection, head);
    server.hold(connection);
  };
}

// A chunked body that never ends: chunks of 64 KiB for as long as the client reads.
void endless_chunks(LoopbackServer&, int connection) {
  std::string chunk = "10000\r\n" + std::string(0x10000, 'x') + "\r\n";
  if (!send_all(connection, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n")) return;
  while (send_all(connection, chunk)) {
  }
}

QuarnConfig with_registry(std::optional<std::string> url) {
  // Requests go straight to the test's own servers, whatever proxy the environment names.
  ::setenv("no_proxy", "*", 1);
  QuarnConfig config = QuarnConfig::defaults();
  config.registry_url = std::move(url);
  return config;
}

TEST(FetchComponentContent, WithoutRegistryFailsAtOnce) {
  Result<std::string> fetched = fetch_component_content("button", with_registry(std::nullopt));
  ASSERT_FALSE(fetched);
  EXPECT_EQ(fetched.error().message, "No registry URL configured");
}

TEST(FetchComponentContent, ReturnsTheDecodedBodyOfTheComponentPath) {
  LoopbackServer server(
      canned("HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=windows-1252\r\n"
             "Content-Length: 5\r\nConnection: close\r\n\r\nca\x80rd"));
  Result<std::string> fetched = fetch_component_content("card", with_registry(server.url()));
  ASSERT_TRUE(fetched) << fetched.error().message;
  EXPECT_EQ(*fetched, "ca\xE2\x82\xACrd");
  EXPECT_EQ(server.request_lines(), std::vector<std::string>{"GET /ui/card.tsx HTTP/1.1"});
}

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

TEST(FetchComponentContent, StatusWithoutBodyOutsideSuccessRangeFails) {
  LoopbackServer server(
      canned("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"));
  Result<std::string> fetched = fetch_component_content("card", with_registry(server.url()));
  ASSERT_FALSE(fetched);
  EXPECT_EQ(fetched.error().message, "Failed to fetch from registry");
}

TEST(FetchComponentContent, BodyCutShortFails) {
  LoopbackServer server(
      canned("HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\npartial"));
  Result<std::string> fetched = fetch_component_content("card", with_registry(server.url()));
  ASSERT_FALSE(fetched);
  EXPECT_NE(fetched.error().message, "Failed to fetch from registry");
}

TEST(FetchComponentContent, UnfinishedChunkedBodyFails) {
  LoopbackServer server(
      canned("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
             "7\r\npartial\r\n"));
  EXPECT_FALSE(fetch_component_content("card", with_registry(server.url())));
}

// The URL is used as formed: no scheme is guessed and nothing but HTTP(S) is spoken.
TEST(FetchComponentContent, UrlsThatAreNotAbsoluteHttpFail) {
  LoopbackServer server(
      canned("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok"));
  std::filesystem::path directory =
      std::filesystem::temp_directory_path() / ("quarn-fetch-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(directory / "ui");
  std::ofstream(directory / "ui" / "card.tsx") << "from a file";

  for (const std::string& base : {std::string(""), "127.0.0.1:" + std::to_string(server.port()),
                                  "file://" + directory.string(), std::string("not a url")}) {
    SCOPED_TRACE(base);
    Result<std::string> fetched = fetch_component_content("card", with_registry(base));
    ASSERT_FALSE(fetched);
    EXPECT_NE(fetched.error().message, "No registry URL configured");
  }
  EXPECT_TRUE(server.request_lines().empty());
  std::filesystem::remove_all(directory);
}

// Limits short enough for a test; the program's own are in kRegistryLimits. The silence
// cases wait out a short stall limit. The size cases must never meet a time limit, so
// theirs lie far beyond any pause of a busy machine; a cap that does not end a transfer
// still fails them, by the stall message or by the ctest time-out.
constexpr FetchLimits kQuickStallLimits{
    .connect_timeout = 10s, .stall_timeout = 300ms, .max_body_bytes = 1000};
constexpr FetchLimits kSizeLimits{
    .connect_timeout = 20s, .stall_timeout = 20s, .max_body_bytes = 1000};
const std::string kStallMessage = "Registry sent nothing for 300 ms";
const std::string kTooLargeMessage = "Registry response larger than 1000 bytes";

Result<std::string> fetch_with(const LoopbackServer& server, const FetchLimits& limits) {
  return fetch_component_content("card", with_registry(server.url()), limits);
}

TEST(FetchLimits, SilenceAfterTheConnectionFailsTheFetch) {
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
      {"a redirect to a registry that never answers", "", true},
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
TEST(FetchLimits, ConnectionThatCannotBeSetUpTimesOut) {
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
  const FetchLimits limits{.connect_timeout = 200ms, .stall_timeout = 600s, .max_body_bytes = 1000};
  const auto started = std::chrono::steady_clock::now();
  Result<std::string> fetched = fetch_component_content(
      "card", with_registry("http://127.0.0.1:" + std::to_string(port)), limits);
  const auto took = std::chrono::steady_clock::now() - started;
  ::close(queued);
  ::close(listener);
  ASSERT_FALSE(fetched);
  EXPECT_TRUE(fetched.error().message.starts_with("No connection to the registry within 200 ms"))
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

TEST(FetchLimits, BodyUpToTheCapIsKeptAndOneByteMoreFails) {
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

TEST(FetchLimits, BodyOverTheCapIsRefusedWithoutWaitingForIt) {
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
TEST(FetchLimits, RedirectDeclaringALargeBodyIsStillFollowed) {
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
