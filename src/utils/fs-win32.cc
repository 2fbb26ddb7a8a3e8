#include <windows.h>

#include <string>

#include "utils/fs.h"
#include "utils/wide-win32.h"

namespace quarn {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

tl::unexpected<Error> last_error() {
  return fail(Error::last_os_error());
}

class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() { close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }
  bool close() {
    if (!valid()) return true;
    bool closed = ::CloseHandle(handle_) != 0;
    handle_ = INVALID_HANDLE_VALUE;
    return closed;
  }

 private:
  HANDLE handle_;
};

// Opens `path` for its attributes only, through any symbolic link (directories too).
Handle open_for_attributes(const std::wstring& path) {
  return Handle(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// The attributes of what `path` names, links followed; false when there is nothing.
bool target_attributes(const std::wstring& path, DWORD& attributes) {
  attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return true;
  Handle target = open_for_attributes(path);
  BY_HANDLE_FILE_INFORMATION info;
  if (!target.valid() || !::GetFileInformationByHandle(target.get(), &info)) return false;
  attributes = info.dwFileAttributes;
  return true;
}

// A symbolic link is written through: the rename then replaces the file it names, not the
// link. A dangling link or a plain file is used as it is.
std::wstring resolve_links(const std::wstring& path) {
  DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return path;
  }
  Handle target = open_for_attributes(path);
  if (!target.valid()) return path;
  std::wstring final_path(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = ::GetFinalPathNameByHandleW(target.get(), final_path.data(),
                                               static_cast<DWORD>(final_path.size()), 0);
    if (length == 0) return path;
    if (length < final_path.size()) {
      final_path.resize(length);
      return final_path;
    }
    final_path.resize(length + 1);
  }
}

Status write_all(HANDLE file, std::string_view content) {
  while (!content.empty()) {
    DWORD chunk = content.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(content.size());
    DWORD written = 0;
    if (!::WriteFile(file, content.data(), chunk, &written, nullptr)) return last_error();
    content.remove_prefix(written);
  }
  return {};
}

// A new, empty file beside `target` that no other writer uses, named in `temporary`.
Result<HANDLE> create_temporary(const std::wstring& target, std::wstring& temporary) {
  std::wstring prefix = target.substr(0, target.find_last_of(L"/\\") + 1) + L".quarn-write-";
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = prefix + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                std::to_wstring(::GetTickCount64()) + L"-" + std::to_wstring(++counter);
    HANDLE file = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    if (::GetLastError() != ERROR_FILE_EXISTS) return last_error();
  }
  return last_error();
}

// Replaces `target` by `temporary`. A virus scanner or indexer that has the old file open for
// a moment makes the replacement fail with a sharing error; such a failure is retried briefly.
bool replace(const std::wstring& temporary, const std::wstring& target) {
  for (int attempt = 0;; ++attempt) {
    if (::MoveFileExW(temporary.c_str(), target.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return true;
    }
    DWORD code = ::GetLastError();
    bool transient = code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION ||
                     code == ERROR_ACCESS_DENIED;
    if (!transient || attempt == 20) return false;
    ::Sleep(50);
    ::SetLastError(code);
  }
}

}  // namespace

bool path_exists(const std::string& path) {
  DWORD attributes;
  return !path.empty() && target_attributes(to_wide(path), attributes);
}

bool is_directory(const std::string& path) {
  DWORD attributes;
  return !path.empty() && target_attributes(to_wide(path), attributes) &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

Status create_directories(const std::string& path) {
  if (path.empty()) return {};
  // The deepest level first, climbing only when a parent is missing, so the error is the
  // one of the step that really failed.
  if (::CreateDirectoryW(to_wide(path).c_str(), nullptr)) return {};
  DWORD code = ::GetLastError();
  if (code == ERROR_PATH_NOT_FOUND) {
    std::string parent = parent_directory(path);
    if (!parent.empty() && parent != path) {
      if (Status made = create_directories(parent); !made) return made;
      if (::CreateDirectoryW(to_wide(path).c_str(), nullptr)) return {};
      code = ::GetLastError();
    }
  }
  if (is_directory(path)) return {};
  return fail(Error::from_os(static_cast<int>(code)));
}

Result<std::string> read_file(const std::string& path) {
  Handle file(::CreateFileW(to_wide(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return last_error();
  std::string content;
  char buffer[16384];
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) return last_error();
    if (got == 0) break;
    content.append(buffer, got);
  }
  return content;
}

Status write_file_atomically(const std::string& path, std::string_view content) {
  if (path.empty()) return fail(Error::from_os(ERROR_PATH_NOT_FOUND));
  const std::wstring target = resolve_links(to_wide(path));
  DWORD attributes;
  // A directory cannot be replaced by a file; say so without waiting out the retries.
  if (target_attributes(target, attributes) && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return fail(Error::from_os(ERROR_ACCESS_DENIED));
  }

  std::wstring temporary;
  auto created = create_temporary(target, temporary);
  if (!created) return fail(std::move(created.error()));
  Handle file(*created);
  Status written = write_all(file.get(), content);
  if (!file.close() && written) written = last_error();
  if (written && !replace(temporary, target)) written = last_error();
  if (!written) ::DeleteFileW(temporary.c_str());
  return written;
}

}  // namespace quarn
