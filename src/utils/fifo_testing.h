#pragma once
// For unit tests only (POSIX): a FIFO where quarn expects a file. Opening one for reading
// waits for a writer, so code that fails to keep away from it would block the case until
// ctest's time-out, and the test binary forever when run alone. The watchdog turns that
// into a failure within seconds that says what happened.

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

namespace quarn::testing_support {

// Watches the scope it lives in, while `fifo` names a FIFO: if the scope has not been left
// `limit` after it began, the case fails, and the FIFO's writing end is opened and closed,
// again and again, so that each read blocked on it sees the end of the file and the case
// goes on. Should the scope still not be left within another `limit`, the test binary ends,
// saying why.
class FifoWatchdog {
 public:
  explicit FifoWatchdog(std::string fifo, std::chrono::seconds limit = std::chrono::seconds(5))
      : fifo_(std::move(fifo)), limit_(limit), thread_([this] { watch(); }) {}
  ~FifoWatchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      left_ = true;
    }
    scope_left_.notify_one();
    thread_.join();
  }
  FifoWatchdog(const FifoWatchdog&) = delete;
  FifoWatchdog& operator=(const FifoWatchdog&) = delete;

 private:
  void watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (scope_left_.wait_for(lock, limit_, [this] { return left_; })) return;
    ADD_FAILURE() << "still blocked " << limit_.count() << " s later: something opened or "
                  << "read the FIFO " << fifo_ << " and waits for a writer";
    const auto give_up = std::chrono::steady_clock::now() + limit_;
    while (std::chrono::steady_clock::now() < give_up) {
      const int writer = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK);
      if (writer != -1) ::close(writer);
      if (scope_left_.wait_for(lock, std::chrono::milliseconds(100), [this] { return left_; })) {
        return;
      }
    }
    std::fprintf(stderr,
                 "still blocked beside the FIFO %s, though its writing end was "
                 "opened and closed: ending the test binary\n",
                 fifo_.c_str());
    std::fflush(nullptr);
    std::_Exit(1);
  }

  const std::string fifo_;
  const std::chrono::seconds limit_;
  std::mutex mutex_;
  std::condition_variable scope_left_;
  bool left_ = false;
  std::thread thread_;  // last: it starts watching once the rest is made
};

}  // namespace quarn::testing_support
