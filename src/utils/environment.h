#pragma once
// The environment variables quarn reads, the few rules by which it reads their values, and
// the one function that reads this process's environment. Every variable goes through here.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quarn {

// How a variable's value is read. Each variable keeps the rule that its convention gives it.
enum class EnvironmentRule {
  kText,      // a text (a path, a proxy, a token); an empty value counts as unset
  kSwitch,    // on when set to anything but the empty text or "0"; else off
  kPresence,  // set to any value, even the empty one, or not (NO_COLOR)
  kZeroOff,   // "0" is off, any other value, even the empty one, is on; unset leaves the
              // caller's default (CLICOLOR, CLICOLOR_FORCE)
};

// Who sets a variable, which decides where it is documented and whether tests clear it.
enum class EnvironmentOrigin {
  kSetting,     // a setting for quarn: the man page lists it, the tests clear it
  kDiagnostic,  // a switch for diagnosing quarn itself: the tests clear it
  kSystem,      // the system's own, read for a path: the tests keep it
};

struct EnvironmentVariable {
  std::string_view name;
  EnvironmentRule rule;
  EnvironmentOrigin origin;
};

// Every variable quarn reads, with its rule. The tests' clean_env and the man page's test take
// their lists from this table.
std::span<const EnvironmentVariable> known_environment_variables();

// The value of `name` as set (the empty text included), or nothing when it is unset.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

// The process environment: the value as set, unset as nothing. On Windows the UTF-16 value
// as UTF-8, as quarn holds every text (environment-posix.cc, environment-win32.cc).
std::optional<std::string> process_environment(const char* name);

// The rules, applied to what `lookup` finds for `name`: the process environment unless a
// test or a caller that reads a whole group at once gives its own.
std::optional<std::string> environment_text(const char* name,
                                            const EnvironmentLookup& lookup = process_environment);
bool environment_switch(const char* name, const EnvironmentLookup& lookup = process_environment);
bool environment_present(const char* name, const EnvironmentLookup& lookup = process_environment);
// kZeroOff: nothing when unset, else whether the value is other than "0".
std::optional<bool> environment_zero_off(const char* name,
                                         const EnvironmentLookup& lookup = process_environment);

}  // namespace quarn
