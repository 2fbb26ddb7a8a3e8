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

// The files to look in, in order, of which the first that exists is the .netrc: the one
// that NETRC names; else on Windows %USERPROFILE%\_netrc, then %USERPROFILE%\.netrc;
// elsewhere $HOME/.netrc. Empty variables count as unset.
std::vector<std::string> netrc_candidates(const EnvironmentLookup& lookup);

// The credentials that the user's .netrc gives `host`, if it can be read.
std::optional<UserCredentials> user_netrc_credentials(std::string_view host);

}  // namespace quarn
