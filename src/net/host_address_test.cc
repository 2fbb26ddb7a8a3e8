/*
 * Checks is_loopback_host against a table of hosts, including near-miss names and partial
 * addresses that must not count as loopback.
 */
#include "net/host_address.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

TEST(IsLoopbackHost, LoopbackAddressesAndTheNameOnly) {
  const std::pair<const char*, bool> cases[] = {
      {"127.0.0.1", true},
      {"127.255.10.3", true},
      {"::1", true},
      {"localhost", true},
      {"LocalHost", true},
      {"localhost.", true},
      {"128.0.0.1", false},
      {"10.0.0.1", false},
      {"192.0.2.1", false},
      {"0.0.0.0", false},
      {"127.0.0", false},            // not an address, a name
      {"127.0.0.1.example", false},  // a name that starts like one
      {"localhost.example", false},
      {"my-localhost", false},
      {"::2", false},
      {"", false},
  };
  // Streaming the host into each failure names which table entry went wrong.
  for (const auto& [host, loopback] : cases) EXPECT_EQ(is_loopback_host(host), loopback) << host;
}

}  // namespace
}  // namespace quarn
