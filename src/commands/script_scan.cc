// A tokenizer for JavaScript and TypeScript that knows where comments, strings, templates and
// regular expressions begin and end, and nothing of the grammar beyond that.
#include "commands/script_scan.h"

#include <algorithm>
#include <array>

namespace quarn {
namespace {

bool is_name_start(char c) {
  // Bytes of a non-ASCII UTF-8 sequence count as name characters: identifiers may hold them.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$' ||
         static_cast<unsigned char>(c) >= 0x80;
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool is_name_char(char c) {
  return is_name_start(c) || is_digit(c);
}

bool is_line_end(char c) {
  return c == '\n' || c == '\r';
}

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f' || is_line_end(c);
}

// The length of the white space that starts `text`, or 0: ASCII, and in UTF-8 the no-break
// space, the byte-order mark (which an editor may leave at the start of a file) and the line and
// paragraph separators.
std::size_t space_length(std::string_view text) {
  if (!text.empty() && is_space(text.front())) return 1;
  for (std::string_view space : {"\xC2\xA0", "\xEF\xBB\xBF", "\xE2\x80\xA8", "\xE2\x80\xA9"}) {
    if (text.starts_with(space)) return space.size();
  }
  return 0;
}

// The keywords after which an expression, and so a regular expression, may begin.
constexpr std::array<std::string_view, 14> kKeywordsBeforeExpression = {
    "return", "typeof", "instanceof", "in", "of",   "new",   "delete",
    "void",   "throw",  "case",       "do", "else", "yield", "await"};

class Scanner {
 public:
  explicit Scanner(std::string_view source) : source_(source) {}

  std::vector<ScriptToken> run() {
    if (source_.starts_with("\xEF\xBB\xBF")) at_ = 3;
    if (source_.substr(at_).starts_with("#!")) skip_line();
    while (at_ < source_.size()) step();
    return std::move(tokens_);
  }

 private:
  char peek(std::size_t ahead = 1) const {
    return at_ + ahead < source_.size() ? source_[at_ + ahead] : '\0';
  }

  void emit(TokenKind kind, std::size_t start) {
    at_ = std::min(at_, source_.size());
    tokens_.push_back({kind, source_.substr(start, at_ - start)});
  }

  void step() {
    const char c = source_[at_];
    const std::size_t start = at_;
    if (const std::size_t space = space_length(source_.substr(at_)); space > 0) {
      at_ += space;
    } else if (c == '/' && peek() == '/') {
      skip_line();
    } else if (c == '/' && peek() == '*') {
      const std::size_t end = source_.find("*/", at_ + 2);
      at_ = end == std::string_view::npos ? source_.size() : end + 2;
    } else if (c == '\'' || c == '"') {
      quoted(c);
    } else if (c == '`') {
      ++at_;
      template_piece();
    } else if (is_name_start(c)) {
      while (at_ < source_.size() && is_name_char(source_[at_]) &&
             space_length(source_.substr(at_)) == 0) {
        ++at_;
      }
      emit(TokenKind::kName, start);
    } else if (is_digit(c) || (c == '.' && is_digit(peek()))) {
      while (at_ < source_.size() && (is_name_char(source_[at_]) || source_[at_] == '.')) ++at_;
      emit(TokenKind::kNumber, start);
    } else if (c == '/' && regex_may_start()) {
      regex();
    } else if (c == '}' && !open_braces_.empty() && open_braces_.back() == 0) {
      // The end of a template's ${...}: the template goes on.
      open_braces_.pop_back();
      ++at_;
      template_piece();
    } else {
      if (!open_braces_.empty() && c == '{') ++open_braces_.back();
      if (!open_braces_.empty() && c == '}') --open_braces_.back();
      ++at_;
      emit(TokenKind::kPunctuator, start);
    }
  }

  void skip_line() {
    while (at_ < source_.size() && !is_line_end(source_[at_])) ++at_;
  }

  // From past the opening quote; a line end that no backslash escapes ends it unclosed.
  void quoted(char quote) {
    const std::size_t start = ++at_;
    while (at_ < source_.size()) {
      const char c = source_[at_];
      if (c == '\\') {
        at_ += (peek() == '\r' && peek(2) == '\n') ? 3 : 2;
      } else if (c == quote) {
        emit(TokenKind::kString, start);
        ++at_;
        return;
      } else if (is_line_end(c)) {
        break;
      } else {
        ++at_;
      }
    }
    emit(TokenKind::kString, start);
  }

  // From past a backtick or the "}" of a ${...}, up to the closing backtick or the next "${".
  void template_piece() {
    const std::size_t start = at_;
    while (at_ < source_.size()) {
      const char c = source_[at_];
      if (c == '\\') {
        at_ += 2;
      } else if (c == '`') {
        emit(TokenKind::kTemplate, start);
        ++at_;
        return;
      } else if (c == '$' && peek() == '{') {
        emit(TokenKind::kTemplate, start);
        at_ += 2;
        open_braces_.push_back(0);
        return;
      } else {
        ++at_;
      }
    }
    emit(TokenKind::kTemplate, start);
  }

  // From its opening slash: to the closing one outside a [...] class, then the flags.
  void regex() {
    const std::size_t start = at_++;
    bool in_class = false;
    while (at_ < source_.size() && !is_line_end(source_[at_])) {
      const char c = source_[at_];
      if (c == '\\') {
        at_ += 2;
        continue;
      }
      ++at_;
      if (c == '[') in_class = true;
      if (c == ']') in_class = false;
      if (c == '/' && !in_class) {
        while (at_ < source_.size() && is_name_char(source_[at_])) ++at_;
        break;
      }
    }
    emit(TokenKind::kRegex, start);
  }

  // After a value (a name, a literal, ")" or "]") a "/" divides; "}" closes a JSX attribute
  // ("{x} />") far more often than a block before a regular expression.
  bool regex_may_start() const {
    if (tokens_.empty()) return true;
    const ScriptToken& last = tokens_.back();
    switch (last.kind) {
      case TokenKind::kName:
        return std::find(kKeywordsBeforeExpression.begin(), kKeywordsBeforeExpression.end(),
                         last.text) != kKeywordsBeforeExpression.end();
      case TokenKind::kPunctuator:
        return last.text != ")" && last.text != "]" && last.text != "}" && last.text != "<";
      default:
        return false;
    }
  }

  std::string_view source_;
  std::size_t at_ = 0;
  std::vector<ScriptToken> tokens_;
  // For each ${...} open around the scanner, the "{" opened inside it and not yet closed.
  std::vector<int> open_braces_;
};

}  // namespace

std::vector<ScriptToken> scan_script(std::string_view source) {
  return Scanner(source).run();
}

}  // namespace quarn
