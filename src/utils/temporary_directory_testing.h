#pragma once
// For unit tests only: a fresh temporary directory, removed with everything in it. Its name
// is not ASCII, and it is made, listed and removed by the system's own calls, so that what
// the tests see does not depend on the code under test (on Windows, the wide calls).

#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include "utils/wide-win32.h"
#else
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#endif

namespace quarn::testing_support {

#ifdef _WIN32

class TemporaryDirectory {
 public:
  TemporaryDirectory() {
    wchar_t base[MAX_PATH + 1];
    DWORD length = ::GetTempPathW(MAX_PATH + 1, base);
    static int counter = 0;
    wide_ = std::wstring(base, length) + L"quarn-Zo\u00eb-\u6587-" +
            std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(++counter);
    ::CreateDirectoryW(wide_.c_str(), nullptr);
    path_ = to_utf8(wide_);
  }
  ~TemporaryDirectory() { remove_tree(wide_); }
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  // UTF-8, as the program's own calls take it.
  const std::string& path() const { return path_; }
  const std::wstring& wide() const { return wide_; }

  // The names in the directory, as the system lists them.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW((wide_ + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
      std::wstring name = found.cFileName;
      if (name != L"." && name != L"..") names.push_back(to_utf8(name));
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return names;
  }

 private:
  static void remove_tree(const std::wstring& directory) {
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW((directory + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        std::wstring path = directory + L"\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          remove_tree(path);
        } else {
          ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
          ::DeleteFileW(path.c_str());
        }
      } while (::FindNextFileW(search, &found));
      ::FindClose(search);
    }
    ::RemoveDirectoryW(directory.c_str());
  }

  std::wstring wide_;
  std::string path_;
};

#else

class TemporaryDirectory {
 public:
  TemporaryDirectory() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quarn-Zo\xC3\xAB-\xE6\x96\x87-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TemporaryDirectory() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  // Empty if the directory could not be made.
  const std::string& path() const { return path_; }

  // The names in the directory, sorted.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(path_, error), end; !error && it != end;
         it.increment(error)) {
      names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string path_;
};

#endif

}  // namespace quarn::testing_support
