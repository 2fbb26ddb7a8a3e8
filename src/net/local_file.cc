#include "net/local_file.h"

#include <fstream>
#include <optional>
#include <system_error>

#include "utils/fs.h"

namespace quarn {

std::filesystem::path native_path(const std::string& path) {
  return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

namespace {

// Why the file at `path` is refused before it is opened, if it is.
std::optional<std::string> not_regular(const std::string& path) {
  std::error_code error;
  const std::filesystem::file_type type = std::filesystem::status(native_path(path), error).type();
  if (!error && type == std::filesystem::file_type::directory) return "a directory";
  if (!error && type != std::filesystem::file_type::regular) return "not a regular file";
  return std::nullopt;
}

}  // namespace

Result<std::string> read_regular_file(const std::string& path) {
  if (std::optional<std::string> refused = not_regular(path)) return fail(std::move(*refused));
  // A missing or unreadable file: the system's own words, from the attempt to read it.
  return read_file(path);
}

Result<std::string> read_regular_file_until(const std::string& path,
                                            const std::function<bool(std::string_view)>& enough) {
  if (std::optional<std::string> refused = not_regular(path)) return fail(std::move(*refused));
  std::ifstream in(native_path(path), std::ios::binary);
  if (!in) return read_file(path);  // for the system's words on why it cannot be opened
  std::string text;
  // Each piece as large as all before it, so the checks cost no more than one of the whole.
  for (std::size_t piece = 16 << 10; in; piece = text.size()) {
    const std::size_t old_size = text.size();
    text.resize(old_size + piece);
    in.read(text.data() + old_size, static_cast<std::streamsize>(piece));
    text.resize(old_size + static_cast<std::size_t>(in.gcount()));
    if (enough(text)) return text;
  }
  if (in.bad()) return read_file(path);
  return text;
}

}  // namespace quarn
