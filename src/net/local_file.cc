#include "net/local_file.h"

#include <fstream>
#include <optional>
#include <system_error>

#include "utils/fs.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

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

Result<std::string> read_found_file(const std::string& path) {
#ifdef _WIN32
  return read_regular_file(path);
#else
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(Error::last_os_error());
  struct stat status;
  Result<std::string> text = fail(Error::from_os(EIO));
  if (::fstat(fd, &status) != 0) {
    text = fail(Error::last_os_error());
  } else if (S_ISDIR(status.st_mode)) {
    text = fail("a directory");
  } else if (!S_ISREG(status.st_mode)) {
    text = fail("not a regular file");
  } else {
    // A byte more than its size, so that a file that grew is seen to go on.
    std::string content(static_cast<std::size_t>(status.st_size) + 1, '\0');
    for (std::size_t size = 0;;) {
      const ssize_t got = ::read(fd, content.data() + size, content.size() - size);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        text = fail(Error::last_os_error());
        break;
      }
      size += static_cast<std::size_t>(got);
      // A regular file reads short only at its end.
      if (got == 0 || size < content.size()) {
        content.resize(size);
        text = std::move(content);
        break;
      }
      content.resize(content.size() * 2);
    }
  }
  ::close(fd);
  return text;
#endif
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
