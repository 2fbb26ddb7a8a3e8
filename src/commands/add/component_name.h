#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "utils/error.h"

namespace quarn {

// A component name is one file name ("{name}.tsx" under components_dir) and one segment of
// the registry URL: these rules keep a typed name from reaching anywhere else.

// Which system's file names the rules allow. kWindows adds what Windows reserves.
enum class NameRules { kPosix, kWindows };

// The rules of the system quarn runs on.
NameRules native_name_rules();

// Why `name` cannot be a component's name under `rules` ("it contains '/'"), or nothing
// when it can. Refused everywhere: "/", "\", ":", NUL, the empty name and the names "." and
// "..". Refused under kWindows also: the other characters Windows forbids in file names (< > " | ?
// * and control characters), a device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9 and the
// superscript-digit forms, any case, also before an extension: "con.tsx" is CON), and a
// trailing dot or space.
std::optional<std::string> component_name_problem(std::string_view name, NameRules rules);

// Fails with "Invalid component name '{name}': {problem}." under the native rules.
Status check_component_name(std::string_view name);

// `name` as one URL path segment: RFC 3986's unreserved characters (letters, digits and
// "-._~") as they are, every other byte as %XX.
std::string url_path_segment(std::string_view name);

}  // namespace quarn
