#include "net/netrc.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace quarn {
namespace {

std::string credentials_text(const std::optional<UserCredentials>& credentials) {
  return credentials ? credentials->user + ":" + credentials->password : "(none)";
}

TEST(NetrcCredentials, EntriesAsCurlReadsThem) {
  struct Case {
    const char* label;
    const char* text;
    const char* host;
    const char* expected;  // "user:password", or "(none)"
  };
  const Case cases[] = {
      {"one line", "machine registry.example login alice password s3cret", "registry.example",
       "alice:s3cret"},
      {"over several lines, any white space",
       "machine registry.example\n\tlogin alice\r\n  password s3cret\n", "registry.example",
       "alice:s3cret"},
      {"machine names ignore case", "machine Registry.Example login a password b",
       "registry.example", "a:b"},
      {"keywords ignore case", "MACHINE registry.example LOGIN a PASSWORD b", "registry.example",
       "a:b"},
      {"another host's entry", "machine other.example login a password b", "registry.example",
       "(none)"},
      {"the first matching entry",
       "machine registry.example login first password 1\n"
       "machine registry.example login second password 2",
       "registry.example", "first:1"},
      {"default for every other host",
       "machine other.example login a password b\ndefault login anyone password x",
       "registry.example", "anyone:x"},
      {"a machine entry before default, wherever default stands",
       "default login anyone password x\nmachine registry.example login a password b",
       "registry.example", "a:b"},
      {"a password left out is empty", "machine registry.example login alice", "registry.example",
       "alice:"},
      {"no login, no credentials", "machine registry.example password lonely", "registry.example",
       "(none)"},
      {"login and password in either order", "machine h password p login l", "h", "l:p"},
      {"account and unknown words are passed over",
       "machine h account acct login l macro-ish password p", "h", "l:p"},
      {"a value that looks like a keyword", "machine h login password password login", "h",
       "password:login"},
      {"quoted tokens hold spaces and escapes", R"(machine h login "al ice" password "a\"b\\c\td")",
       "h", "al ice:a\"b\\c\td"},
      {"a quoted token ends at its quote", R"(machine h login "a"b password p)", "h", "a:p"},
      {"an unclosed quote spoils the file",
       "machine h login l password p\nmachine other login \"open", "h", "(none)"},
      {"comments run to the end of the line",
       "# machine h login commented password out\nmachine h login l # password x\npassword p", "h",
       "l:p"},
      {"a macro body is skipped up to an empty line",
       "macdef init\nmachine h login macro password body\n\nmachine h login l password p", "h",
       "l:p"},
      {"a macro inside an entry keeps the entry",
       "machine h login l password p macdef upload\nput file\nlogin x\n\nmachine q", "h", "l:p"},
      {"a macro that runs to the end of the file",
       "machine other login a password b\nmacdef x\nmachine h login l password p", "h", "(none)"},
      {"an empty file", "", "h", "(none)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(credentials_text(netrc_credentials(c.text, c.host)), c.expected) << c.label;
  }
}

// What QUARN_DEBUG names as the credentials' source.
TEST(NetrcCredentials, SayWhichEntryGaveThem) {
  const char* text = "machine Registry.Example login a password b\ndefault login c password d";
  EXPECT_EQ(netrc_credentials(text, "registry.example").value().found_in,
            "machine Registry.Example");
  EXPECT_EQ(netrc_credentials(text, "other.example").value().found_in, "default entry");
}

TEST(NetrcCandidates, NetrcVariableFirstThenTheHomeDirectory) {
  using Variables = std::map<std::string, std::string>;
  auto candidates = [](const Variables& variables) {
    return netrc_candidates([&](const char* name) -> std::optional<std::string> {
      auto found = variables.find(name);
      if (found == variables.end()) return std::nullopt;
      return found->second;
    });
  };
  using List = std::vector<std::string>;
  EXPECT_EQ(
      candidates(
          {{"NETRC", "/etc/team.netrc"}, {"HOME", "/home/a"}, {"USERPROFILE", "C:\\Users\\a"}}),
      List{"/etc/team.netrc"});
#ifdef _WIN32
  EXPECT_EQ(candidates({{"NETRC", ""}, {"USERPROFILE", "C:\\Users\\a"}, {"HOME", "/home/a"}}),
            (List{"C:\\Users\\a\\_netrc", "C:\\Users\\a\\.netrc"}));
  EXPECT_EQ(candidates({{"USERPROFILE", "C:\\"}}), (List{"C:\\_netrc", "C:\\.netrc"}));
  EXPECT_EQ(candidates({{"HOME", "/home/a"}}), List{});
#else
  EXPECT_EQ(candidates({{"NETRC", ""}, {"HOME", "/home/a"}, {"USERPROFILE", "C:\\Users\\a"}}),
            List{"/home/a/.netrc"});
  EXPECT_EQ(candidates({{"HOME", "/"}}), List{"/.netrc"});
  EXPECT_EQ(candidates({{"USERPROFILE", "C:\\Users\\a"}}), List{});
#endif
  EXPECT_EQ(candidates({}), List{});
}

}  // namespace
}  // namespace quarn
