#include "ddf/DLGDefScanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ddf {
namespace {

struct Token {
  int32_t sym;
  std::string text;
  int32_t line, col, len;
  bool operator==(const Token&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Token& t) {
  return os << "{" << t.sym << ", \"" << t.text << "\", " << t.line << ", " << t.col << ", "
            << t.len << "}";
}

// Scans source and calls each(sym) after every token up to and including the first end of text
// (at most guard tokens, so that a scanner that never ends cannot hang the test).
template <class Each>
void ScanEach(TDLGDefScanner& scanner, const std::string& source, int guard, Each each) {
  scanner.SourceStream.Assign(source);
  scanner.Reset();
  for (int i = 0; i < guard; ++i) {
    int32_t sym = -1;
    scanner.ScanToken(sym);
    each(sym);
    if (sym == tkEOF) break;
  }
}

// Every token up to and including the first end of text, as the lookahead position gives it.
std::vector<Token> Scan(const std::string& source) {
  TDLGDefScanner scanner;
  std::vector<Token> tokens;
  ScanEach(scanner, source, 1000, [&](int32_t sym) {
    const TSymbolPosition& p = scanner.NextSymbol;
    tokens.push_back({sym, scanner.SymbolText(p), p.Line, p.Col, p.Len});
  });
  return tokens;
}

std::vector<int32_t> Symbols(const std::string& source) {
  std::vector<int32_t> syms;
  for (const Token& t : Scan(source)) syms.push_back(t.sym);
  return syms;
}

TEST(DLGDefScanner, TokenNumbers) {
  struct Case {
    std::string source;
    std::vector<int32_t> syms;
  };
  const Case cases[] = {
      {"BEGIN begin bEgIn", {15, 15, 15, 0}},
      {"Node1 _x1", {1, 1, 0}},
      {"\xD6nder \xC4\xC5\xE4\xE5\xF6", {1, 1, 0}},
      {"\xE9t", {77, 1, 0}},
      {"a+1", {1, 2, 0}},
      {"a + 1", {1, 42, 2, 0}},
      {"a-1", {1, 2, 0}},
      {"a - 1", {1, 38, 2, 0}},
      {"+1.5", {2, 3, 0}},
      {"-1.5 -12 .5 1.5F 1.5f 1", {3, 2, 3, 3, 3, 2, 0}},
      {"1.f", {77, 1, 0}},
      {"12.x", {77, 1, 0}},
      {". x", {77, 1, 0}},
      {"$ $AB12x", {5, 5, 0}},
      {"=> == = > =", {26, 47, 7, 50, 7, 0}},
      {"!= !x", {48, 77, 1, 0}},
      {"< <= > >=", {49, 52, 50, 51, 0}},
      {"; { } , : ( ) [ ]", {16, 22, 28, 33, 35, 45, 46, 56, 58, 0}},
      {"# % & ' * ? @ \\ ^ ` | ~ \x7f", {77, 77, 77, 77, 77, 77, 77, 77, 77, 77, 77, 77, 77, 0}},
      {"\"a\nb\" c", {4, 1, 0}},
      {"\"ab\rc\"", {77, 1, 0}},      // a CR ends the string as invalid; the quote opens another
      {"\"a\\\\\";\nx\" y", {4, 1, 0}},  // the backslash run escapes the quote
      {"\"a\\\\\";\r\n", {77, 0}},
      {"\"a\\\"\r\nb", {4, 1, 0}},     // backslash and quote before a CR end the string
      {"\"open", {0}},
      {"a\x1a b", {1, 0}},
      {"a\0b", {1, 0}},
      {"\"a\x1a\" b", {4, 1, 0}},      // inside a string Ctrl-Z is a string character
      {"// c\r\nx", {1, 0}},
      {"// c\ny\nz\rw", {1, 1, 1, 0}},  // a bare LF ends a line comment as a CR does
      {"// c\r\n\nx // d\n\ny", {1, 1, 0}},
      {"// c", {0}},
      {"/* a */x", {1, 0}},
      {"/* /* a */ x */", {1, 77, 77, 0}},  // not nested
      {"/***/x /*a**/y /* * / */z", {1, 1, 1, 0}},
      {"/* open", {0}},
      {"/ x", {77, 1, 0}},
      {"a/", {1, 77, 0}},
      {"", {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(Symbols(c.source), c.syms);
  }
}

TEST(DLGDefScanner, TextsAndPositions) {
  struct Case {
    std::string source;
    std::vector<Token> tokens;
  };
  const Case cases[] = {
      {"", {{0, std::string(1, '\0'), 1, 2, 1}}},
      {"Node1 bEgIn", {{1, "Node1", 1, 2, 5}, {15, "bEgIn", 1, 8, 5}, {0, std::string(1, '\0'), 1, 13, 1}}},
      {"ab\r\ncd\nef\rgh",
       {{1, "ab", 1, 2, 2}, {1, "cd", 2, 2, 2}, {1, "ef", 3, 1, 2}, {1, "gh", 4, 1, 2},
        {0, std::string(1, '\0'), 4, 3, 1}}},
      {"1.5f +12 -3 $a1", {{3, "1.5f", 1, 2, 4}, {2, "+12", 1, 7, 3}, {2, "-3", 1, 11, 2},
                           {5, "$a1", 1, 14, 3}, {0, std::string(1, '\0'), 1, 17, 1}}},
      {"1.f", {{77, "1.", 1, 2, 2}, {1, "f", 1, 4, 1}, {0, std::string(1, '\0'), 1, 5, 1}}},
      {"/ x", {{77, "/", 1, 2, 1}, {1, "x", 1, 4, 1}, {0, std::string(1, '\0'), 1, 5, 1}}},
      {"/\nx", {{77, "/", 1, 2, 1}, {1, "x", 2, 1, 1}, {0, std::string(1, '\0'), 2, 2, 1}}},
      {"\"a\nb\" c", {{4, "\"a\nb\"", 1, 2, 5}, {1, "c", 2, 4, 1}, {0, std::string(1, '\0'), 2, 5, 1}}},
      {"// x\ny\r\nz", {{1, "y", 2, 1, 1}, {1, "z", 3, 2, 1}, {0, std::string(1, '\0'), 3, 3, 1}}},
      {"/* a\r\nb */ x", {{1, "x", 2, 7, 1}, {0, std::string(1, '\0'), 2, 8, 1}}},
      {"\"a\\\"\r\nb", {{4, "\"a\\\"", 1, 2, 4}, {1, "b", 2, 2, 1}, {0, std::string(1, '\0'), 2, 3, 1}}},
      // An open string runs over the 0 byte; the end of text then stays on the buffer's end.
      {"\"ab", {{0, std::string("\"ab\0\0", 5), 1, 2, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(Scan(c.source), c.tokens);
  }
}

TEST(DLGDefScanner, EveryTokenNameScansToItsNumber) {
  int keywords = 0;
  for (int32_t t = tkMsgOutputName; t <= tkDefaultNode; ++t) {
    const std::string name = DdfTokenNames[t];
    ASSERT_EQ(name.front(), '"');
    ASSERT_EQ(name.back(), '"');
    const std::string text = name.substr(1, name.size() - 2);
    SCOPED_TRACE(text);
    EXPECT_EQ(Symbols(text), (std::vector<int32_t>{t, 0}));
    const bool keyword = (text[0] >= 'A' && text[0] <= 'Z');
    if (keyword) {
      ++keywords;
      std::string lower = text;
      for (char& ch : lower)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
      EXPECT_EQ(Symbols(lower), (std::vector<int32_t>{t, 0}));
      EXPECT_EQ(Symbols(text + "X"), (std::vector<int32_t>{tkIdentifier, 0}));
    }
  }
  EXPECT_EQ(keywords, 52);
  TDLGDefScanner scanner;
  EXPECT_EQ(scanner.Keywords.size(), 52u);
}

TEST(DLGDefScanner, NamesForErrorTexts) {
  EXPECT_STREQ(DdfTokenNames[tkEOF], "EOF");
  EXPECT_STREQ(DdfTokenNames[tkIdentifier], "identifier");
  EXPECT_STREQ(DdfTokenNames[tkInteger], "integer value");
  EXPECT_STREQ(DdfTokenNames[tkFloat], "_float");
  EXPECT_STREQ(DdfTokenNames[tkString], "string constant");
  EXPECT_STREQ(DdfTokenNames[tkHexLiteral], "HexLiteral");
  EXPECT_STREQ(DdfTokenNames[tkSemicolon], "\";\"");
  EXPECT_STREQ(DdfTokenNames[tkComma], "\",\"");
  EXPECT_STREQ(DdfTokenNames[tkDefaultNode], "\"DEFAULTNODE\"");
  EXPECT_EQ(std::string(DdfTokenNames[tkNoToken]) + " expected", "not expected");
}

TEST(DLGDefScanner, StartStates) {
  TDLGDefScanner scanner;
  const auto& s = scanner.StartStateTable();
  EXPECT_EQ(s['A'], 1);
  EXPECT_EQ(s['_'], 1);
  for (int c : {196, 197, 214, 228, 229, 246}) EXPECT_EQ(s[c], 1) << c;
  EXPECT_EQ(s['a'], 33);
  EXPECT_EQ(s[233], 33);
  EXPECT_EQ(s['5'], 10);
  EXPECT_EQ(s[0], 32);
  EXPECT_EQ(s[' '], 33);
  EXPECT_EQ(s['"'], 7);
  EXPECT_EQ(s['$'], 9);
  EXPECT_EQ(s['!'], 24);
  EXPECT_EQ(s[']'], 31);
}

TEST(DLGDefScanner, EndOfTextRepeatsWithoutCountingLines) {
  TDLGDefScanner scanner;
  scanner.SourceStream.Assign("a\x1a\r\nb");
  scanner.Reset();
  int32_t sym = -1;
  scanner.ScanToken(sym);
  EXPECT_EQ(sym, tkIdentifier);
  for (int i = 0; i < 3; ++i) {
    scanner.ScanToken(sym);
    EXPECT_EQ(sym, tkEOF);
    EXPECT_EQ(scanner.NextSymbol.Line, 1);
    EXPECT_EQ(scanner.NextSymbol.Pos, 1);
    EXPECT_EQ(scanner.CurrentLine, 1);
  }
}

TEST(DLGDefScanner, LineNotificationsNameTheOwner) {
  TDLGDefScanner scanner;
  int ownerTag = 0;
  auto* owner = reinterpret_cast<TCocoRGrammar*>(&ownerTag);  // only compared, never used
  scanner.Owner = owner;
  std::vector<std::pair<std::string, int32_t>> seen;
  scanner.OnStatusUpdate = [&](TCocoRGrammar* sender, const std::string& status, int32_t line) {
    EXPECT_EQ(sender, owner);
    seen.emplace_back(status, line);
  };
  scanner.SourceStream.Assign("a\r\nb\nc\rd // e\r\n/ f");
  scanner.Reset();
  int32_t sym = -1;
  do scanner.ScanToken(sym);
  while (sym != tkEOF);
  const std::vector<std::pair<std::string, int32_t>> expected = {
      {"2", 2}, {"3", 3}, {"4", 4}, {"5", 5}};
  EXPECT_EQ(seen, expected);
}

TEST(UnquoteDdfString, Escapes) {
  struct Case {
    std::string text, value;
  };
  const Case cases[] = {
      {"\"a\\\"b\"", "a\"b"},
      {"\"x\\ny\"", "x\r\ny"},
      {"\"a\\\\b\"", "a\\b"},
      {"\"a\\tb\"", "a\\tb"},     // no other escape
      {"\"a\\Nb\"", "a\\Nb"},
      {"\"a\\\\\";\nx\"", "a\\"},  // the value ends at the first unescaped quote
      {"\"a\\\"", "a\""},          // backslash and quote before a CR: stops at the end
      {"\"ab\"cd", "ab"},
      {"\"open", "open"},
      {"\"\"", ""},
      {"\"a\\", "a\\"},
      {"x\"ab\"", "ab"},
      {"\"a\\\"b\\\\c\\\"d\" e\"", "a\"b\\c\"d"},  // escaped quotes before the closing one
      {"name", "name"},            // a token that is no string
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(UnquoteDdfString(c.text), c.value);
    // Past sixteen bytes, where quotes and backslashes are looked for a block at a time.
    const size_t quote = c.text.find('"');
    if (quote != std::string::npos) {
      const std::string pad(37, 'p');
      EXPECT_EQ(UnquoteDdfString(c.text.substr(0, quote + 1) + pad + c.text.substr(quote + 1)), pad + c.value);
    }
    // A scratch that holds the text itself, and one that keeps an earlier value.
    std::string scratch = c.text;
    EXPECT_EQ(UnquoteDdfStringView(scratch, scratch), c.value);
    std::string kept = "an earlier value of some length, longer than the text";
    EXPECT_EQ(UnquoteDdfStringView(c.text, kept), c.value);
  }
}

}  // namespace
}  // namespace ddf

namespace ddf {
namespace {

// The scanner with a character reader of its own: the runtime knows only its two readers by
// name, so every character goes through the reader one at a time and no run of characters is
// stepped over at once.
class TOneByOneScanner : public TDLGDefScanner {
 public:
  TOneByOneScanner() { CharReader = static_cast<TCharReader>(&TOneByOneScanner::ReadOneUpper); }
  uint8_t ReadOneUpper(int32_t position) const { return ReadCharUpper(position); }
};

struct TScanState {
  int32_t sym, line, col, len, pos, currentLine, bufferPos, lineStart;
  uint8_t currentChar, lastChar;
  std::string text;
  bool operator==(const TScanState&) const = default;
};

std::ostream& operator<<(std::ostream& os, const TScanState& s) {
  return os << "{" << s.sym << " \"" << s.text << "\" " << s.line << ":" << s.col << "+" << s.len
            << " @" << s.pos << " cur " << s.currentLine << "/" << s.bufferPos << "/"
            << s.lineStart << " chars " << int(s.currentChar) << "," << int(s.lastChar) << "}";
}

std::vector<TScanState> ScanStates(TDLGDefScanner& scanner, const std::string& source) {
  std::vector<int32_t> lines;
  scanner.OnStatusUpdate = [&lines](TCocoRGrammar*, const std::string&, int32_t line) {
    lines.push_back(line);
  };
  std::vector<TScanState> states;
  ScanEach(scanner, source, 10000, [&](int32_t sym) {
    const TSymbolPosition& p = scanner.NextSymbol;
    states.push_back({sym, p.Line, p.Col, p.Len, p.Pos, scanner.CurrentLine, scanner.BufferPos,
                      scanner.LineStart, scanner.CurrentChar, scanner.LastChar,
                      scanner.SymbolText(p)});
  });
  states.push_back({static_cast<int32_t>(lines.size()), 0, 0, 0, 0, 0, 0, 0, 0, 0, ""});
  return states;
}

// Stepping over runs of token characters gives exactly the tokens, positions and scanner state
// of reading them one by one.
TEST(DLGDefScanner, RunsOfCharactersScanAsOneByOne) {
  const std::string texts[] = {
      "Node1 NODE1 node_2x Begin ENDCASE endcase ADD_NEW_PROC",
      "\"plain text\" \"with \\\" quote\" \"a\\\\\" \"x\\ny\" \"tab\there\"",
      "\"line\nbreak\" \"cr\rends\" \"ends with \\\"\r\nnext",
      "12 +34 -56 7.25 .5F 1.f 123456789012345 $ab12",
      std::string("\"zero\0inside\" word\0after", 25),
      "\"ctrl-z\x1Ainside\" ident\x1Atail",
      "a\xC4\xD6\xE4 b\xE9 \"\xFF\xFE\" // comment\r\nx /* block */ y",
      "  \t\x01 a \r\n\t\n\r  b\x1f c   \r\r\n\n   ",
      std::string("x \x1a  y", 7),
      "\"unterminated string",
      "ident",
      "",
  };
  for (const std::string& text : texts) {
    TDLGDefScanner fast;
    TOneByOneScanner slow;
    EXPECT_EQ(ScanStates(fast, text), ScanStates(slow, text)) << text;
  }
  // Strings are passed sixteen bytes at a time: what ends or breaks the run stands at every
  // place of such a block, and the text ends at every place too.
  for (const char stop : {'"', '\\', '\r', '\n', '\x1a', '\0', 'q'}) {
    for (size_t at = 0; at < 36; ++at) {
      std::string text = "\"" + std::string(40, 'p') + "\" tail";
      text[1 + at] = stop;
      for (const std::string& variant : {text, text.substr(0, 2 + at)}) {
        TDLGDefScanner fast;
        TOneByOneScanner slow;
        EXPECT_EQ(ScanStates(fast, variant), ScanStates(slow, variant)) << variant;
      }
    }
  }
}


// A scanner of a lexis like the older dialect's: '#' lines, no braces, '+' never a number.
class TLineLexisScanner : public TDLGDefScanner {
 public:
  static const TDdfLexis& LineLexis() {
    static const TDdfLexis lexis = [] {
      TDdfLexis l = DdfLexis;
      l.LBrace = l.RBrace = TDdfLexis::kNone;
      l.SkippedLine = tkNoToken + 1;
      l.SignedPlus = false;
      return l;
    }();
    return lexis;
  }
  TLineLexisScanner() : TDLGDefScanner(LineLexis()) {}
};

class TOneByOneLineLexisScanner : public TLineLexisScanner {
 public:
  TOneByOneLineLexisScanner() { CharReader = static_cast<TCharReader>(&TOneByOneLineLexisScanner::ReadOneUpper); }
  uint8_t ReadOneUpper(int32_t position) const { return ReadCharUpper(position); }
};

// Texts put together at random from pieces of every kind of token, of what breaks one (line
// ends, 0 and Ctrl-Z bytes, the end of the text at any place) and of what lies between tokens:
// reading the buffer straight gives the tokens and states of the automaton's steps.
TEST(DLGDefScanner, GeneratedTextsScanAsOneByOne) {
  const std::string pieces[] = {
      "Node1", "player", "BEGIN", "endcase", "x_", "\xC4" "b", "$ab1", "$", "12", "007", "+34", "+", "-",
      "-5", "-5.25", "1.", "1.5", ".5", ".5F", "2.0f", "3.f", "1.2.3", "\"", "\"plain string\"",
      "\"with \\\" quote\"", "\"ends \\\"", "\"a\\\\\"", "\"x\\ny\"", "\\", "\"" + std::string(20, 'q') + "\"",
      "\"" + std::string(37, 'r') + "\\\"" + std::string(17, 's') + "\"", "=", "=>", "==", "!", "!=", "<", "<=",
      ">", ">=", ";", ",", ":", "(", ")", "[", "]", "{", "}", "#", "# line", "//", "// comment", "/",
      "/*", "*/", "/* block */", "*", " ", "  ", "\t", "\r", "\n", "\r\n", "\n\r", std::string(1, '\0'),
      "\x1A", "\x01", "\x1F", "\xFF", "\xE9", "@", "~", "\x7F", "CODE", "case", "cAsE", "CASEX", "CAS",
      "ENDCASE_", "Time_Event", "TIME_EVENTS", "timed_events_block", "TIMED_EVENTS_BLOCKS", "Default_Node",
      "DefaultNodes", "x" + std::string(30, 'y'), "dude_name", "Player", "PLAYE", "PLAYERR", "Rando\xE9" "Floats",
  };
  const size_t count = sizeof pieces / sizeof pieces[0];
  uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const uint32_t n = next() % 24;
    for (uint32_t i = 0; i < n; ++i) {
      text += pieces[next() % count];
      if (next() % 3 == 0) text += ' ';
    }
    if (!text.empty() && next() % 4 == 0) text.resize(next() % text.size());
    // Words far from the end are looked up by whole words of the buffer, the last ones byte by byte.
    if (next() % 2 == 0) text += std::string(next() % 40, ' ');
    {
      TDLGDefScanner fast;
      TOneByOneScanner slow;
      ASSERT_EQ(ScanStates(fast, text), ScanStates(slow, text)) << text;
    }
    {
      TLineLexisScanner fast;
      TOneByOneLineLexisScanner slow;
      ASSERT_EQ(ScanStates(fast, text), ScanStates(slow, text)) << text;
    }
  }
}

}  // namespace
}  // namespace ddf
