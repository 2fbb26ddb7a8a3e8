#include "commands/script_scan.h"

#include <string>

#include <gtest/gtest.h>

namespace quarn {
namespace {

// The tokens as one line: names, numbers and punctuators as they are, strings in "",
// template pieces in ``, regular expressions with their slashes.
std::string shown(std::string_view source) {
  std::string line;
  for (const ScriptToken& token : scan_script(source)) {
    if (!line.empty()) line += ' ';
    switch (token.kind) {
      case TokenKind::kString:
        line += "\"" + std::string(token.text) + "\"";
        break;
      case TokenKind::kTemplate:
        line += "`" + std::string(token.text) + "`";
        break;
      default:
        line += token.text;
    }
  }
  return line;
}

TEST(ScanScript, CommentsStringsTemplatesAndRegularExpressions) {
  struct Case {
    const char* source;
    const char* tokens;
  };
  const Case cases[] = {
      {"import { cn } from \"@/lib/utils\";", "import { cn } from \"@/lib/utils\" ;"},
      {"import x from 'y'", "import x from \"y\""},
      // Comments are left out, whatever they hold.
      {"a // import \"x\"\nb", "a b"},
      {"a /* import \"x\"\n */ b", "a b"},
      {"a /** 'unclosed */ b", "a b"},
      {"a /* never closed\nimport 'x'", "a"},
      {"#!/usr/bin/env node\nrun()", "run ( )"},
      // Strings hold comment markers and quotes of the other kind; escapes stay raw.
      {R"("// not a comment" '/* nor this */' b)", R"("// not a comment" "/* nor this */" b)"},
      {R"('it\'s' "say \"hi\"" 'a"b')", R"("it\'s" "say \"hi\"" "a"b")"},
      {"'one \\\ntwo' x", "\"one \\\ntwo\" x"},
      // A quote in loose text spoils the rest of its line only.
      {"<p>Don't</p>\nimport x from \"y\"", "< p > Don \"t</p>\" import x from \"y\""},
      // Templates: text outside ${...} is a piece, the parts inside are code, nested.
      {"`a ${b} c`", "`a ` b ` c`"},
      {"`// not a comment ${'`'} \"x\"`", "`// not a comment ` \"`\" ` \"x\"`"},
      {"`a ${b + `c ${d}`} e` f", "`a ` b + `c ` d `` ` e` f"},
      {"`${ {a: 1}.a }` g", "`` { a : 1 } . a `` g"},
      {"`a\\`b` c", "`a\\`b` c"},
      {"`open ${x} forever", "`open ` x ` forever`"},
      // A slash divides after a value and opens a regular expression elsewhere.
      {"x = /\"[/]\"/g; y", "x = /\"[/]\"/g ; y"},
      {"a / b / c", "a / b / c"},
      {"f(x) / 2 / g", "f ( x ) / 2 / g"},
      {"return /'/.test(s)", "return /'/ . test ( s )"},
      {"if (/'/.test(s)) q", "if ( /'/ . test ( s ) ) q"},
      {"x = /unclosed ' regex\ny", "x = /unclosed ' regex y"},
      // TSX tags: "</" closes one, "/>" ends one.
      {"<div>a</div>", "< div > a < / div >"},
      {"<X a={b} />", "< X a = { b } / >"},
      {"n = .5 + 1e3; café", "n = .5 + 1e3 ; café"},
      // Unicode white space: a byte-order mark, a no-break space, a line separator.
      {"\xEF\xBB\xBF"
       "export function cn",
       "export function cn"},
      {"\xEF\xBB\xBF"
       "#!/usr/bin/env node\nx",
       "x"},
      {"export\xC2\xA0"
       "const\xE2\x80\xA8"
       "cn",
       "export const cn"},
  };
  for (const Case& c : cases) EXPECT_EQ(shown(c.source), c.tokens) << c.source;
}

TEST(ScanScript, TokensAreViewsIntoTheSource) {
  const std::string source = "import 'x' // y";
  const std::vector<ScriptToken> tokens = scan_script(source);
  ASSERT_EQ(tokens.size(), 2u);
  EXPECT_EQ(tokens[1].kind, TokenKind::kString);
  EXPECT_EQ(tokens[1].text.data(), source.data() + 8);
}

}  // namespace
}  // namespace quarn
