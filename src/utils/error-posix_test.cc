/*
 * Checks that POSIX errors read as strerror's text plus the number, and that last_os_error takes
 * its code from errno set just before.
 */
#include <cerrno>

#include <gtest/gtest.h>

#include "utils/error.h"

namespace quarn {
namespace {

TEST(OsError, ReadsAsTheSystemTextAndTheNumber) {
  EXPECT_EQ(Error::from_os(EACCES).message, "Permission denied (os error 13)");
  EXPECT_EQ(Error::from_os(EISDIR).message, "Is a directory (os error 21)");
  errno = ENOENT;
  EXPECT_EQ(Error::last_os_error().message, "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace quarn
