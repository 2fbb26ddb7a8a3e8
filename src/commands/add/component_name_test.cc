/*
 * Tests the component-name rules under both rule sets, whatever system runs them. The POSIX rules
 * refuse only separators, ':', NUL, the empty name and "." or "..". The Windows rules also refuse
 * the characters Windows forbids, a trailing dot or space, and device names. It also checks that
 * every embedded ui/ component passes both rule sets and keeps its name as a URL segment. The
 * Status messages must escape control characters, and url_path_segment must escape every byte that
 * is not unreserved.
 */
#include "commands/add/component_name.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "assets/asset_table.h"

namespace quarn {
namespace {

using namespace std::string_literals;  // for names holding a NUL

// A null problem means the name is accepted; as_text turns it into nullopt to match the function's
// result.
constexpr const char* kOk = nullptr;

TEST(ComponentName, RefusedNamesOnEachSystem) {
  struct Case {
    std::string name;
    const char* posix;    // the problem under the POSIX rules, kOk when accepted
    const char* windows;  // the same under the Windows rules
  };
  // Near misses such as "com0", "com10", "console" and "card.nul" stay accepted under Windows,
  // because only the stem before the first dot, trailing spaces removed, is matched as a device.
  const Case cases[] = {
      {"button", kOk, kOk},
      {"theme-toggle", kOk, kOk},
      {"Button", kOk, kOk},
      {"my_card.v2~x", kOk, kOk},
      {"ütils", kOk, kOk},
      {"a b", kOk, kOk},
      {".hidden", kOk, kOk},
      {"card..", kOk, "it ends with a dot or a space, which Windows drops"},
      // Out of components_dir, into another folder or onto another drive.
      {"../../../../evil", "it contains '/'", "it contains '/'"},
      {"/tmp/x", "it contains '/'", "it contains '/'"},
      {"forms/input", "it contains '/'", "it contains '/'"},
      {"..\\evil", "it contains '\\'", "it contains '\\'"},
      {"C:evil", "it contains ':'", "it contains ':'"},
      {"card.tsx:stream", "it contains ':'", "it contains ':'"},
      {"car\0d"s, "it contains a NUL character", "it contains a NUL character"},
      {".", "it names a folder", "it names a folder"},
      {"..", "it names a folder", "it names a folder"},
      {"", "it is empty", "it is empty"},
      // What Windows forbids or changes in a file name, allowed elsewhere.
      {"what?", kOk, "it contains '?'"},
      {"a*b", kOk, "it contains '*'"},
      {"<card>", kOk, "it contains '<'"},
      {"say\"hi\"", kOk, "it contains '\"'"},
      {"a|b", kOk, "it contains '|'"},
      {"tab\there", kOk, "it contains a control character"},
      {"card.", kOk, "it ends with a dot or a space, which Windows drops"},
      {"card ", kOk, "it ends with a dot or a space, which Windows drops"},
      // Devices, whatever the case and the extension after them (".tsx" is always added).
      {"con", kOk, "Windows reserves it for a device"},
      {"CON", kOk, "Windows reserves it for a device"},
      {"Prn", kOk, "Windows reserves it for a device"},
      {"aux", kOk, "Windows reserves it for a device"},
      {"nul", kOk, "Windows reserves it for a device"},
      {"nul.card", kOk, "Windows reserves it for a device"},
      {"nul .card", kOk, "Windows reserves it for a device"},
      {"com1", kOk, "Windows reserves it for a device"},
      {"COM9", kOk, "Windows reserves it for a device"},
      {"lpt5", kOk, "Windows reserves it for a device"},
      {"com\u00B9", kOk, "Windows reserves it for a device"},
      {"LPT\u00B3", kOk, "Windows reserves it for a device"},
      {"com0", kOk, kOk},
      {"com10", kOk, kOk},
      {"com", kOk, kOk},
      {"console", kOk, kOk},
      {"icon", kOk, kOk},
      {"nullable", kOk, kOk},
      {"card.nul", kOk, kOk},
  };
  auto as_text = [](const char* problem) {
    return problem ? std::optional<std::string>(problem) : std::nullopt;
  };
  for (const Case& c : cases) {
    // Each rule set is called directly, so the Windows expectations are checked on POSIX machines
    // too.
    EXPECT_EQ(component_name_problem(c.name, NameRules::kPosix), as_text(c.posix)) << c.name;
    EXPECT_EQ(component_name_problem(c.name, NameRules::kWindows), as_text(c.windows)) << c.name;
  }
}

TEST(ComponentName, EveryEmbeddedComponentIsAcceptedAndKeepsItsUrl) {
  for (std::size_t i = 0; i < kAssetCount; ++i) {
    std::string_view key = kAssetTable[i].key;
    if (!key.starts_with("ui/")) continue;
    // The key's "ui/" (3 bytes) and ".tsx" (4 bytes) are cut away: "ui/button.tsx" has 13 bytes,
    // and substr(3, 6) gives "button".
    const std::string_view name = key.substr(3, key.size() - 3 - 4);
    for (NameRules rules : {NameRules::kPosix, NameRules::kWindows}) {
      EXPECT_EQ(component_name_problem(name, rules), std::nullopt) << name;
    }
    // An unchanged segment means the name uses only letters, digits and "-._~", so its registry
    // URL needs no escaping.
    EXPECT_EQ(url_path_segment(name), name);
  }
}

TEST(ComponentName, CheckNamesTheNameAndTheProblem) {
  EXPECT_TRUE(check_component_name("card"));
  const Status refused = check_component_name("../evil");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "Invalid component name '../evil': it contains '/'.");
  // A control character is shown, not sent to the terminal.
  const Status nul = check_component_name("a\0\x1b[31m"s);
  ASSERT_FALSE(nul);
  // The NUL shows as \x00 and the escape byte as \x1B. The problem names only the first refused
  // character, the NUL.
  EXPECT_EQ(nul.error().message,
            "Invalid component name 'a\\x00\\x1B[31m': it contains a NUL character.");
#ifdef _WIN32
  // Windows is the native system here, so "con" is refused as a device.
  EXPECT_EQ(check_component_name("con").error().message,
            "Invalid component name 'con': Windows reserves it for a device.");
#else
  // Under the POSIX rules "con" is an ordinary name.
  EXPECT_TRUE(check_component_name("con"));
#endif
}

TEST(UrlPathSegment, KeepsUnreservedCharactersOnly) {
  struct Case {
    std::string name;
    const char* segment;
  };
  // Multi-byte characters are escaped byte by byte: "ü" is C3 BC in UTF-8, so it becomes "%C3%BC".
  // '%' itself becomes "%25", and an empty name gives an empty segment.
  const Case cases[] = {
      {"theme-toggle", "theme-toggle"},
      {"AZaz09-._~", "AZaz09-._~"},
      {"a b", "a%20b"},
      {"what?", "what%3F"},
      {"x#y", "x%23y"},
      {"100%", "100%25"},
      {"a+b&c=d", "a%2Bb%26c%3Dd"},
      {"ütils", "%C3%BCtils"},
      {"@scope", "%40scope"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(url_path_segment(c.name), c.segment) << c.name;
}

}  // namespace
}  // namespace quarn
