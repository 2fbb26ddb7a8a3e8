/*
 * Turns a .netrc text into credentials for one host in two steps. First, parse splits the text
 * into lines and tokens and feeds them to a small state machine that builds a list of entries.
 * Then netrc_credentials picks the first matching machine entry, or else the first default one.
 * The expected-token state carries over line ends, so an entry may span lines, while a macdef
 * stops token reading until an empty line. netrc_candidates lists the files to try from
 * environment variables, and user_netrc_credentials reads the first one that exists and records
 * where the credentials came from.
 */
#include "net/netrc.h"

#include "net/local_file.h"
#include "utils/ascii.h"
#include "utils/fs.h"

namespace quarn {
namespace {

// The next token of `line` from `at` on: nullopt at the end of the line or at a comment;
// `broken` set for a quoted token that is not closed.
std::optional<std::string> next_token(std::string_view line, std::size_t& at, bool& broken) {
  while (at < line.size() && is_ascii_whitespace(line[at])) ++at;
  // A '#' starts a comment only where a token would start; inside a bare token, as in pa#ss, it is
  // kept.
  if (at == line.size() || line[at] == '#') return std::nullopt;
  std::string token;
  // A bare token runs to the next white space, and any quotes inside it stay as written.
  if (line[at] != '"') {
    const std::size_t start = at;
    while (at < line.size() && !is_ascii_whitespace(line[at])) ++at;
    return std::string(line.substr(start, at - start));
  }
  for (++at; at < line.size(); ++at) {
    char c = line[at];
    if (c == '"') {
      // Stepping past the closing quote lets text right after it, as in "a"b, be read as the next
      // token.
      ++at;
      return token;
    }
    if (c == '\\') {
      // A backslash as the last character leaves the quote open, which ends as broken below.
      if (++at == line.size()) break;
      c = line[at];
      // Only n, r and t become control characters; any other escaped character, such as a quote or
      // a backslash, stands for itself.
      c = c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
    }
    token += c;
  }
  broken = true;
  return std::nullopt;
}

struct Entry {
  std::optional<std::string> machine;  // none for "default"
  std::optional<std::string> login;
  std::string password;
};

std::optional<std::vector<Entry>> parse(std::string_view text) {
  std::vector<Entry> entries;
  enum class Expect {
    kKeyword,
    kMachineName,
    kLogin,
    kPassword,
    kMacroName
  } expect = Expect::kKeyword;
  bool in_macro_body = false;
  // The `<=` gives one more pass for the text after the last newline. For "abc" there is one line,
  // and start then becomes 4, which ends the loop. For "abc\n" the second pass reads an empty line
  // at 4.
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (in_macro_body) {
      // A line starting with '\r' also ends the body, so files with CRLF line ends close their
      // macros.
      if (line.empty() || line.front() == '\r') in_macro_body = false;
      continue;
    }
    bool broken = false;
    std::size_t at = 0;
    while (std::optional<std::string> token = next_token(line, at, broken)) {
      // A token awaited after a keyword is taken as its value whatever it says, so "login
      // password" sets the login to "password".
      switch (expect) {
        case Expect::kMachineName:
          entries.push_back({std::move(*token), std::nullopt, {}});
          expect = Expect::kKeyword;
          continue;
        case Expect::kLogin:
          // A login or password that comes before any machine or default has no entry to go to and
          // is dropped.
          if (!entries.empty()) entries.back().login = std::move(*token);
          expect = Expect::kKeyword;
          continue;
        case Expect::kPassword:
          if (!entries.empty()) entries.back().password = std::move(*token);
          expect = Expect::kKeyword;
          continue;
        case Expect::kMacroName:
          expect = Expect::kKeyword;
          continue;
        case Expect::kKeyword:
          break;
      }
      if (equals_ignoring_case(*token, "machine")) {
        expect = Expect::kMachineName;
      } else if (equals_ignoring_case(*token, "default")) {
        // A default entry has no machine name; the login and password keywords that follow fill it
        // in.
        entries.push_back({});
      } else if (equals_ignoring_case(*token, "login")) {
        expect = Expect::kLogin;
      } else if (equals_ignoring_case(*token, "password")) {
        expect = Expect::kPassword;
      } else if (equals_ignoring_case(*token, "macdef")) {
        expect = Expect::kMacroName;
        in_macro_body = true;  // from the next line on
      }
      // Other words ("account", stray values) are passed over.
    }
    // One unclosed quote anywhere discards every entry, even those read before it.
    if (broken) return std::nullopt;
    // A macdef with no name on its line must not take the first token after the macro body as its
    // name.
    if (expect == Expect::kMacroName) expect = Expect::kKeyword;
  }
  return entries;
}

}  // namespace

std::optional<UserCredentials> netrc_credentials(std::string_view text, std::string_view host) {
  std::optional<std::vector<Entry>> entries = parse(text);
  if (!entries) return std::nullopt;
  const Entry* chosen = nullptr;
  for (const Entry& entry : *entries) {
    if (entry.machine && equals_ignoring_case(*entry.machine, host)) {
      chosen = &entry;
      break;
    }
    // Only the first default is kept, and the loop goes on, so a matching machine entry later in
    // the text still replaces it.
    if (!entry.machine && chosen == nullptr) chosen = &entry;
  }
  // If the chosen entry has no login, the result is nothing; no other entry is tried.
  if (chosen == nullptr || !chosen->login) return std::nullopt;
  return UserCredentials{*chosen->login, chosen->password,
                         chosen->machine ? "machine " + *chosen->machine : "default entry"};
}

std::vector<std::string> netrc_candidates(const EnvironmentLookup& lookup, NetrcLayout layout) {
  auto variable = [&](const char* name) { return environment_text(name, lookup); };
  // A set NETRC is the only candidate, and HOME is then not looked at.
  if (std::optional<std::string> named = variable("NETRC")) return {*named};
  const bool windows = layout == NetrcLayout::kWindows;
  std::optional<std::string> home = variable("HOME");
  if (!home && windows) home = variable("USERPROFILE");
  if (!home) return {};
  // Company machines set these files up for curl and git, so the order is curl's.
  const std::string_view separators = windows ? "/\\" : "/";
  // A separator already at the end is not doubled: HOME "/" gives "/.netrc". On Windows either
  // slash counts.
  const std::string directory = separators.find(home->back()) != std::string_view::npos
                                    ? *home
                                    : *home + (windows ? "\\" : "/");
  if (!windows) return {directory + ".netrc"};
  return {directory + ".netrc", directory + "_netrc"};
}

std::optional<UserCredentials> user_netrc_credentials(std::string_view host) {
  for (const std::string& path : netrc_candidates(process_environment)) {
    // A missing file passes to the next candidate, so on Windows _netrc is tried only when .netrc
    // does not exist.
    if (!path_exists(path)) continue;
    // One that cannot be read gives nothing, and the next is not tried.
    Result<std::string> text = read_regular_file(path);
    if (!text) return std::nullopt;
    std::optional<UserCredentials> found = netrc_credentials(*text, host);
    // For example, "/home/a/.netrc (machine h)".
    if (found) found->found_in = path + " (" + found->found_in + ")";
    return found;
  }
  return std::nullopt;
}

}  // namespace quarn
