#include "zor/CocoBase.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "zor/ZORScanner.h"

namespace zor {
namespace {

// A grammar on the ZOR scanner whose goal production is whatever the test hands it.
class TestGrammar : public TCocoRGrammar {
 public:
  // Called after BeginParse, so CurrentInputSymbol already holds the first token: the AfterGet
  // test sees it before any NextToken.
  std::function<void(TestGrammar&)> Goal;

  TestGrammar() {
    // Owner must be this grammar because NotifyNewLine casts Owner to get the sender. The status
    // test checks that the sender is this grammar.
    Scanner = std::make_unique<TZORScanner>();
    Scanner->Owner = this;
  }
  std::string ErrorMessage(int32_t code, const std::string&) override {
    return std::string(ZorTokenNames[code]) + " expected";
  }
  void NextToken() override { ReadNextToken(ZorMaxToken); }
  void Parse() override {
    BeginParse();
    if (Goal) Goal(*this);
  }
  void Run(const std::string& source) {
    Scanner->SourceStream.Assign(source);
    ClearSourceStream = false;
    Execute();
  }
  // Dereferenced without a check, because the scanner made in the constructor is always a
  // TZORScanner.
  TCocoRScanner& Newer() { return *NewerScanner(); }
};

std::string Chars(std::initializer_list<char> chars) { return std::string(chars); }

TEST(Bookmark, AfterResetOnTwoCharacters) {
  TZORScanner scanner;
  scanner.SourceStream.Assign("ab");
  scanner.Reset();
  std::string text;
  scanner.GetBookmark(text);
  // On "ab" after Reset, CurrentLine is 1 and LineStart is -2, and every other integer is 0. The
  // two characters are 'A' as the reader gives it and a zero LastChar.
  EXPECT_EQ(text, "0 0 0 1 0 -2 0 0 0 0 0 0 0 0 " + Chars({'A', '\0'}));
}

TEST(Bookmark, RoundTripRestoresEveryField) {
  TZORScanner scanner;
  scanner.SourceStream.Assign("NODE // c\r\n\"x\" y");
  scanner.Reset();
  int32_t sym = 0;
  scanner.ScanToken(sym);
  scanner.ScanToken(sym);
  scanner.AuxValue = 7;
  std::string mark;
  scanner.GetBookmark(mark);
  EXPECT_EQ(mark, "11 14 7 2 1 9 1 2 4 0 2 2 3 11 " + Chars({' ', '"'}));

  scanner.ScanToken(sym);
  EXPECT_EQ(sym, zkIdentifier);
  std::string later;
  scanner.GetBookmark(later);
  ASSERT_NE(later, mark);
  // Restoring the earlier mark must give back the same text, so the next scan finds "y" again.
  scanner.GotoBookmark(mark);
  std::string again;
  scanner.GetBookmark(again);
  EXPECT_EQ(again, mark);
  // Scanning on from the bookmark gives the same token once more.
  scanner.ScanToken(sym);
  EXPECT_EQ(sym, zkIdentifier);
  EXPECT_EQ(scanner.SymbolText(scanner.NextSymbol), "y");
}

TEST(Bookmark, UnreadableTextsRaise) {
  const std::string good = "1 2 3 4 5 6 7 8 9 10 11 12 13 14 ";
  // Each of these throws. A leading blank makes the first field empty, only a minus sign is
  // accepted, and the last two cases end before the two characters.
  const std::string cases[] = {
      "",                                  // no field at all
      "1 2 3",                             // fields missing
      "x 2 3 4 5 6 7 8 9 10 11 12 13 14 ab",  // not a number
      "1  3 4 5 6 7 8 9 10 11 12 13 14 ab",   // an empty field
      " 1 2 3 4 5 6 7 8 9 10 11 12 13 14 ab",  // a leading blank
      "1 2 3 4 5 6 7 8 9 10 11 12 13 2147483648 ab",  // beyond 32 bits
      "1 2 3 4 5 6 7 8 9 10 11 12 13 - ab",            // a sign alone
      "1 2 3 4 5 +6 7 8 9 10 11 12 13 14 ab",          // a plus sign
      good,                                // no characters
      good + "a",                          // one character
  };
  for (const std::string& text : cases) {
    TZORScanner scanner;
    EXPECT_THROW(scanner.GotoBookmark(text), ECocoBookmark) << "[" << text << "]";
  }
  TZORScanner scanner;
  // Both extremes are accepted. For "-2147483648", the digit loop checks value before the last
  // digit (214748364 is within range), reaches 2147483648, and the range check only comes after
  // negation.
  EXPECT_NO_THROW(scanner.GotoBookmark("-1 2 3 4 5 6 7 8 9 10 11 12 13 -2147483648 ab"));
  EXPECT_EQ(scanner.TokenStart, -1);
  EXPECT_EQ(scanner.NextSymbol.Pos, -2147483647 - 1);
  EXPECT_EQ(scanner.CurrentChar, 'a');
  EXPECT_EQ(scanner.LastChar, 'b');
}

TEST(Bookmark, FieldsBeforeABadOneStayRestored) {
  TZORScanner scanner;
  // TokenStart, BufferPos and AuxValue keep 5, 6 and 7. CurrentLine, which comes after the bad
  // field, keeps its default of 0.
  EXPECT_THROW(scanner.GotoBookmark("5 6 7 x"), ECocoBookmark);
  EXPECT_EQ(scanner.TokenStart, 5);
  EXPECT_EQ(scanner.BufferPos, 6);
  EXPECT_EQ(scanner.AuxValue, 7);
  EXPECT_EQ(scanner.CurrentLine, 0);
}

TEST(Bookmark, GrammarCarriesTheLookaheadFirst) {
  TestGrammar grammar;
  std::string mark;
  grammar.Goal = [&](TestGrammar& g) {
    g.NextToken();
    g.GetBookmark(mark);
  };
  grammar.Run("NODE LINK OR");
  std::string scannerMark;
  grammar.Newer().GetBookmark(scannerMark);
  // After one NextToken on "NODE LINK OR", the lookahead is LINK. Its number comes first, followed
  // by the scanner's own bookmark.
  EXPECT_EQ(mark, std::to_string(zkLink) + " " + scannerMark);

  grammar.CurrentInputSymbol = 0;
  grammar.Newer().TokenStart = 99;
  grammar.GotoBookmark(mark);
  EXPECT_EQ(grammar.CurrentInputSymbol, zkLink);
  // 5 is where LINK starts, and it overwrites the 99 set just above.
  EXPECT_EQ(grammar.Newer().TokenStart, 5);

  // A bad first field leaves the scanner as it was.
  std::string before;
  grammar.Newer().GetBookmark(before);
  // The prefix "x" spoils the first field, so the throw happens before the scanner is touched.
  EXPECT_THROW(grammar.GotoBookmark("x" + mark), ECocoBookmark);
  std::string after;
  grammar.Newer().GetBookmark(after);
  EXPECT_EQ(after, before);
}

TEST(NewerGrammar, AfterGetMayReplaceTheLookahead) {
  TestGrammar grammar;
  std::vector<int32_t> seen;
  grammar.AfterGet = [&](TCocoRGrammar* sender, int32_t& sym) {
    EXPECT_EQ(sender, &grammar);
    // Both identifiers come back as zkNode, which is what seen records.
    if (sym == zkIdentifier) sym = zkNode;
  };
  int32_t distanceAtFirst = -1;
  grammar.Goal = [&](TestGrammar& g) {
    distanceAtFirst = g.ErrorDistance;
    while (g.CurrentInputSymbol != zkEOF) {
      seen.push_back(g.CurrentInputSymbol);
      g.NextToken();
    }
  };
  grammar.Run("x OR y");
  EXPECT_EQ(seen, (std::vector<int32_t>{zkNode, zkOr, zkNode}));
  EXPECT_EQ(distanceAtFirst, 3);  // 2, and the first token already counted
}

TEST(NewerGrammar, PragmaKeepsTheTokenPositions) {
  struct Seen {
    std::string current, next;
    int32_t distance;
  };
  const auto run = [](const std::string& source) {
    TestGrammar grammar;
    std::vector<Seen> seen;
    grammar.Goal = [&](TestGrammar& g) {
      g.Expect(zkNode);  // A
      g.Expect(zkOr);    // B
      seen.push_back({g.CurrentTokenText(), g.Scanner->SymbolText(g.Scanner->NextSymbol),
                      g.ErrorDistance});
      g.Expect(zkAnd);  // C is LINK: the error lands on it
    };
    grammar.Run(source);
    EXPECT_EQ(grammar.Errors.size(), 1u);
    return std::make_pair(seen.at(0), grammar.Errors.at(0));
  };
  const auto [plainSeen, plainError] = run("NODE OR\r\nLINK");
  const auto [pragmaSeen, pragmaError] = run("NODE OR\r\n# skipped\r\nLINK");
  EXPECT_EQ(plainSeen.current, "OR");
  EXPECT_EQ(plainSeen.next, "LINK");
  EXPECT_EQ(pragmaSeen.current, "OR");
  EXPECT_EQ(pragmaSeen.next, "LINK");
  EXPECT_EQ(pragmaSeen.distance, plainSeen.distance);
  EXPECT_EQ(plainError.Line, 2);
  EXPECT_EQ(pragmaError.Line, 3);
  EXPECT_EQ(pragmaError.Col, plainError.Col);
  EXPECT_EQ(pragmaError.ErrorCode, zkAnd);
}

TEST(NewerGrammar, StatusNotificationsAroundTheParse) {
  TestGrammar grammar;
  std::vector<std::string> events;
  grammar.BeforeParse = [&](ddf::TCocoRGrammar*) { events.push_back("BeforeParse"); };
  grammar.AfterParse = [&](ddf::TCocoRGrammar*) { events.push_back("AfterParse"); };
  // Through SetOnStatusUpdate the scanner gets the handler too, which is why the line notification
  // appears.
  grammar.SetOnStatusUpdate([&](TCocoRGrammar* sender, TCocoStatusType type,
                                const std::string& status, int32_t line) {
    EXPECT_EQ(sender, &grammar);
    EXPECT_EQ(status, "");
    events.push_back("status " + std::to_string(type) + " " + std::to_string(line));
  });
  grammar.Goal = [](TestGrammar& g) {
    while (g.CurrentInputSymbol != zkEOF) g.NextToken();
  };
  grammar.Run("a\r\nb");
  EXPECT_EQ(events, (std::vector<std::string>{"BeforeParse", "status 1 -1", "status 3 2",
                                              "status 2 -1", "AfterParse"}));
}

}  // namespace
}  // namespace zor
