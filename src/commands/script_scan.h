#pragma once

#include <string_view>
#include <vector>

namespace quarn {

// JavaScript and TypeScript source read as code, not as text: the names, punctuation and
// literals of a module, with comments left out, for the checks that look for an import or an
// export in a file of the project or of a registry.

enum class TokenKind {
  kName,        // an identifier or a keyword: "import", "cn", "from"
  kPunctuator,  // one character of punctuation: "{", "*", ";", "("
  kString,      // a '...' or "..." literal; the text is what lies between the quotes, raw
  kTemplate,    // a piece of a `...` literal outside its ${...} parts, raw
  kRegex,       // a regular expression literal with its slashes and flags
  kNumber,      // a numeric literal
};

struct ScriptToken {
  TokenKind kind;
  std::string_view text;  // a view into the scanned source
};

// The tokens of `source` in order. Line comments, block comments and a leading "#!" line are
// skipped; a template literal's ${...} parts are read as code, nested to any depth. A "/"
// starts a regular expression where an expression may begin, as the language decides it from
// the token before, except after "<", where TSX closes a tag ("</div>"). Scanning never fails:
// a string or regular expression left open ends at the end of its line, a comment or template
// left open at the end of the source, so that loose text (JSX text such as "Don't") spoils one
// line at most.
std::vector<ScriptToken> scan_script(std::string_view source);

}  // namespace quarn
