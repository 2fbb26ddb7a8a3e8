#pragma once

#include <optional>
#include <string_view>

namespace quarn {

// The template files compiled into the executable.
struct Asset {
  // The content stored under `path` (backslashes read as slashes, nothing else changed),
  // as a view into the constant table, or nothing.
  static std::optional<std::string_view> get(std::string_view path);
};

}  // namespace quarn
