#pragma once

#include <string>
#include <string_view>

#include "utils/error.h"

namespace quarn {

// The characters that separate path components. Windows takes both slashes, so paths in
// quarn.json may use either there; elsewhere a backslash is part of a name.
#ifdef _WIN32
inline constexpr std::string_view kPathSeparators = "/\\";
#else
inline constexpr std::string_view kPathSeparators = "/";
#endif

inline bool is_path_separator(char c) {
  return kPathSeparators.find(c) != std::string_view::npos;
}

// True when something exists at `path`, following symbolic links: a dangling link or a
// path that cannot be examined counts as missing.
bool path_exists(const std::string& path);

// True when `path` is a directory (symbolic links followed).
bool is_directory(const std::string& path);

// The directory part of `path` ("" for a bare file name), spelled as in `path`.
std::string parent_directory(const std::string& path);

// Creates `path` and every missing ancestor; existing directories are fine.
Status create_directories(const std::string& path);

// Reads the whole file.
Result<std::string> read_file(const std::string& path);

// Replaces the content of `path` with `content` so that the old content survives any
// failure: the bytes go to a temporary file beside the target, which is renamed over it
// only once complete. A symbolic link is written through to the file it names; an existing
// file keeps its permission bits, a new one gets 0666 less the file-creation mask (POSIX).
// Paths are UTF-8.
Status write_file_atomically(const std::string& path, std::string_view content);

}  // namespace quarn
