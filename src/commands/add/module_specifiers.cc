// Which modules a component imports, and which npm package each bare one comes from.
#include "commands/add/module_specifiers.h"

#include <algorithm>
#include <iterator>

#include "commands/script_scan.h"

namespace quarn::add {
namespace {

using Tokens = std::vector<ScriptToken>;

bool is(const Tokens& tokens, std::size_t at, TokenKind kind, std::string_view text = {}) {
  return at < tokens.size() && tokens[at].kind == kind && (text.empty() || tokens[at].text == text);
}

bool is_punctuator(const Tokens& tokens, std::size_t at, std::string_view text) {
  return is(tokens, at, TokenKind::kPunctuator, text);
}

// The index of the specifier that ends the clause of an import or export starting at `at`
// ("{ a, b as c } from", "type X from", "* as ns from", "x = require("), if the clause has
// that shape: names, braces, commas, "*" and, inside braces, string names.
std::optional<std::size_t> clause_specifier(const Tokens& tokens, std::size_t at) {
  int depth = 0;
  for (; at < tokens.size(); ++at) {
    const ScriptToken& token = tokens[at];
    if (token.kind == TokenKind::kName) {
      if (token.text == "from" && is(tokens, at + 1, TokenKind::kString)) return at + 1;
      if (token.text == "import" || token.text == "export") return std::nullopt;
    } else if (token.kind == TokenKind::kString && depth > 0) {
      continue;  // import { "a-b" as ab }
    } else if (is_punctuator(tokens, at, "{")) {
      ++depth;
    } else if (is_punctuator(tokens, at, "}")) {
      --depth;
    } else if (is_punctuator(tokens, at, "=") && depth == 0) {
      const bool required = is(tokens, at + 1, TokenKind::kName, "require") &&
                            is_punctuator(tokens, at + 2, "(") &&
                            is(tokens, at + 3, TokenKind::kString);
      return required ? std::optional(at + 3) : std::nullopt;
    } else if (!is_punctuator(tokens, at, ",") && !is_punctuator(tokens, at, "*")) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// The specifier of the import or export at `at`, when it names one.
std::optional<std::size_t> specifier_of(const Tokens& tokens, std::size_t at) {
  const bool imports = tokens[at].text == "import";
  if (imports && is_punctuator(tokens, at + 1, "(")) {
    const bool literal = is(tokens, at + 2, TokenKind::kString) &&
                         (is_punctuator(tokens, at + 3, ")") || is_punctuator(tokens, at + 3, ","));
    return literal ? std::optional(at + 2) : std::nullopt;
  }
  if (imports && is(tokens, at + 1, TokenKind::kString)) return at + 1;
  // `export const`, `export function`, `export default` and the like name no module.
  const bool clause =
      imports ? is(tokens, at + 1, TokenKind::kName) || is_punctuator(tokens, at + 1, "{") ||
                    is_punctuator(tokens, at + 1, "*")
              : is(tokens, at + 1, TokenKind::kName, "type") ||
                    is_punctuator(tokens, at + 1, "{") || is_punctuator(tokens, at + 1, "*");
  return clause ? clause_specifier(tokens, at + 1) : std::nullopt;
}

// The modules Node has built in that a bare name reaches (module.builtinModules without the
// internal ones, and "test", which needs its "node:"); bundlers such as Next.js give browsers
// stand-ins for the common ones.
constexpr std::string_view kBuiltinModules[] = {"assert",
                                                "assert/strict",
                                                "async_hooks",
                                                "buffer",
                                                "child_process",
                                                "cluster",
                                                "console",
                                                "constants",
                                                "crypto",
                                                "dgram",
                                                "diagnostics_channel",
                                                "dns",
                                                "dns/promises",
                                                "domain",
                                                "events",
                                                "fs",
                                                "fs/promises",
                                                "http",
                                                "http2",
                                                "https",
                                                "inspector",
                                                "inspector/promises",
                                                "module",
                                                "net",
                                                "os",
                                                "path",
                                                "path/posix",
                                                "path/win32",
                                                "perf_hooks",
                                                "process",
                                                "punycode",
                                                "querystring",
                                                "readline",
                                                "readline/promises",
                                                "repl",
                                                "stream",
                                                "stream/consumers",
                                                "stream/promises",
                                                "stream/web",
                                                "string_decoder",
                                                "sys",
                                                "timers",
                                                "timers/promises",
                                                "tls",
                                                "trace_events",
                                                "tty",
                                                "url",
                                                "util",
                                                "util/types",
                                                "v8",
                                                "vm",
                                                "wasi",
                                                "worker_threads",
                                                "zlib"};

// One part of an npm package name (a scope or the name in it), as the registry accepts names:
// URL-safe characters, not led by "." or "_".
bool is_name_part(std::string_view part) {
  if (part.empty() || part.size() > 214 || part.front() == '.' || part.front() == '_') {
    return false;
  }
  return std::all_of(part.begin(), part.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_';
  });
}

}  // namespace

std::vector<std::string> module_specifiers(std::string_view source) {
  const Tokens tokens = scan_script(source);
  std::vector<std::string> specifiers;
  for (std::size_t at = 0; at < tokens.size(); ++at) {
    if (!is(tokens, at, TokenKind::kName, "import") &&
        !is(tokens, at, TokenKind::kName, "export")) {
      continue;
    }
    if (at > 0 && is_punctuator(tokens, at - 1, ".")) continue;  // a property: `x.import`
    if (std::optional<std::size_t> specifier = specifier_of(tokens, at)) {
      specifiers.emplace_back(tokens[*specifier].text);
    }
  }
  return specifiers;
}

std::optional<std::string> package_of_specifier(std::string_view specifier) {
  if (std::find(std::begin(kBuiltinModules), std::end(kBuiltinModules), specifier) !=
      std::end(kBuiltinModules)) {
    return std::nullopt;
  }
  const std::size_t slash = specifier.find('/');
  std::string_view name = specifier.substr(0, slash);
  if (specifier.starts_with('@')) {
    if (slash == std::string_view::npos || !is_name_part(name.substr(1))) return std::nullopt;
    name = specifier.substr(0, specifier.find('/', slash + 1));
    if (!is_name_part(name.substr(slash + 1))) return std::nullopt;
  } else if (!is_name_part(name)) {
    return std::nullopt;
  }
  return std::string(name);
}

}  // namespace quarn::add
