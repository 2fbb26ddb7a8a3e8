#pragma once

#include <string>
#include <vector>

namespace quarn::add {

// How the add command's notices list names and specifiers: "a, b, c".
inline std::string comma_separated(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
}

}  // namespace quarn::add
