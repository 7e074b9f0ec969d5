#include "zor/ZORScanner.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace zor {
namespace {

struct Token {
  int32_t sym;
  std::string text;
  int32_t line;
  int32_t col;
  bool operator==(const Token&) const = default;
};

void PrintTo(const Token& t, std::ostream* os) {
  *os << "{" << t.sym << ", \"" << t.text << "\", " << t.line << ", " << t.col << "}";
}

// Every token up to and including the end of text, pragmas too, as the scanner hands them out.
std::vector<Token> Scan(const std::string& source) {
  TZORScanner scanner;
  scanner.SourceStream.Assign(source);
  scanner.Reset();
  std::vector<Token> tokens;
  for (int guard = 0; guard < 1000; ++guard) {
    int32_t sym = -1;
    scanner.ScanToken(sym);
    const TSymbolPosition& at = scanner.NextSymbol;
    tokens.push_back({sym, scanner.SymbolText(at), at.Line, at.Col});
    if (sym == zkEOF) break;
  }
  return tokens;
}

std::vector<int32_t> Symbols(const std::string& source) {
  std::vector<int32_t> syms;
  for (const Token& t : Scan(source)) syms.push_back(t.sym);
  return syms;
}

// The end-of-text token is the 0 byte, one character long.
const std::string kEnd(1, '\0');

// Columns count from 2 on line 1 and after CR LF, from 1 after a lone CR or LF.
TEST(ZorScanner, TokensTextsAndPositions) {
  struct Case {
    const char* name;
    std::string source;
    std::vector<Token> tokens;
  };
  const Case cases[] = {
      {"keywords in any case, names keep theirs",
       "NODE node Node LINK LINKTO Marta",
       {{zkNode, "NODE", 1, 2}, {zkNode, "node", 1, 7}, {zkNode, "Node", 1, 12},
        {zkLink, "LINK", 1, 17}, {zkLinkTo, "LINKTO", 1, 22}, {zkIdentifier, "Marta", 1, 29},
        {zkEOF, kEnd, 1, 34}}},
      {"signed numbers and floats",
       "-5 +5 -2.5 .5 1.5F 7",
       {{zkInteger, "-5", 1, 2}, {zkInteger, "+5", 1, 5}, {zkFloat, "-2.5", 1, 8},
        {zkFloat, ".5", 1, 13}, {zkFloat, "1.5F", 1, 16}, {zkInteger, "7", 1, 21},
        {zkEOF, kEnd, 1, 22}}},
      {"a sign without digits and a point without digits form no token",
       "- + 5.x",
       {{zkNoToken, "-", 1, 2}, {zkNoToken, "+", 1, 4}, {zkNoToken, "5.", 1, 6},
        {zkIdentifier, "x", 1, 8}, {zkEOF, kEnd, 1, 9}}},
      {"operators and punctuation",
       "== != < > >= <= = => { , } ;",
       {{zkEqual, "==", 1, 2}, {zkNotEqual, "!=", 1, 5}, {zkLess, "<", 1, 8},
        {zkGreater, ">", 1, 10}, {zkGreaterEqual, ">=", 1, 12}, {zkLessEqual, "<=", 1, 15},
        {zkAssign, "=", 1, 18}, {zkArrow, "=>", 1, 20}, {zkLBrace, "{", 1, 23},
        {zkComma, ",", 1, 25}, {zkRBrace, "}", 1, 27}, {zkSemicolon, ";", 1, 29},
        {zkEOF, kEnd, 1, 30}}},
      {"characters without a token of their own",
       ":()[]+!?",
       {{zkNoToken, ":", 1, 2}, {zkNoToken, "(", 1, 3}, {zkNoToken, ")", 1, 4},
        {zkNoToken, "[", 1, 5}, {zkNoToken, "]", 1, 6}, {zkNoToken, "+", 1, 7},
        {zkNoToken, "!", 1, 8}, {zkNoToken, "?", 1, 9}, {zkEOF, kEnd, 1, 10}}},
      {"a '#' line is one pragma; its CR still counts",
       "# note\r\nNODE",
       {{zkPragma, "# note", 1, 2}, {zkNode, "NODE", 2, 2}, {zkEOF, kEnd, 2, 6}}},
      {"a '#' inside a string is a plain character",
       "\"a # b\" #x\r",
       {{zkString, "\"a # b\"", 1, 2}, {zkPragma, "#x", 1, 10}, {zkEOF, kEnd, 2, 1}}},
      {"a bare LF ends a '#' line and a line comment, each on its own line",
       "# note\nNODE // c\nLINK",
       {{zkPragma, "# note", 1, 2}, {zkNode, "NODE", 2, 1}, {zkLink, "LINK", 3, 1},
        {zkEOF, kEnd, 3, 5}}},
      {"a '#' line without a line end runs into the end of text",
       "NODE #rest", {{zkNode, "NODE", 1, 2}, {zkEOF, std::string("#rest\0\0", 7), 1, 7}}},
      {"strings with escapes; a CR ends an open string",
       "\"a\\\"b\" \"c\\\"\r\n\"d\r\n",
       {{zkString, "\"a\\\"b\"", 1, 2}, {zkString, "\"c\\\"", 1, 9}, {zkNoToken, "\"d", 2, 2},
        {zkEOF, kEnd, 3, 2}}},
      {"dollar literal and comments",
       "$1F // rest\r\n/* x\r\n */ Var",
       {{zkHexLiteral, "$1F", 1, 2}, {zkVar, "Var", 3, 6}, {zkEOF, kEnd, 3, 9}}},
      {"a Ctrl-Z ends the text", "NODE\x1a NODE", {{zkNode, "NODE", 1, 2}, {zkEOF, kEnd, 1, 6}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Scan(c.source), c.tokens);
  }
}

TEST(ZorScanner, KeywordTableHoldsExactlyTheKeywordTokens) {
  TZORScanner scanner;
  EXPECT_EQ(scanner.Keywords.size(), 65u);
  for (int32_t t = zkEqual; t < zkNoToken; ++t) {
    const std::string name = ZorTokenNames[t];
    const std::string text = name.substr(1, name.size() - 2);
    const bool keyword = (t >= 12 && t <= 16) || (t >= 18 && t <= 30) || (t >= 34 && t <= 45) ||
                         (t >= 47 && t <= 57) || (t >= 59 && t <= 82);
    SCOPED_TRACE(text);
    EXPECT_EQ(scanner.Keywords.count(text), keyword ? 1u : 0u);
    if (keyword) {
      EXPECT_EQ(scanner.Keywords.at(text), t);
      std::string lower = text;
      for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      EXPECT_EQ(Symbols(lower), (std::vector<int32_t>{t, zkEOF}));
    }
  }
}

TEST(ZorScanner, LatinLettersAndStartStates) {
  EXPECT_EQ(Symbols("\xc4\xc5\xd6\xe4\xe5\xf6x1"), (std::vector<int32_t>{zkIdentifier, zkEOF}));
  TZORScanner scanner;
  // Folded lower-case letters never reach the automaton as such, so they start no token.
  EXPECT_EQ(scanner.StartState['a'], 29);
  EXPECT_EQ(scanner.StartState['A'], 1);
  EXPECT_EQ(scanner.StartState['#'], 10);
  EXPECT_EQ(scanner.StartState['7'], 11);
  EXPECT_EQ(scanner.StartState[0], 28);
  EXPECT_EQ(scanner.StartState[0xd7], 29);
}

TEST(ZorScanner, LineNotificationsCarryTheirKind) {
  TZORScanner scanner;
  std::vector<int32_t> lines;
  scanner.OnStatusUpdate = [&](TCocoRGrammar*, TCocoStatusType type, const std::string& status,
                               int32_t line) {
    EXPECT_EQ(type, cstLineNum);
    EXPECT_EQ(status, "");
    lines.push_back(line);
  };
  scanner.SourceStream.Assign("a\r\nb\nc\rd");
  scanner.Reset();
  int32_t sym = -1;
  do scanner.ScanToken(sym);
  while (sym != zkEOF);
  EXPECT_EQ(lines, (std::vector<int32_t>{2, 3, 4}));
}

TEST(ZorScanner, LineCommentRecordsTheLinesItSpans) {
  TZORScanner scanner;
  scanner.SourceStream.Assign("a // note\r\nb");
  scanner.Reset();
  int32_t sym = -1;
  scanner.ScanToken(sym);
  EXPECT_EQ(scanner.CommentLines, 0);
  scanner.ScanToken(sym);
  EXPECT_EQ(sym, zkIdentifier);
  EXPECT_EQ(scanner.CommentLines, 1);
}

TEST(ZorScanner, UnquoteZorString) {
  struct Case {
    std::string token, value;
  };
  const Case cases[] = {
      {"\"a\\tb\"", "a\tb"},
      {"\"a\\\\b\"", "a\\\\b"},
      {"\"a\\\\nb\"", "a\\\r\nb"},
      {"\"say \\\"hi\\\"\"", "say \"hi\""},
      {"\"line\\nnext\"", "line\r\nnext"},
      {"\"keep \\x\"", "keep \\x"},
      {"\"\"", ""},
      {"\"open", "open"},
      {"no quote", "no quote"},
      {"\"stop\" here", "stop"},
      {"\"end\\", "end\\"},
      {"\"a\\\"", "a\""},
      {"\"a\\\"b\\tc\\\"d\" e\"", "a\"b\tc\"d"},
  };
  for (const Case& c : cases) EXPECT_EQ(UnquoteZorString(c.token), c.value) << c.token;
}

}  // namespace
}  // namespace zor

namespace zor {
namespace {

// The scanner with a character reader of its own, which the runtime does not know: every
// character goes through it one at a time and no run of characters is stepped over at once.
class TOneByOneScanner : public TZORScanner {
 public:
  TOneByOneScanner() { CharReader = static_cast<TCharReader>(&TOneByOneScanner::ReadOneUpper); }
  uint8_t ReadOneUpper(int32_t position) const { return ReadCharUpper(position); }
};

// Tokens, positions and the scanner's state after each token.
std::vector<std::string> States(TZORScanner& scanner, const std::string& source) {
  scanner.SourceStream.Assign(source);
  scanner.Reset();
  std::vector<std::string> states;
  for (int guard = 0; guard < 10000; ++guard) {
    int32_t sym = -1;
    scanner.ScanToken(sym);
    const TSymbolPosition& p = scanner.NextSymbol;
    states.push_back(std::to_string(sym) + " " + scanner.SymbolText(p) + " " +
                     std::to_string(p.Line) + ":" + std::to_string(p.Col) + "+" +
                     std::to_string(p.Len) + " " + std::to_string(scanner.CurrentLine) + "/" +
                     std::to_string(scanner.BufferPos) + "/" + std::to_string(scanner.LineStart));
    // Every field of the state, as a bookmark holds it.
    std::string bookmark;
    scanner.GetBookmark(bookmark);
    states.back() += " [" + bookmark + "]";
    if (sym == zkEOF) break;
  }
  return states;
}

TEST(ZORScanner, RunsOfCharactersScanAsOneByOne) {
  const std::string texts[] = {
      "NODE \"Start\" NOTES \"a \\\"quoted\\\" note\" node_1 X9 OPTIONS { INT = 12 -34 +5 1.25F }",
      "\"line\nbreak\" \"cr\rends\" # pragma line\r\nNPCTEXT \"x\" // comment\r\n/* block */ y",
      std::string("\"zero\0inside\" word\0after", 25),
      "\"ctrl-z\x1Ainside\" ident\x1Atail",
      "  \t\x01 a \r\n\t\n\r  b\x1f c   \r\r\n\n   ",
      std::string("x \x1a  y", 7),
      "\"unterminated string",
      "",
      // keywords in any case, next to words that are none: their prefixes, longer words, other
      // letters of the same length, Latin-1 letters, digits
      "node Node NODEs NOD nodf NOTES notes_ LINK_NEXT link_nexT LINKTO LINKFLAGS linkto1 "
      "DIFFICULTY_MODIFIER difficulty_modifieR DIFFICULTY_MODIFIERS \xC4NODE NODE\xE4 OR or ORR AND anD "
      "NONE none1 CHECK_STAT strength GVAR_X INT int8 DETAILED_DESC Detailed_Desc ENUM enum_",
      std::string(70, 'A') + " " + std::string(64, 'N') + " NODE",
      "a\tNODE\r\n\r\n  \n\rOPTIONS\x01{\x20\x20}\x1a",
      "   ",
      "\r\n\r\n",
      // tokens that end at a line end of either kind, at a 0 byte, at Ctrl-Z, at the end
      "word\r\n\"text\"\r\nnext\n\"more\"\nlast\r\"cr\"\rx",
      std::string("id\0\"s\"\0", 8),
      "\"s\"\x1a id\x1a",
      "\"at the end\"",
      "ident",
      "\"\"\"\"a\"\"b",
      "\"\xE4\xC4\xF6 high bytes \xFF\"\xE4x",
      // escapes: quotes after one backslash or more, a backslash last, an escaped quote before a
      // line end, strings longer than a block of sixteen bytes
      "\"a\\\"b\" \"c\\\\\"d\" \"e\\\\\\\"\" \"f\\\" \"\\\"\"\"\" \"x\\\"\r\ny\" \"q\\\"\ny\"",
      "\"" + std::string(40, 'x') + "\\\"" + std::string(17, 'y') + "\" \"" + std::string(33, 'z') + "\nw\"",
      "\"" + std::string(31, 's') + "\"" + std::string(15, 't') + "\"\"",
  };
  for (const std::string& text : texts) {
    TZORScanner fast;
    TOneByOneScanner slow;
    EXPECT_EQ(States(fast, text), States(slow, text)) << text;
  }
}

// Texts made at random of the bytes that steer the scanner: every state of each fast path meets
// every way a token ends.
TEST(ZORScanner, RandomTextsScanAsOneByOne) {
  static const char kBytes[] = "aZz_9\"\"\"\\\\\r\n \t/*#=<>!{},;+-.$F\xC4\xE4\xFF\x1a";
  const std::string alphabet(kBytes, sizeof kBytes - 1);
  const std::string words[] = {"NODE", "node", "LINK_NEXT", "\"", "\\\"", "\r\n", std::string(1, '\0')};
  std::mt19937 random(40);
  for (int n = 0; n < 3000; ++n) {
    std::string text;
    const size_t length = random() % 48;
    while (text.size() < length) {
      if (random() % 4 == 0)
        text += words[random() % std::size(words)];
      else
        text += alphabet[random() % alphabet.size()];
    }
    TZORScanner fast;
    TOneByOneScanner slow;
    ASSERT_EQ(States(fast, text), States(slow, text)) << testing::PrintToString(text);
  }
}

}  // namespace
}  // namespace zor
