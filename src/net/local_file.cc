#include "net/local_file.h"

#include <system_error>

#include "utils/fs.h"

namespace quarn {

std::filesystem::path native_path(const std::string& path) {
  return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

Result<std::string> read_regular_file(const std::string& path) {
  std::error_code error;
  const std::filesystem::file_type type = std::filesystem::status(native_path(path), error).type();
  if (!error && type == std::filesystem::file_type::directory) return fail("a directory");
  if (!error && type != std::filesystem::file_type::regular) return fail("not a regular file");
  // A missing or unreadable file: the system's own words, from the attempt to read it.
  return read_file(path);
}

}  // namespace quarn
