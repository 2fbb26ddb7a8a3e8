// Test helper: writes the arguments it was given, as its C runtime split its command line
// (the way node.exe, which npm.cmd runs, splits it), to args.bin beside itself: each in
// UTF-8 and ended by a NUL byte.
#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv) {
  wchar_t self[MAX_PATH];
  DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path(self, length);
  path = path.substr(0, path.find_last_of(L"\\/") + 1) + L"args.bin";
  std::FILE* out = _wfopen(path.c_str(), L"wb");
  if (out == nullptr) return 3;
  for (int i = 1; i < argc; ++i) {
    const std::wstring argument = argv[i];
    int size =
        ::WideCharToMultiByte(CP_UTF8, 0, argument.c_str(), static_cast<int>(argument.size()),
                              nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, argument.c_str(), static_cast<int>(argument.size()),
                          utf8.data(), size, nullptr, nullptr);
    std::fwrite(utf8.c_str(), 1, utf8.size() + 1, out);
  }
  return std::fclose(out) == 0 ? 0 : 3;
}
