#pragma once

#include <filesystem>
#include <string>

#include "utils/error.h"

namespace quarn {

// `path`, UTF-8 as everywhere in quarn, as the standard library's path type.
std::filesystem::path native_path(const std::string& path);

// The whole content of the regular file at `path`, symbolic links followed. A directory
// fails as "a directory" and anything else that is not a regular file (a FIFO, a device)
// as "not a regular file", without being opened, so that nothing waits for a writer.
// Other failures carry the system's error.
Result<std::string> read_regular_file(const std::string& path);

}  // namespace quarn
