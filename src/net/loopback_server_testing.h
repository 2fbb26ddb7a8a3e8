#pragma once

// An HTTP server on 127.0.0.1 for the tests of the HTTP client and the registry fetch.
// POSIX sockets only.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quarn::testing_support {

// Sends all of `data` unless the peer has gone; false once it has.
inline bool send_all(int connection, std::string_view data) {
  while (!data.empty()) {
    ssize_t sent = ::send(connection, data.data(), data.size(), 0);
    if (sent <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

// A socket listening on 127.0.0.1 with the given backlog; its port in `port`.
inline int listen_on_loopback(int backlog, int& port) {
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
inline LoopbackServer::Responder canned(std::string response) {
  return [response](LoopbackServer&, int connection) { send_all(connection, response); };
}

// Sends `head` (perhaps with the start of a body), then nothing more.
inline LoopbackServer::Responder then_silence(std::string head) {
  return [head](LoopbackServer& server, int connection) {
    send_all(connection, head);
    server.hold(connection);
  };
}

// A chunked body that never ends: chunks of 64 KiB for as long as the client reads.
inline void endless_chunks(LoopbackServer&, int connection) {
  std::string chunk = "10000\r\n" + std::string(0x10000, 'x') + "\r\n";
  if (!send_all(connection, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n")) return;
  while (send_all(connection, chunk)) {
  }
}

}  // namespace quarn::testing_support
