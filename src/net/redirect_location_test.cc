#include "net/redirect_location.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

TEST(RedirectTarget, ResolvesAgainstTheAnsweringUrl) {
  const std::string base = "http://127.0.0.1:8000/ui/card.tsx?v=1";
  const std::pair<const char*, const char*> cases[] = {
      {"https://registry.example/ui/card.tsx", "https://registry.example/ui/card.tsx"},
      {"HTTP://other:81/x", "HTTP://other:81/x"},
      {"//mirror.example/ui/card.tsx", "http://mirror.example/ui/card.tsx"},
      {"/moved/card.tsx", "http://127.0.0.1:8000/moved/card.tsx"},
      {"?v=2", "http://127.0.0.1:8000/ui/card.tsx?v=2"},
      {"card-2.tsx", "http://127.0.0.1:8000/ui/card-2.tsx"},
      {" /spaced ", "http://127.0.0.1:8000/spaced"},
      {"#part", "http://127.0.0.1:8000/ui/card.tsx?v=1"},
  };
  for (const auto& [location, expected] : cases) {
    Result<std::string> target = redirect_target(base, location);
    ASSERT_TRUE(target) << location << ": " << target.error().message;
    EXPECT_EQ(*target, expected) << location;
  }
  Result<std::string> from_host_only = redirect_target("http://127.0.0.1:8000", "x.tsx");
  ASSERT_TRUE(from_host_only);
  EXPECT_EQ(*from_host_only, "http://127.0.0.1:8000/x.tsx");
}

TEST(RedirectTarget, OtherProtocolsAndEmptyTargetsFail) {
  for (const char* location : {"ftp://127.0.0.1/ui/card.tsx", "file:///etc/passwd", "FILE:///x",
                               "data:text/plain,hi", "javascript:alert(1)", "", "  "}) {
    EXPECT_FALSE(redirect_target("https://registry.example/ui/card.tsx", location)) << location;
  }
}

}  // namespace
}  // namespace quarn
