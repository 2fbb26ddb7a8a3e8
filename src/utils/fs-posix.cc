#include "utils/fs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace quarn {
namespace {

// The file-creation mask (umask can only be read by setting it).
mode_t creation_mask() {
  mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

// Follows symbolic links at `path` to the name of the file they lead to (which need not
// exist yet), so that a write through a link replaces the linked file, not the link.
Result<std::string> resolve_links(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::vector<char> buffer(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
    ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (length < 0) return fail(Error::last_os_error());
    std::string target(buffer.data(), static_cast<std::size_t>(length));
    if (target.empty() || target.front() != '/') {
      std::string directory = parent_directory(path);
      if (!directory.empty()) target = directory + "/" + target;
    }
    path = std::move(target);
  }
  return fail(Error::from_os(ELOOP));
}

// Writes all of `content` to `fd`, retrying short and interrupted writes.
Status write_all(int fd, std::string_view content) {
  while (!content.empty()) {
    ssize_t written = ::write(fd, content.data(), content.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return fail(Error::last_os_error());
    }
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace

bool path_exists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

bool is_directory(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

Status create_directories(const std::string& path) {
  if (path.empty()) return {};
  // Try the deepest level first and climb only when a parent is missing, so the error is
  // the one of the step that really failed (a file in the way reads "File exists").
  if (::mkdir(path.c_str(), 0777) == 0) return {};
  int code = errno;
  if (code == ENOENT) {
    std::string parent = parent_directory(path);
    if (!parent.empty() && parent != path) {
      if (Status made = create_directories(parent); !made) return made;
      if (::mkdir(path.c_str(), 0777) == 0) return {};
      code = errno;
    }
  }
  struct stat info;
  if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return {};
  return fail(Error::from_os(code));
}

Result<std::string> read_file(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(Error::last_os_error());
  std::string content;
  char buffer[16384];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      Error error = Error::last_os_error();
      ::close(fd);
      return fail(std::move(error));
    }
    if (got == 0) break;
    content.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return content;
}

Status write_file_atomically(const std::string& path, std::string_view content) {
  if (path.empty()) return fail(Error::from_os(ENOENT));
  auto resolved = resolve_links(path);
  if (!resolved) return fail(std::move(resolved.error()));
  const std::string& target = *resolved;

  struct stat existing;
  bool exists = ::stat(target.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) return fail(Error::from_os(EISDIR));
  mode_t mode = exists ? (existing.st_mode & 07777) : (0666 & ~creation_mask());

  std::string directory = parent_directory(target);
  std::string temporary = (directory.empty() ? "" : directory + "/") + ".quarn-write-XXXXXX";
  int fd = ::mkstemp(temporary.data());
  if (fd < 0) return fail(Error::last_os_error());

  Status written = write_all(fd, content);
  if (written && ::fchmod(fd, mode) != 0) written = fail(Error::last_os_error());
  if (::close(fd) != 0 && written) written = fail(Error::last_os_error());
  if (written && ::rename(temporary.c_str(), target.c_str()) != 0) {
    written = fail(Error::last_os_error());
  }
  if (!written) ::unlink(temporary.c_str());
  return written;
}

}  // namespace quarn
