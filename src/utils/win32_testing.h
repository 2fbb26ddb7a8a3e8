#pragma once
// For the Windows unit tests only: a temporary directory with a non-ASCII name, reached
// through the wide calls so that what the tests see does not depend on the code under test.

#include <windows.h>

#include <string>
#include <vector>

#include "utils/wide-win32.h"

namespace quarn::testing_support {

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

}  // namespace quarn::testing_support
