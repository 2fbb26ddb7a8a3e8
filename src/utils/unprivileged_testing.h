#pragma once
// For unit tests only: runs part of a test with the rights of an ordinary user, so that
// permission checks hold when the tests run as root (as in CI).

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace quarn::testing_support {

constexpr uid_t kNobody = 65534;

// Gives `directory` and everything in it to the unprivileged user.
inline bool hand_over(const std::string& directory) {
  std::error_code error;
  if (::lchown(directory.c_str(), kNobody, kNobody) != 0) return false;
  for (std::filesystem::recursive_directory_iterator it(directory, error), end; !error && it != end;
       it.increment(error)) {
    if (::lchown(it->path().c_str(), kNobody, kNobody) != 0) return false;
  }
  return !error;
}

// Runs `body` directly for an ordinary user. For root it runs in a forked child that hands
// `directory` to user nobody and drops to that user first; the child's failures are printed
// by the child and fail the calling test.
template <typename Body>
void run_unprivileged(const std::string& directory, Body body) {
  if (::geteuid() != 0) {
    body();
    return;
  }
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_NE(child, -1) << std::strerror(errno);
  if (child == 0) {
    if (!hand_over(directory) || ::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 ||
        ::setuid(kNobody) != 0) {
      ADD_FAILURE() << "cannot drop root privileges: " << std::strerror(errno);
    } else if (::geteuid() == 0) {
      ADD_FAILURE() << "still root";
    } else {
      body();
    }
    std::fflush(nullptr);
    std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) == -1) {
    ASSERT_EQ(errno, EINTR) << std::strerror(errno);
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the part run as an ordinary user failed (wait status " << status << ")";
}

}  // namespace quarn::testing_support
