#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "utils/error.h"

namespace quarn {

// `path`, UTF-8 as everywhere in quarn, as the standard library's path type.
std::filesystem::path native_path(const std::string& path);

// The whole content of the regular file at `path`, symbolic links followed. A directory
// fails as "a directory" and anything else that is not a regular file (a FIFO, a device)
// as "not a regular file", without being opened, so that nothing waits for a writer.
// Other failures carry the system's error.
Result<std::string> read_regular_file(const std::string& path);

// The content of the file at `path`, symbolic links followed, read as a TLS library reads a
// certificate file that it finds by name: opened at once (but without waiting for a FIFO's
// writer), then refused unless it is a regular file, and read in one pass. For reading many
// small files quickly: the type is asked of the open file rather than of the path first.
Result<std::string> read_found_file(const std::string& path);

// As read_regular_file, but reads in growing pieces and stops at the first piece after
// which `enough` holds for the text read so far: that text is returned, as is the whole
// file when `enough` never holds.
Result<std::string> read_regular_file_until(const std::string& path,
                                            const std::function<bool(std::string_view)>& enough);

}  // namespace quarn
