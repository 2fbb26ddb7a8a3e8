#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "utils/environment.h"

namespace quarn {

// A login and password for HTTP Basic authentication.
struct UserCredentials {
  std::string user;
  std::string password;
  // Where a .netrc entry was found, for debug lines: "machine {name}" or "default entry",
  // led by the file's path when user_netrc_credentials read it. Empty otherwise.
  std::string found_in = {};
};

// The credentials that a .netrc text gives `host`, read as curl reads the file: tokens
// separated by white space, a token that starts with '#' ends the line, and a token in
// double quotes may hold white space and the escapes \n, \r, \t and \" or \\. The first
// "machine" entry whose name equals `host` (ignoring case) counts, else the "default"
// entry; its "login" and "password" (empty when left out) are the credentials. An entry
// without a login gives none. A "macdef" line starts a macro whose body, the lines up to
// the next empty one, is skipped. A quoted token left open makes the whole file unusable,
// as it does for curl.
std::optional<UserCredentials> netrc_credentials(std::string_view text, std::string_view host);

// Where the home directory's .netrc is looked for: Windows also knows _netrc.
enum class NetrcLayout { kPosix, kWindows };
#ifdef _WIN32
inline constexpr NetrcLayout kSystemNetrcLayout = NetrcLayout::kWindows;
#else
inline constexpr NetrcLayout kSystemNetrcLayout = NetrcLayout::kPosix;
#endif

// The files to look in, in order, of which the first that exists is the .netrc, as curl
// looks: the one that NETRC names; else in the home directory ($HOME; on Windows %HOME%,
// else %USERPROFILE%) .netrc, and on Windows then _netrc. Empty variables count as unset.
std::vector<std::string> netrc_candidates(const EnvironmentLookup& lookup,
                                          NetrcLayout layout = kSystemNetrcLayout);

// The credentials that the user's .netrc gives `host`, if it can be read.
std::optional<UserCredentials> user_netrc_credentials(std::string_view host);

}  // namespace quarn
