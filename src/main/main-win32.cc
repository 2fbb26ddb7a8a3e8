#include <string>
#include <vector>

#include "main/entry.h"
#include "utils/wide-win32.h"

// The wide entry point: the arguments arrive as UTF-16 whatever the code page, and go on as
// UTF-8 like everywhere else in the program.
int wmain(int argc, wchar_t** wide_argv) {
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(quarn::to_utf8(wide_argv[i]));
  std::vector<const char*> argv;
  for (const auto& argument : arguments) argv.push_back(argument.c_str());
  argv.push_back(nullptr);
  return quarn::run(argc, argv.data());
}
