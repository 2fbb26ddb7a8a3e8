/*
 * Runs fetch_component_content against a throwaway loopback HTTP server to see which answers
 * become content and which become failures. CannedServer serves one fixed byte string per
 * connection on its own thread and records each request line under a mutex. Each test builds one,
 * points a configuration at its url() through with_registry, and reads request_lines() afterward
 * to learn what reached the server.
 */
#include "commands/add/fetch.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quarn {
namespace {

// An HTTP server on 127.0.0.1 that answers every request with the same raw bytes and then
// closes the connection. The request lines it saw are kept for the test.
class CannedServer {
 public:
  explicit CannedServer(std::string response) : response_(std::move(response)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The zeroed address leaves sin_port at 0, so bind takes a free port and getsockname reads
    // back the one chosen.
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ADD_FAILURE() << "cannot listen on 127.0.0.1";
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~CannedServer() {
    // serve() checks this flag at least once per 50 ms poll timeout, so join returns soon after,
    // once no connection is being handled.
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

 private:
  void serve() {
    while (!stopping_) {
      pollfd waiting{listener_, POLLIN, 0};
      if (::poll(&waiting, 1, 50) <= 0) continue;
      int connection = ::accept(listener_, nullptr, nullptr);
      if (connection < 0) continue;
      std::string request;
      char buffer[4096];
      // Reads only up to the blank line that ends the headers; a peer that closes early ends the
      // loop with whatever has arrived.
      while (request.find("\r\n\r\n") == std::string::npos) {
        ssize_t received = ::recv(connection, buffer, sizeof buffer, 0);
        if (received <= 0) break;
        request.append(buffer, static_cast<std::size_t>(received));
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        request_lines_.push_back(request.substr(0, request.find("\r\n")));
      }
      ::send(connection, response_.data(), response_.size(), 0);
      ::close(connection);
    }
  }

  std::string response_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_ = false;
  std::mutex mutex_;
  std::vector<std::string> request_lines_;
  std::thread thread_;
};

QuarnConfig with_registry(std::optional<std::string> url) {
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
  CannedServer server(
      "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=windows-1252\r\n"
      "Content-Length: 5\r\nConnection: close\r\n\r\nca\x80rd");
  // The charset parameter makes the decoder read the single byte 0x80 of the 5-byte body as
  // windows-1252 and emit the three-byte UTF-8 sequence expected below.
  Result<std::string> fetched = fetch_component_content("card", with_registry(server.url()));
  ASSERT_TRUE(fetched) << fetched.error().message;
  EXPECT_EQ(*fetched, "ca\xE2\x82\xACrd");
  EXPECT_EQ(server.request_lines(), std::vector<std::string>{"GET /ui/card.tsx HTTP/1.1"});
}

TEST(FetchComponentContent, StatusOutsideSuccessRangeFails) {
  // This 302 carries no Location header, so nothing is followed. Whichever step refuses the
  // status, the body callback or the check after the transfer, the message is the same.
  for (const char* status :
       {"404 Not Found", "500 Internal Server Error", "304 Not Modified", "302 Found"}) {
    SCOPED_TRACE(status);
    CannedServer server(std::string("HTTP/1.1 ") + status +
                        "\r\nContent-Length: 10\r\nConnection: close\r\n\r\nerror page");
    Result<std::string> fetched = fetch_component_content("card", with_registry(server.url()));
    ASSERT_FALSE(fetched);
    EXPECT_EQ(fetched.error().message, "Failed to fetch from registry");
  }
}

TEST(FetchComponentContent, StatusWithoutBodyOutsideSuccessRangeFails) {
  // With an empty body the body callback never runs, so only the status check after the transfer
  // can refuse this answer.
  CannedServer server("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  Result<std::string> fetched = fetch_component_content("card", with_registry(server.url()));
  ASSERT_FALSE(fetched);
  EXPECT_EQ(fetched.error().message, "Failed to fetch from registry");
}

TEST(FetchComponentContent, BodyCutShortFails) {
  // Seven bytes against a declared 100, then a close: the transfer itself fails, so the message is
  // the library's error rather than the status message.
  CannedServer server("HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\npartial");
  Result<std::string> fetched = fetch_component_content("card", with_registry(server.url()));
  ASSERT_FALSE(fetched);
  EXPECT_NE(fetched.error().message, "Failed to fetch from registry");
}

TEST(FetchComponentContent, UnfinishedChunkedBodyFails) {
  CannedServer server(
      "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
      "7\r\npartial\r\n");
  EXPECT_FALSE(fetch_component_content("card", with_registry(server.url())));
}

// The URL is used as formed: no scheme is guessed and nothing but HTTP(S) is spoken.
TEST(FetchComponentContent, UrlsThatAreNotAbsoluteHttpFail) {
  CannedServer server("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
  std::filesystem::path directory =
      std::filesystem::temp_directory_path() / ("quarn-fetch-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(directory / "ui");
  std::ofstream(directory / "ui" / "card.tsx") << "from a file";

  // An empty base still counts as a configured registry and yields the relative "/ui/card.tsx"; a
  // host with no scheme must not be taken as HTTP.
  for (const std::string& base : {std::string(""), "127.0.0.1:" + std::to_string(server.port()),
                                  "file://" + directory.string(), std::string("not a url")}) {
    SCOPED_TRACE(base);
    Result<std::string> fetched = fetch_component_content("card", with_registry(base));
    ASSERT_FALSE(fetched);
    EXPECT_NE(fetched.error().message, "No registry URL configured");
  }
  // Not even the scheme-less form that names the server's own address may reach it.
  EXPECT_TRUE(server.request_lines().empty());
  std::filesystem::remove_all(directory);
}

}  // namespace
}  // namespace quarn
