#pragma once
// Paths of the import settings as UTF-8 text, for the files of this folder that resolve them.

#include <filesystem>
#include <string>
#include <system_error>

namespace quarn::path_utf8 {

// UTF-8 in and out: std::string alone means the ANSI code page on Windows.
inline std::filesystem::path from_utf8(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// "/" between names on every system.
inline std::string generic_utf8(const std::filesystem::path& path) {
  const std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

// `path` (relative ones taken from `from`) without "." and ".." and a trailing separator.
inline std::filesystem::path normal(const std::filesystem::path& from,
                                    const std::filesystem::path& path) {
  std::filesystem::path result = (from / path).lexically_normal();
  if (!result.has_filename() && result != result.root_path()) result = result.parent_path();
  return result;
}

inline std::filesystem::path absolute_directory(const std::string& directory) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(from_utf8(directory), error);
  return normal(error ? from_utf8(directory) : absolute, {});
}

// `target` (relative ones taken from `base`) as an absolute path; a "*" in it stays.
inline std::string resolved_target(const std::string& base, const std::string& target) {
  return generic_utf8(normal(from_utf8(base), from_utf8(target)));
}

}  // namespace quarn::path_utf8
