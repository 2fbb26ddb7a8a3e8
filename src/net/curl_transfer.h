#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "net/curl_library.h"
#include "net/http_get.h"
#include "net/http_limits.h"
#include "utils/error.h"

namespace quarn {

// One GET as libcurl's callbacks see it: the latest response's Content-Type and Location, the
// body kept within its cap, and the clock of silence. A callback that ends the transfer
// records why, for failure().
class CurlTransfer {
 public:
  CurlTransfer(const CurlApi& api, CURL* handle, const HttpLimits& limits)
      : api_(api), handle_(handle), limits_(limits) {}
  CurlTransfer(const CurlTransfer&) = delete;
  CurlTransfer& operator=(const CurlTransfer&) = delete;

  // Installs the callbacks and the connect time-out on the handle.
  void attach();

  long status() const;  // of the latest response
  // Whether the latest response's status is in the 2xx range.
  bool succeeded() const;
  // Whether the transfer ended at the first piece of a body that is not wanted: that of a
  // final status outside the 2xx range.
  bool body_refused() const { return body_refused_; }
  std::optional<std::string_view> content_type() const { return content_type_; }
  std::optional<std::string_view> location() const { return location_; }
  std::string take_body() { return std::move(body_); }
  // Why easy_perform failed with `code` and libcurl's `error_text`.
  Error failure(CURLcode code, const char* error_text) const;

 private:
  using Clock = std::chrono::steady_clock;

  static size_t on_header(char* data, size_t size, size_t count, void* user);
  static size_t on_body(char* data, size_t size, size_t count, void* user);
  static int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
  static int on_connection_ready(void* user, char*, char*, int, int);

  curl_off_t declared_length() const;
  bool keep(const char* data, size_t size);

  const CurlApi& api_;
  CURL* handle_;
  const HttpLimits& limits_;
  std::optional<std::string> content_type_;
  std::optional<std::string> location_;
  std::string body_;
  bool body_started_ = false;
  // Before the connection is ready, the connect time-out governs and silence is not
  // counted. Without the connection-ready callback (libcurl before 7.80), silence counts
  // from the start.
  bool connection_ready_ = true;
  Clock::time_point last_heard_ = Clock::now();
  // Why a callback ended the transfer, if one did.
  bool body_refused_ = false;
  bool too_large_ = false;
  bool stalled_ = false;
};

}  // namespace quarn
