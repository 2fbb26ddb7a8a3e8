// Whether an existing helper module offers `cn` to the components, read from its code.
#include "commands/init/helper_exports.h"

#include <vector>

#include "commands/script_scan.h"

namespace quarn::init {
namespace {

using Tokens = std::vector<ScriptToken>;

bool is(const Tokens& tokens, std::size_t at, TokenKind kind, std::string_view text) {
  return at < tokens.size() && tokens[at].kind == kind && tokens[at].text == text;
}

bool is_name(const Tokens& tokens, std::size_t at, std::string_view text) {
  return is(tokens, at, TokenKind::kName, text);
}

bool is_punctuator(const Tokens& tokens, std::size_t at, std::string_view text) {
  return is(tokens, at, TokenKind::kPunctuator, text);
}

// From the token past the "{" of an export list `{ a, b as c, d as "e" }`: true when one of its
// entries exports cn, the last name of an entry being the one exported. A list left open
// exports nothing.
bool list_exports_cn(const Tokens& tokens, std::size_t at) {
  std::string_view exported;
  for (; at < tokens.size(); ++at) {
    const ScriptToken& token = tokens[at];
    if (token.kind == TokenKind::kName || token.kind == TokenKind::kString) {
      exported = token.text;
    } else if (is_punctuator(tokens, at, ",") || is_punctuator(tokens, at, "}")) {
      if (exported == "cn") return true;
      if (token.text == "}") return false;
      exported = {};
    } else {
      return false;
    }
  }
  return false;
}

// The export at `at` (past its keyword) offers cn, or may: `export * from` passes on whatever
// the other module exports, which is not read here.
bool export_offers_cn(const Tokens& tokens, std::size_t at) {
  if (is_punctuator(tokens, at, "{")) return list_exports_cn(tokens, at + 1);
  if (is_punctuator(tokens, at, "*")) {
    if (is_name(tokens, at + 1, "from")) return true;
    return is_name(tokens, at + 1, "as") && at + 2 < tokens.size() && tokens[at + 2].text == "cn";
  }
  if (is_name(tokens, at, "async")) ++at;
  if (is_name(tokens, at, "function")) {
    if (is_punctuator(tokens, at + 1, "*")) ++at;  // a generator
  } else if (!is_name(tokens, at, "const") && !is_name(tokens, at, "let") &&
             !is_name(tokens, at, "var")) {
    return false;
  }
  return is_name(tokens, at + 1, "cn");
}

}  // namespace

bool exports_cn(std::string_view source) {
  const Tokens tokens = scan_script(source);
  for (std::size_t at = 0; at < tokens.size(); ++at) {
    if (!is_name(tokens, at, "export")) continue;
    if (at > 0 && is_punctuator(tokens, at - 1, ".")) continue;  // a property: `module.export`
    if (export_offers_cn(tokens, at + 1)) return true;
  }
  return false;
}

}  // namespace quarn::init
