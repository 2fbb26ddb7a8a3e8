/*
 * Table-driven tests of .netrc reading. Each credentials case gives a text, a host and the
 * expected "user:password" or "(none)". The candidate list is checked for both layouts on every
 * system by passing a lookup over a map instead of the process environment. Each failing
 * expectation names its case and, for candidates, the layout.
 */
#include "net/netrc.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace quarn {
namespace {

// Turns credentials into one string, so a case can state both fields, or their absence, as text.
// found_in is left out here and checked in its own test below.
std::string credentials_text(const std::optional<UserCredentials>& credentials) {
  return credentials ? credentials->user + ":" + credentials->password : "(none)";
}

// In the comment case, the first line is all comment and "# password x" cuts the second line
// short, but "password p" on the third line still fills the entry that "machine h" opened, because
// an entry spans lines.
TEST(NetrcCredentials, EntriesAsCurlReadsThem) {
  struct Case {
    const char* label;
    const char* text;
    const char* host;
    const char* expected;  // "user:password", or "(none)"
  };
  // In "a macro inside an entry", skipping starts only at the next line, so l:p stays and the
  // body's "login x" is ignored. In "a macro that runs to the end", the line with "machine h" is
  // skipped, so only other.example is left.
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
      {"a macro ends at an empty line with a CRLF end too",
       "macdef init\r\nmachine h login macro password body\r\n\r\n"
       "machine h login l password p\r\n",
       "h", "l:p"},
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
  // The label keeps the machine name as the file writes it, "Registry.Example", not the host as it
  // was asked for.
  const char* text = "machine Registry.Example login a password b\ndefault login c password d";
  EXPECT_EQ(netrc_credentials(text, "registry.example").value().found_in,
            "machine Registry.Example");
  EXPECT_EQ(netrc_credentials(text, "other.example").value().found_in, "default entry");
}

// Both layouts on every system: the order is curl's, as company machines set these files up
// for curl and git.
TEST(NetrcCandidates, NetrcVariableFirstThenTheHomeDirectoryAsCurlLooks) {
  using Variables = std::map<std::string, std::string>;
  using List = std::vector<std::string>;
  using enum NetrcLayout;
  struct Case {
    const char* label;
    NetrcLayout layout;
    Variables variables;
    List expected;
  };
  // The empty NETRC in the HOME case and the empty HOME on Windows show that empty values count as
  // unset. "the root as HOME" and "a home ending in a slash" show that a final separator is not
  // doubled, and on Windows a forward slash is kept as given.
  const Case cases[] = {
      {"NETRC alone",
       kPosix,
       {{"NETRC", "/etc/team.netrc"}, {"HOME", "/home/a"}, {"USERPROFILE", "C:\\Users\\a"}},
       {"/etc/team.netrc"}},
      {"NETRC alone",
       kWindows,
       {{"NETRC", "C:\\team.netrc"}, {"HOME", "C:\\home"}, {"USERPROFILE", "C:\\Users\\a"}},
       {"C:\\team.netrc"}},
      {"HOME",
       kPosix,
       {{"NETRC", ""}, {"HOME", "/home/a"}, {"USERPROFILE", "C:\\Users\\a"}},
       {"/home/a/.netrc"}},
      {"the root as HOME", kPosix, {{"HOME", "/"}}, {"/.netrc"}},
      {"USERPROFILE is Windows' only", kPosix, {{"USERPROFILE", "C:\\Users\\a"}}, {}},
      {".netrc before _netrc",
       kWindows,
       {{"USERPROFILE", "C:\\Users\\a"}},
       {"C:\\Users\\a\\.netrc", "C:\\Users\\a\\_netrc"}},
      {"HOME before USERPROFILE",
       kWindows,
       {{"HOME", "D:\\home\\a"}, {"USERPROFILE", "C:\\Users\\a"}},
       {"D:\\home\\a\\.netrc", "D:\\home\\a\\_netrc"}},
      {"an empty HOME is unset",
       kWindows,
       {{"HOME", ""}, {"USERPROFILE", "C:\\"}},
       {"C:\\.netrc", "C:\\_netrc"}},
      {"a home ending in a slash",
       kWindows,
       {{"HOME", "C:/Users/a/"}},
       {"C:/Users/a/.netrc", "C:/Users/a/_netrc"}},
      {"nothing set", kPosix, {}, {}},
      {"nothing set", kWindows, {}, {}},
  };
  for (const Case& c : cases) {
    const List found = netrc_candidates(
        [&](const char* name) -> std::optional<std::string> {
          auto value = c.variables.find(name);
          if (value == c.variables.end()) return std::nullopt;
          return value->second;
        },
        c.layout);
    // Several labels, such as "NETRC alone" and "nothing set", appear for both layouts, so the
    // layout is added to tell them apart.
    EXPECT_EQ(found, c.expected) << c.label << (c.layout == kWindows ? " (Windows)" : "");
  }
}

}  // namespace
}  // namespace quarn
