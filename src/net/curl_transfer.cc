#include "net/curl_transfer.h"

#include <algorithm>
#include <exception>

#include "utils/ascii.h"

namespace quarn {
namespace {

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         equals_ignoring_case(text.substr(0, prefix.size()), prefix);
}

}  // namespace

void CurlTransfer::attach() {
  api_.easy_setopt(handle_, CURLOPT_HEADERFUNCTION, on_header);
  api_.easy_setopt(handle_, CURLOPT_HEADERDATA, this);
  api_.easy_setopt(handle_, CURLOPT_WRITEFUNCTION, on_body);
  api_.easy_setopt(handle_, CURLOPT_WRITEDATA, this);
  // libcurl's own defaults would wait for ever. Every library with the URL API (7.62)
  // knows these options.
  api_.easy_setopt(handle_, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(limits_.connect_timeout.count()));
  api_.easy_setopt(handle_, CURLOPT_NOPROGRESS, 0L);
  api_.easy_setopt(handle_, CURLOPT_XFERINFOFUNCTION, on_progress);
  api_.easy_setopt(handle_, CURLOPT_XFERINFODATA, this);
#if CURL_AT_LEAST_VERSION(7, 80, 0)
  if (api_.easy_setopt(handle_, CURLOPT_PREREQFUNCTION, on_connection_ready) == CURLE_OK &&
      api_.easy_setopt(handle_, CURLOPT_PREREQDATA, this) == CURLE_OK) {
    connection_ready_ = false;
  }
#endif
}

long CurlTransfer::status() const {
  long status = 0;
  api_.easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

bool CurlTransfer::succeeded() const {
  return is_success_status(status());
}

curl_off_t CurlTransfer::declared_length() const {
  curl_off_t length = -1;
  api_.easy_getinfo(handle_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  return length;
}

Error CurlTransfer::failure(CURLcode code, const char* error_text) const {
  if (too_large_) {
    return Error("HTTP response larger than " + std::to_string(limits_.max_body_bytes) + " bytes");
  }
  if (stalled_) {
    return Error("The server sent nothing for " + std::to_string(limits_.stall_timeout.count()) +
                 " ms");
  }
  // libcurl's name for the code, then the details of its error buffer, as curl prints them.
  std::string reason = std::string(api_.easy_strerror(code)) + " (curl error " +
                       std::to_string(static_cast<int>(code)) + ")";
  if (error_text[0] != '\0') reason += std::string(": ") + error_text;
  if (code == CURLE_OPERATION_TIMEDOUT) {  // the only time-out handed to libcurl
    return Error("No connection to the server within " +
                 std::to_string(limits_.connect_timeout.count()) + " ms: " + reason);
  }
  return Error(std::move(reason));
}

// Every response of the exchange (a proxy's CONNECT, then the server's) begins with its
// status line, so only the latest response's Content-Type and Location survive.
size_t CurlTransfer::on_header(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<CurlTransfer*>(user);
  transfer.last_heard_ = Clock::now();
  std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    transfer.content_type_.reset();
    transfer.location_.reset();
  } else if (!transfer.content_type_ && starts_with_ignoring_case(line, "content-type:")) {
    transfer.content_type_ = std::string(trim_ascii_whitespace(line.substr(13)));
  } else if (!transfer.location_ && starts_with_ignoring_case(line, "location:")) {
    transfer.location_ = std::string(trim_ascii_whitespace(line.substr(9)));
  } else if (trim_ascii_whitespace(line).empty() && transfer.succeeded() &&
             transfer.declared_length() >
                 static_cast<curl_off_t>(transfer.limits_.max_body_bytes)) {
    // The end of a head that declares too long a body: none of it is read.
    transfer.too_large_ = true;
    return 0;
  }
  return size * count;
}

// Appends a piece unless it would pass the cap.
bool CurlTransfer::keep(const char* data, size_t size) {
  if (size > limits_.max_body_bytes - body_.size()) {
    too_large_ = true;
    return false;
  }
  body_.append(data, size);
  return true;
}

// The body of a refused status is never kept: its first piece ends the transfer.
size_t CurlTransfer::on_body(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<CurlTransfer*>(user);
  transfer.last_heard_ = Clock::now();
  try {
    if (!transfer.body_started_) {
      transfer.body_started_ = true;
      if (!transfer.succeeded()) {
        transfer.body_refused_ = true;
        return 0;
      }
      // Room for the whole body at once, so it is never copied while it grows: the
      // declared length (the head was checked against the cap), else the cap itself.
      // The system maps the pages of so large a block only as they are written, so an
      // unused reservation costs address space, not memory. Growing step by step would
      // cost more: the steps freed on the way stay resident in the heap.
      const std::size_t cap = transfer.limits_.max_body_bytes;
      const curl_off_t length = transfer.declared_length();
      transfer.body_.reserve(length > 0 ? std::min(static_cast<std::size_t>(length), cap) : cap);
    }
    if (!transfer.keep(data, size * count)) return 0;
  } catch (const std::exception&) {  // out of memory: a failed transfer
    return 0;
  }
  return size * count;
}

// Called about once a second while nothing arrives, and more often while data flows.
int CurlTransfer::on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& transfer = *static_cast<CurlTransfer*>(user);
  if (transfer.connection_ready_ &&
      Clock::now() - transfer.last_heard_ >= transfer.limits_.stall_timeout) {
    transfer.stalled_ = true;
    return 1;
  }
  return 0;
}

// The connection (any proxy tunnel and TLS included) is ready and the request is about to
// go out: from here on, silence counts.
int CurlTransfer::on_connection_ready(void* user, char*, char*, int, int) {
  auto& transfer = *static_cast<CurlTransfer*>(user);
  transfer.connection_ready_ = true;
  transfer.last_heard_ = Clock::now();
  return 0;  // CURL_PREREQFUNC_OK
}

}  // namespace quarn
