#include "plugins/export/DLGDefScanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugins/export/DLGDef.h"

namespace osprey {
namespace {

struct Token {
  int32_t sym;
  std::string text;
  int32_t line, col;
  bool operator==(const Token&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Token& t) {
  return os << "{" << t.sym << ", \"" << t.text << "\", " << t.line << ", " << t.col << "}";
}

// The tokens the grammar sees (skipped lines left out) up to the first end of text, with the
// positions of the lookahead.
std::vector<Token> Scan(const std::string& source) {
  TDdfModel model;
  TDLGDef g(model);
  g.Scanner->SourceStream.Assign(source);
  g.Scanner->Reset();
  std::vector<Token> tokens;
  for (int guard = 0; guard < 1000; ++guard) {
    g.NextToken();
    const ddf::TSymbolPosition& p = g.Scanner->NextSymbol;
    tokens.push_back({g.CurrentInputSymbol, g.Scanner->SymbolText(p), p.Line, p.Col});
    if (g.CurrentInputSymbol == tkEOF) break;
  }
  return tokens;
}

// The raw token numbers of the scanner, the skipped lines included.
std::vector<int32_t> Symbols(const std::string& source) {
  TDLGDefScanner scanner;
  scanner.SourceStream.Assign(source);
  scanner.Reset();
  std::vector<int32_t> syms;
  for (int guard = 0; guard < 1000; ++guard) {
    int32_t sym = -1;
    scanner.ScanToken(sym);
    syms.push_back(sym);
    if (sym == tkEOF) break;
  }
  return syms;
}

TEST(OldDLGDefScanner, TokenNumbers) {
  struct Case {
    std::string source;
    std::vector<int32_t> syms;
  };
  const Case cases[] = {
      {"player Player PLAYER", {35, 35, 35, 0}},
      {"Node1 _x1 \xD6nder", {1, 1, 1, 0}},
      {"\xE9t", {56, 1, 0}},
      {"+12 a+1", {23, 2, 1, 23, 2, 0}},         // "+" never begins a number
      {"-12 - 1 -x", {2, 56, 2, 56, 1, 0}},      // "-" begins a number only before a digit
      {"1.5 1.5F 1.5f -1.5 .5", {3, 3, 3, 3, 3, 0}},
      {"1. x", {56, 1, 0}},
      {"$ $AB1", {5, 5, 0}},
      {"=> == = != !x", {45, 27, 7, 28, 56, 1, 0}},
      {"< <= > >=", {29, 32, 30, 31, 0}},
      {"; : + ( , ) [ ]", {16, 22, 23, 24, 25, 26, 36, 38, 0}},
      {"{ } * / \\ '", {56, 56, 56, 56, 56, 56, 0}},
      {"\"a\\nb\" x", {4, 1, 0}},                // a backslash is an ordinary character
      {"\"a\\\"b\" x", {4, 1, 0}},               // the next quote always ends the string; the
                                                 // last quote opens one left open
      {"\"a\nb\" x", {4, 1, 0}},                 // a lone LF stays inside
      {"\"a\rb\" x", {56, 1, 0}},                // a CR breaks the string
      {"\"a#b\" x", {4, 1, 0}},
      {"a # rest ; of line\rb", {1, 57, 1, 0}},
      {"a #\nb\nc", {1, 57, 1, 1, 0}},           // a bare LF ends a "#" line as a CR does
      {"a #\nb\rc", {1, 57, 1, 1, 0}},
      {"a // c\nb", {1, 1, 0}},
      {"a /* c */ b", {1, 1, 0}},
      {"a // c", {1, 0}},
      {"\"open", {0}},
      {"a\x1a b", {1, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(Symbols(c.source), c.syms) << c.source;
}

TEST(OldDLGDefScanner, KeywordsAreTheThirtyFourKeywordRows) {
  TDLGDefScanner scanner;
  EXPECT_EQ(scanner.Keywords.size(), 34u);
  EXPECT_EQ(scanner.Keywords.at("USE_ACTION"), tkUseAction);
  EXPECT_EQ(scanner.Keywords.count("VARIABLE"), 0u);   // the current dialect's only
  EXPECT_EQ(scanner.Keywords.count("ADDMSG"), 0u);
}

TEST(OldDLGDefScanner, SkippedLinesLeavePositionsAsIfTheyWereNotThere) {
  const std::vector<Token> expected = {
      {tkIdentifier, "a", 1, 2},
      {tkIdentifier, "b", 3, 2},
      {tkEOF, std::string(1, '\0'), 3, 3},
  };
  EXPECT_EQ(Scan("a\r\n# x y z\r\nb"), expected);
}

TEST(OldDLGDefScanner, TokenTextsKeepTheirCase) {
  const std::vector<Token> tokens = Scan("Dialogue dude_Name");
  EXPECT_EQ(tokens[0], (Token{tkDialogue, "Dialogue", 1, 2}));
  EXPECT_EQ(tokens[1], (Token{tkIdentifier, "dude_Name", 1, 11}));
}

// The export writes quotes, backslashes and line breaks in its strings as escapes; this dialect
// reads them back as the current one does.
TEST(OldDLGDefScanner, UnquoteResolvesTheExportsEscapes) {
  struct Case {
    std::string text, value;
  };
  const Case cases[] = {
      {"\"a\\nb\"", "a\r\nb"},
      {"\"a\\\\b\"", "a\\b"},
      {"\"say \\\"hi\\\"\"", "say \"hi\""},
      {"\"a\\tb\"", "a\\tb"},
      {"\"ends in \\\\\"\"", "ends in \\"},
      {"\"\"", ""},
      {"abc", "abc"},
      {"\"open", "open"},
      {"\"a\nb\"", "a\nb"},
  };
  for (const Case& c : cases) EXPECT_EQ(UnquoteDdfString(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace osprey
