// The notice naming the components a run could not add for the files that import them.
#include "commands/add/unadded_imports.h"

#include <algorithm>

#include "commands/add/word_list.h"
#include "terminal/style.h"
#include "utils/ascii.h"
#include "utils/display_path.h"

namespace quarn::add {
namespace {

// A name the line "quarn add {name}" carries to a shell unchanged, as one argument and no
// option.
bool one_plain_word(const std::string& name) {
  if (name.empty() || name.front() == '-') return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
  });
}

}  // namespace

void name_unadded_imports(const std::vector<UnaddedImport>& imports) {
  std::vector<std::string> files;
  for (const UnaddedImport& unadded : imports) {
    if (std::find(files.begin(), files.end(), unadded.file) == files.end()) {
      files.push_back(unadded.file);
    }
  }
  for (const std::string& file : files) {
    std::vector<std::string> specifiers;
    std::vector<std::string> commands;
    std::vector<std::string> by_hand;
    for (const UnaddedImport& unadded : imports) {
      if (unadded.file != file) continue;
      const std::string shown = with_controls_escaped(unadded.specifier);
      specifiers.push_back(shown);
      if (unadded.name && one_plain_word(*unadded.name)) {
        commands.push_back("  quarn add " + *unadded.name);
      } else {
        by_hand.push_back(shown);
      }
    }
    print_line(paint(colored("ℹ " + display_path(file) + " imports " + comma_separated(specifiers) +
                                 ", which quarn could not add.",
                             Color::kYellow)));
    for (const std::string& command : commands) print_line(command);
    if (!by_hand.empty()) {
      print_line("  quarn cannot add " + comma_separated(by_hand) + ": add " +
                 (by_hand.size() == 1 ? "it" : "them") + " by hand.");
    }
  }
}

}  // namespace quarn::add
