#include "ddf/CocoBase.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "ddf/DLGDefScanner.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/testsupport.h"

namespace ddf {
namespace {

// A grammar whose goal production is whatever the test hands it, on the DDF scanner.
class TestGrammar : public TCocoRGrammar {
 public:
  // The production Parse runs right after BeginParse; when empty, Parse runs BeginParse alone.
  std::function<void(TestGrammar&)> Goal;

  // The grammar owns its scanner through a unique_ptr, and the scanner holds a plain back pointer
  // to it, so the scanner never outlives the grammar it points to.
  TestGrammar() {
    Scanner = std::make_unique<TDLGDefScanner>();
    Scanner->Owner = this;
  }
  // Codes 0 to DdfMaxToken are token numbers and read as the token's name plus " expected"; codes
  // past that go to OnCustomError when set, else to "Error: n" (code 302 lists as "Error: 302").
  std::string ErrorMessage(int32_t code, const std::string& data) override {
    if (code >= 0 && code <= DdfMaxToken) return std::string(DdfTokenNames[code]) + " expected";
    if (OnCustomError) return OnCustomError(this, code, data);
    return "Error: " + std::to_string(code);
  }
  void NextToken() override { ReadNextToken(DdfMaxToken); }
  void Parse() override {
    BeginParse();
    if (Goal) Goal(*this);
  }
  // The listing is returned as the whole byte string, so a test sees exactly what Execute wrote,
  // summary included.
  std::string Run(const std::string& source) {
    Scanner->SourceStream.Assign(source);
    Execute();
    return ListStream.Bytes;
  }
  // CurrentInputSymbol is the token not yet accepted, and NextSymbol is its position, so errors
  // stored with it stand under that token.
  TSymbolPosition& Lookahead() { return Scanner->NextSymbol; }
};

// Reads every token; a token 77 (such as '?') stores error 77 at its place; at the end of the
// text an "END" is expected, so that an error lands on the end-of-text token.
void FlagUnknownsThenExpectEnd(TestGrammar& g) {
  // Checks the lookahead before advancing, so each '?' is flagged exactly once at its own
  // position.
  while (g.CurrentInputSymbol != tkEOF) {
    if (g.CurrentInputSymbol == tkNoToken) g.StoreError(tkNoToken, &g.Lookahead(), "", 0);
    g.NextToken();
  }
  // At end of text this Expect fails, so its error lands on the end-of-text token: in "a\r\nb" the
  // caret stands just after "b".
  g.Expect(tkEnd);
}

// Without the final Expect, a text with no '?' parses with no error at all.
void FlagUnknowns(TestGrammar& g) {
  while (g.CurrentInputSymbol != tkEOF) {
    if (g.CurrentInputSymbol == tkNoToken) g.StoreError(tkNoToken, &g.Lookahead(), "", 0);
    g.NextToken();
  }
}

// A keyword is found by its capitals, from the token's bytes mapped as the reader maps them:
// every length and first letter that no keyword has, and a word that only begins like one, is no
// keyword.
TEST(KeywordTable, WordsAreFoundByTheirMappedBytes) {
  TKeywordTable keywords;
  keywords.emplace("NPC", 70);
  keywords.emplace("NPCNAME", 11);
  keywords.emplace("NOTES", 66);
  // FindMapped must still return 70 for "npc" and the table must hold three entries, which shows
  // the second emplace left the first value.
  keywords.emplace("NPC", 1);  // there already: keeps its first token
  std::array<uint8_t, 256> upper{};
  // Maps only a to z up by 32; every other byte maps to itself, so FindMapped compares case-blind
  // letters but exact punctuation.
  for (int c = 0; c < 256; ++c) upper[static_cast<size_t>(c)] = static_cast<uint8_t>(c >= 'a' && c <= 'z' ? c - 32 : c);
  // "note" and "NOTEZ" miss NOTES, "npcs" and "NPCNAMES" are one letter longer than a keyword, and
  // "" and "N" are shorter than any keyword; all of these must give 0.
  const std::pair<const char*, int32_t> cases[] = {
      {"npc", 70}, {"Npc", 70}, {"NPCName", 11}, {"notes", 66}, {"note", 0},   {"npcs", 0},
      {"NPCNAMES", 0}, {"mpc", 0}, {"", 0},      {"N", 0},       {"NOTEZ", 0}, {"NPD", 0},
  };
  for (const auto& [word, token] : cases) {
    const int32_t* found = keywords.FindMapped(word, upper);
    EXPECT_EQ(found ? *found : 0, token) << word;
  }
  EXPECT_EQ(keywords.size(), 3u);
}

TEST(Listing, ExactText) {
  struct Case {
    const char* name;
    std::string source;
    bool expectEndAtEnd;
    TGenListType when;
    std::string listing;
  };
  // A listed line is the line number padded to five plus two blanks; an error line is "*****  ",
  // then blanks, then the caret. A one-error summary has no closing line end, while a plural
  // summary, including "0 errors", ends with CR LF.
  const Case cases[] = {
      {"empty source, error at end of text", "", true, glOnError,
       "*****   ^ \"END\" expected\r\n\r\n    1 error"},
      {"CR LF caret under the token", "a ?\r\nb", false, glOnError,
       "    1  a ?\r\n*****    ^ not expected\r\n    2  b\r\n\r\n    1 error"},
      {"CR LF first column", "?\r\n", false, glOnError,
       "    1  ?\r\n*****  ^ not expected\r\n\r\n    1 error"},
      {"lone LF: first line one column right, later lines in place", "a ?\nb ?\n", false,
       glOnError,
       "    1  a ?\r\n*****     ^ not expected\r\n    2  b ?\r\n*****    ^ not expected\r\n"
       "\r\n    2 errors\r\n"},
      {"lone CR", "?\r?", false, glOnError,
       "    1  ?\r\n*****   ^ not expected\r\n    2  ?\r\n*****  ^ not expected\r\n\r\n"
       "    2 errors\r\n"},
      {"last line without line end keeps its error", "a\r\nb", true, glOnError,
       "    1  a\r\n    2  b\r\n*****   ^ \"END\" expected\r\n\r\n    1 error"},
      {"error after a final line end goes after the last line", "a\r\n", true, glOnError,
       "    1  a\r\n*****  ^ \"END\" expected\r\n\r\n    1 error"},
      {"several errors on one line", "? ?\r\n", false, glOnError,
       "    1  ? ?\r\n*****  ^ not expected\r\n*****    ^ not expected\r\n\r\n    2 errors\r\n"},
      {"glAlways without errors", "a\r\nb\r\n", false, glAlways,
       "    1  a\r\n    2  b\r\n\r\n    0 errors\r\n"},
      {"glOnError without errors writes nothing", "a\r\n", false, glOnError, ""},
      {"glNever with errors writes nothing", "?", false, glNever, ""},
      {"Ctrl-Z ends the scan; the listing lists on past it", "a\x1a?\r\nb", true, glOnError,
       "    1  a\r\n*****    ^ \"END\" expected\r\n    2  ?\r\n    3  b\r\n\r\n    1 error"},
      {"Ctrl-Z after an empty line ends the listing", "?\r\n\x1a?\r\nb", false, glOnError,
       "    1  ?\r\n*****  ^ not expected\r\n\r\n    1 error"},
  };
  // A fresh grammar per case keeps errors and listing text from leaking between cases.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestGrammar g;
    g.GenListWhen = c.when;
    g.Goal = c.expectEndAtEnd ? FlagUnknownsThenExpectEnd : FlagUnknowns;
    EXPECT_EQ(g.Run(c.source), c.listing);
    // The listing is left at position 0, ready to be read from its start.
    EXPECT_EQ(g.ListStream.Position, 0u);
  }
}

TEST(Listing, SixDigitLineNumbers) {
  TestGrammar g;
  g.Goal = FlagUnknowns;
  const std::string listing = g.Run(std::string(99999, '\n') + "?");
  const std::string tail = "99999  \r\n100000  ?\r\n*****  ^ not expected\r\n\r\n    1 error";
  ASSERT_GE(listing.size(), tail.size());
  EXPECT_EQ(listing.substr(listing.size() - tail.size()), tail);
  // Each lone-LF empty line is still listed with CR LF.
  EXPECT_EQ(listing.substr(0, 9), "    1  \r\n");
}

TEST(Listing, ErrorsOfNoListedLineAreNeitherListedNorCounted) {
  TestGrammar g;
  g.GenListWhen = glAlways;
  g.Goal = [](TestGrammar& t) {
    t.StoreError(200, nullptr, "", 0);  // line 0
    TSymbolPosition far;
    far.Line = 9;
    t.StoreError(201, &far, "", 0);
  };
  // Both errors stay in Errors, but the summary counts only errors printed under a listed line.
  EXPECT_EQ(g.Run("a\r\n"), "    1  a\r\n\r\n    0 errors\r\n");
  EXPECT_EQ(g.Errors.size(), 2u);
}

TEST(Listing, ErrorsStoredOutOfLineOrderStandUnderTheirLinesInStoredOrder) {
  TestGrammar g;
  g.GenListWhen = glAlways;
  g.Goal = [](TestGrammar& t) {
    for (const auto& [code, line] :
         {std::pair{301, 3}, {302, 1}, {303, 3}, {304, 2}, {305, 4}, {306, 1}, {307, 0}}) {
      TSymbolPosition at;
      at.Line = line;
      // Column 2 puts each caret right after the "*****  " prefix, as for a '?' at the start of a
      // CR LF line.
      at.Col = 2;
      t.StoreError(code, &at, "", 0);
    }
  };
  EXPECT_EQ(g.Run("a\r\nb\r\nc\r\n"),
            "    1  a\r\n*****  ^ Error: 302\r\n*****  ^ Error: 306\r\n"
            "    2  b\r\n*****  ^ Error: 304\r\n"
            "    3  c\r\n*****  ^ Error: 301\r\n*****  ^ Error: 303\r\n"
            "*****  ^ Error: 305\r\n\r\n    6 errors\r\n");
}

TEST(Listing, AfterGenListSuppressesTheSummary) {
  TestGrammar g;
  g.Goal = FlagUnknowns;
  // The hook gets printErrorCount true; clearing it drops both the blank line and the summary.
  g.AfterGenList = [](TCocoRGrammar*, bool& printErrorCount) {
    EXPECT_TRUE(printErrorCount);
    printErrorCount = false;
  };
  EXPECT_EQ(g.Run("?\r\n"), "    1  ?\r\n*****  ^ not expected\r\n");
}

TEST(Listing, FollowsWhatTheParseWroteAndUsesCustomTexts) {
  TestGrammar g;
  g.GenListWhen = glAlways;
  g.OnCustomError = [](TCocoRGrammar*, int32_t code, const std::string& data) {
    return "custom " + std::to_string(code) + " " + data;
  };
  g.Goal = [](TestGrammar& t) {
    // Text written during the parse stands first, and the listing follows it.
    t.ListWrite("");
    t.ListWriteLn("written during the parse");
    // Code 300 is past DdfMaxToken, so its text comes from OnCustomError with the data "x".
    t.StoreError(300, &t.Lookahead(), "x", 0);
  };
  EXPECT_EQ(g.Run("abc"),
            "written during the parse\r\n    1  abc\r\n*****   ^ custom 300 x\r\n\r\n    1 error");
}

// A CR LF text of one line with a '?' after `before` x's and `after` x's after it.
std::string LineWithUnknownAt(size_t before, size_t after) {
  // The '?' sits at byte index before + 1, after the x's and one blank.
  return std::string(before, 'x') + " ?" + std::string(after, 'x') + "\r\n";
}

// The caret line stays as it is up to MaxEchoChars blanks; further out it stands under an echo
// of the line around the error, so that many errors on a long line cost little each.
TEST(Listing, CaretFarOutStandsUnderAnEchoOfItsLine) {
  const std::string x499(499, 'x');
  struct Case {
    const char* name;
    size_t before, after;
    std::string errorLines;
  };
  // With a 1000-blank bound, the first case still fits. One position further, a window of the line
  // is echoed with "..." marks. In the middle case that gives 3 + 499 + 1 = 503 blanks, so the
  // caret stands under the '?'. Near the end the window stops at the line end: 898 x's + " ?" +
  // 100 x's, caret at 3 + 898 + 1 = 902.
  const Case cases[] = {
      {"caret at the bound", 999, 5,
       "*****  " + std::string(1000, ' ') + "^ not expected\r\n"},
      {"one further, in the middle of a long line", 1000, 2000,
       "*****  ..." + x499 + " ?" + x499 + "...\r\n*****  " + std::string(503, ' ') + "^ not expected\r\n"},
      {"near the end of the line", 4999, 100,
       "*****  ..." + std::string(898, 'x') + " ?" + std::string(100, 'x') + "\r\n*****  " +
           std::string(902, ' ') + "^ not expected\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestGrammar g;
    g.Goal = FlagUnknowns;
    const std::string line = LineWithUnknownAt(c.before, c.after);
    EXPECT_EQ(g.Run(line), "    1  " + line + c.errorLines + "\r\n    1 error");
  }
}

TEST(EchoSourceLine, WholeShortLinesAndWindowsOfLongOnes) {
  // A '|' every 100 bytes makes any window's starting offset visible in its text.
  std::string line(3000, '.');
  for (size_t i = 0; i < line.size(); i += 100) line[i] = '|';
  struct Case {
    const char* name;
    std::string line;
    int32_t at;
    std::string text;
    int32_t caretAt;
  };
  // A window starts 500 before the caret when it can. For 1500 it starts at 1000, so the caret is
  // at 1500 − 1000 + 3 = 503. At 2999 the window runs from 2000 to the end, giving 1002. A caret
  // past the end clamps to one past the last byte (1003), and a negative one clamps to 0.
  const Case cases[] = {
      {"short", "abc", 1, "abc", 1},
      {"at the bound", line.substr(0, MaxEchoChars), 999, line.substr(0, MaxEchoChars), 999},
      {"long, caret near the start", line, 10, line.substr(0, MaxEchoChars) + "...", 10},
      {"long, caret in the middle", line, 1500, "..." + line.substr(1000, MaxEchoChars) + "...", 503},
      {"long, caret at the end", line, 2999, "..." + line.substr(2000), 1002},
      {"caret past the end", line, 99999, "..." + line.substr(2000), 1003},
      {"caret before the start", line, -5, line.substr(0, MaxEchoChars) + "...", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TLineEcho echo = EchoSourceLine(c.line, c.at);
    EXPECT_EQ(echo.Text, c.text);
    EXPECT_EQ(echo.CaretAt, c.caretAt);
  }
}

TEST(StoreError, LongDataIsCutAtTheEchoBound) {
  // Up to 1000 bytes of data are kept whole; a longer text is cut to 1000 and "..." is appended.
  EXPECT_EQ(EchoData(std::string(1000, 'd')), std::string(1000, 'd'));
  EXPECT_EQ(EchoData(std::string(1001, 'd')), std::string(1000, 'd') + "...");
  TestGrammar g;
  // StoreError applies the same cut to the data it stores.
  g.Goal = [](TestGrammar& t) { t.StoreError(300, &t.Lookahead(), std::string(5000, 'd'), 0); };
  g.Run("a");
  ASSERT_EQ(g.Errors.size(), 1u);
  EXPECT_EQ(g.Errors[0].Data, std::string(1000, 'd') + "...");
}

// Past MaxStoredErrors errors the run stores no more, the parse reads the rest of the text as
// its end, and the stop is reported once: an event, a line of the listing under its line.
TEST(ErrorLimit, TheParseStopsAtTheFirstErrorPastTheLimit) {
  std::string source;
  // 150 lines, each a '?', give 150 unknown tokens, against a limit of 100 stored errors.
  for (int i = 0; i < 150; ++i) source += "?\r\n";
  TestGrammar g;
  int tokens = 0;
  g.Goal = [&tokens](TestGrammar& t) {
    while (t.CurrentInputSymbol != tkEOF) {
      ++tokens;
      if (t.CurrentInputSymbol == tkNoToken) t.StoreError(tkNoToken, &t.Lookahead(), "", 0);
      t.NextToken();
    }
    // Errors while the productions end are not the text's.
    t.Expect(tkEnd);
  };
  int stops = 0;
  int32_t failures = -1;
  g.OnErrorLimit = [&stops](TCocoRGrammar* sender) {
    ++stops;
    // At the moment the limit is hit, exactly MaxStoredErrors are stored; the 101st error is not
    // among them.
    EXPECT_EQ(sender->Errors.size(), MaxStoredErrors);
  };
  g.OnFailure = [&failures](TCocoRGrammar*, int32_t n) { failures = n; };
  std::string listing;
  for (int i = 1; i <= 150; ++i) {
    listing += PadLeft(std::to_string(i), ' ', 5) + "  ?\r\n";
    if (i <= 100) listing += "*****  ^ not expected\r\n";
    if (i == 101) listing += "*****  ^ too many errors (more than 100): compile stopped\r\n";
  }
  listing += "\r\n  100 errors\r\n";
  EXPECT_EQ(g.Run(source), listing);
  // 101 tokens are seen: after the 101st error, the parse reads the rest of the text as its end.
  EXPECT_EQ(tokens, 101);
  EXPECT_EQ(stops, 1);
  // OnFailure receives the stored count, 100, not the 101 errors met.
  EXPECT_EQ(failures, 100);
  EXPECT_TRUE(g.ErrorLimitReached);
  EXPECT_EQ(g.ErrorLimitPosition.Line, 101);
  EXPECT_EQ(g.ErrorLimitPosition.Col, 2);
  EXPECT_EQ(g.Errors.size(), MaxStoredErrors);
  EXPECT_EQ(g.Errors.back().Line, 100);

  // The next run starts without the limit's state.
  g.Goal = FlagUnknowns;
  EXPECT_EQ(g.Run("?\r\n"), "    1  ?\r\n*****  ^ not expected\r\n\r\n    1 error");
  EXPECT_FALSE(g.ErrorLimitReached);
  EXPECT_EQ(stops, 1);
}

TEST(ErrorLimit, ExactlyTheLimitIsReportedAsToday) {
  std::string source;
  // Exactly MaxStoredErrors errors, one per '?', stay at the limit without passing it.
  for (size_t i = 0; i < MaxStoredErrors; ++i) source += "? ";
  TestGrammar g;
  g.Goal = FlagUnknowns;
  int stops = 0;
  g.OnErrorLimit = [&stops](TCocoRGrammar*) { ++stops; };
  const std::string listing = g.Run(source);
  // No stop event, no flag and no stop line: reaching the limit is not passing it.
  EXPECT_EQ(stops, 0);
  EXPECT_FALSE(g.ErrorLimitReached);
  EXPECT_EQ(g.Errors.size(), MaxStoredErrors);
  EXPECT_EQ(listing.find("too many errors"), std::string::npos);
  const std::string summary = "^ not expected\r\n\r\n  100 errors\r\n";
  ASSERT_GE(listing.size(), summary.size());
  EXPECT_EQ(listing.substr(listing.size() - summary.size()), summary);
}

TEST(PadLeft, Widths) {
  EXPECT_EQ(PadLeft("7", ' ', 5), "    7");
  EXPECT_EQ(PadLeft("12345", ' ', 5), "12345");
  // PadLeft only pads; a longer text comes back whole.
  EXPECT_EQ(PadLeft("123456", ' ', 5), "123456");
  EXPECT_EQ(PadLeft("", '0', 3), "000");
}

TEST(GetSourceLine, LineEndsAndAtEnd) {
  TestGrammar g;
  g.Scanner->SourceStream.Assign("ab\r\ncd\ref\n\ngh");
  // Reset appends the 0 byte that ends the text, as the Reset test below shows.
  g.Scanner->Reset();
  int32_t pos = 0;
  std::string line;
  bool atEnd = true;
  const char* expected[] = {"ab", "cd", "ef", "", "gh"};
  // CR LF, lone CR and lone LF each end a line; the empty line between two LFs reads as "". The
  // last line, "gh", needs no line end.
  for (const char* e : expected) {
    g.GetSourceLine(pos, line, atEnd);
    EXPECT_EQ(line, e);
    EXPECT_FALSE(atEnd);
  }
  EXPECT_EQ(g.LineEndAdjust, 0);
  // Only a read at the very end returns "" with atEnd true.
  g.GetSourceLine(pos, line, atEnd);
  EXPECT_EQ(line, "");
  EXPECT_TRUE(atEnd);
}

// Error-distance rule: ops are "E<n>" (Expect n), "S<n>" (SyntaxError n), "N" (NextToken).
TEST(ErrorDistance, WhichErrorsAreStored) {
  struct Stored {
    int32_t code, line, col;
  };
  struct Case {
    const char* source;
    std::vector<std::string> ops;
    std::vector<Stored> stored;
  };
  // An error is stored only when at least two tokens were read since the last error, stored or
  // dropped. After "E15", one "N" gives distance 1, so E16 is dropped; two give 2, so it is
  // stored. In "x\r\n ; y", S86 stands at x, "N" reads ';', E16 accepts it, and E20 is stored at
  // y.
  const Case cases[] = {
      {"x y z w", {"E15"}, {{15, 1, 2}}},
      // The first error always counts; the next one right after is dropped.
      {"x y z w", {"E15", "E16"}, {{15, 1, 2}}},
      // One token between two errors is not enough ...
      {"x y z w", {"E15", "N", "E16"}, {{15, 1, 2}}},
      // ... two are.
      {"x y z w", {"E15", "N", "N", "E16"}, {{15, 1, 2}, {16, 1, 6}}},
      // A dropped error resets the distance too.
      {"x y z w v", {"E15", "N", "E16", "N", "E20", "N", "N", "E22"}, {{15, 1, 2}, {22, 1, 10}}},
      // Successful Expects count as tokens read.
      {"begin ; x", {"E15", "E16", "E20"}, {{20, 1, 10}}},
      {"x\r\n ; y", {"S86", "N", "E16", "E20"}, {{86, 1, 2}, {20, 2, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    TestGrammar g;
    int calls = 0;
    // Runs once per stored error and never for a dropped one.
    g.OnError = [&](TCocoRGrammar* sender, const TCocoError& e) {
      EXPECT_EQ(sender, &g);
      EXPECT_EQ(e.ErrorType, 0);
      EXPECT_EQ(e.Data, "");
      ++calls;
    };
    g.Goal = [&](TestGrammar& t) {
      for (const std::string& op : c.ops) {
        if (op == "N") t.NextToken();
        else if (op[0] == 'E') t.Expect(std::atoi(op.c_str() + 1));
        else t.SyntaxError(std::atoi(op.c_str() + 1));
      }
    };
    g.Run(c.source);
    ASSERT_EQ(g.Errors.size(), c.stored.size());
    EXPECT_EQ(calls, static_cast<int>(c.stored.size()));
    for (size_t i = 0; i < c.stored.size(); ++i) {
      EXPECT_EQ(g.Errors[i].ErrorCode, c.stored[i].code);
      EXPECT_EQ(g.Errors[i].Line, c.stored[i].line);
      EXPECT_EQ(g.Errors[i].Col, c.stored[i].col);
    }
  }
}

TEST(Grammar, ExpectAcceptsAndCurrentTokenTextKeepsCase) {
  TestGrammar g;
  std::vector<std::string> texts;
  g.Goal = [&](TestGrammar& t) {
    t.Expect(tkBegin);
    // CurrentTokenText gives the accepted token as written: "Begin" keeps its case, not the
    // keyword's capitals.
    texts.push_back(t.CurrentTokenText());
    t.Expect(tkIdentifier);
    texts.push_back(t.CurrentTokenText());
    t.Expect(tkString);
    // UnquoteDdfString drops the quotes and turns \n into CR LF.
    texts.push_back(UnquoteDdfString(t.CurrentTokenText()));
  };
  g.Run("Begin Node1 \"Hi\\n\"");
  EXPECT_TRUE(g.Successful());
  EXPECT_EQ(texts, (std::vector<std::string>{"Begin", "Node1", "Hi\r\n"}));
}

TEST(Execute, EventOrderAndResults) {
  struct Case {
    const char* source;
    TGenListType when;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {"a", glOnError,
       {"status parsing source -1", "before", "goal", "after", "success"}},
      {"a", glAlways,
       {"status parsing source -1", "before", "goal", "after", "beforelist", "afterlist",
        "success"}},
      {"\r\n?", glOnError,
       {"status parsing source -1", "before", "line 2 2", "goal", "after", "beforelist",
        "afterlist", "failure 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    TestGrammar g;
    std::vector<std::string> events;
    g.GenListWhen = c.when;
    g.SetOnStatusUpdate([&](TCocoRGrammar* sender, const std::string& status, int32_t line) {
      EXPECT_EQ(sender, &g);
      events.push_back(line == -1 ? "status " + status + " -1"
                                  : "line " + status + " " + std::to_string(line));
    });
    g.BeforeParse = [&](TCocoRGrammar*) { events.push_back("before"); };
    g.AfterParse = [&](TCocoRGrammar*) { events.push_back("after"); };
    g.BeforeGenList = [&](TCocoRGrammar*) { events.push_back("beforelist"); };
    g.AfterGenList = [&](TCocoRGrammar*, bool&) { events.push_back("afterlist"); };
    g.OnSuccess = [&](TCocoRGrammar*) { events.push_back("success"); };
    // Receives the number of errors, so "?" gives "failure 1".
    g.OnFailure = [&](TCocoRGrammar*, int32_t n) {
      events.push_back("failure " + std::to_string(n));
    };
    g.Goal = [&](TestGrammar& t) {
      FlagUnknowns(t);
      events.push_back("goal");
    };
    g.Run(c.source);
    EXPECT_EQ(events, c.events);
  }
}

TEST(Execute, SourceStreamClearedOrKeptWithItsZeroByte) {
  TestGrammar g;
  g.Run("ab");
  // By default the stream is emptied once the run ends.
  EXPECT_EQ(g.Scanner->SourceStream.Bytes(), "");
  g.ClearSourceStream = false;
  g.Run("ab");
  // Kept, the stream still holds the 0 byte that Reset appended.
  EXPECT_EQ(g.Scanner->SourceStream.Bytes(), std::string("ab\0", 3));
}

TEST(Reset, AppendsItsZeroByteWithoutChangingTheTextOthersHold) {
  // Every Reset appends one 0 byte; the text shared with the buffer stays as it was read.
  TDLGDefScanner scanner;
  const platform::SharedText text = platform::ShareText("ab");
  scanner.SourceStream.Assign(text);
  scanner.Reset();
  EXPECT_EQ(scanner.SourceStream.Bytes(), std::string("ab\0", 3));
  // BufferLength counts the appended 0 byte.
  EXPECT_EQ(scanner.BufferLength, 3);
  scanner.Reset();
  EXPECT_EQ(scanner.SourceStream.Bytes(), std::string("ab\0\0", 4));
  EXPECT_EQ(scanner.BufferLength, 4);
  // The stream's bytes grow with each Reset, while the shared text still reads "ab".
  EXPECT_EQ(*text, "ab");
  EXPECT_EQ(text->size(), 2u);
}

TEST(Execute, RunsAgainFromAClearState) {
  TestGrammar g;
  g.Goal = FlagUnknowns;
  g.Run("?");
  EXPECT_EQ(g.Errors.size(), 1u);
  // With glOnError and no error, the second run writes nothing, and the first run's error is gone.
  EXPECT_EQ(g.Run("a"), "");
  EXPECT_TRUE(g.Successful());
}

class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/ddf_test_XXXXXX";
    // The XXXXXX template goes to MakeTempFolder; the destructor removes the folder and everything
    // in it.
    path_ = platform::testing::MakeTempFolder(tmpl);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

TEST(Execute, LoadsSourceFileName) {
  TempDir dir;
  const std::string file = dir.path() + "/input.ddf";
  platform::WriteFileBytes(file, "a ?\r\n");
  TestGrammar g;
  g.Goal = FlagUnknowns;
  // A non-blank SourceFileName wins: the file is read and "ignored" is not parsed.
  g.Scanner->SourceStream.Assign("ignored");
  g.SourceFileName = file;
  g.Execute();
  EXPECT_EQ(g.ListStream.Bytes, "    1  a ?\r\n*****    ^ not expected\r\n\r\n    1 error");
}

TEST(Execute, BlankSourceFileNameUsesTheFilledBuffer) {
  TestGrammar g;
  g.Goal = FlagUnknowns;
  // A name of only blanks and tabs counts as none, so the filled buffer is parsed.
  g.SourceFileName = " \t";
  EXPECT_EQ(g.Run("?"), "    1  ?\r\n*****   ^ not expected\r\n\r\n    1 error");
}

TEST(Execute, MissingFileRaisesAfterClearing) {
  TempDir dir;
  TestGrammar g;
  g.Goal = FlagUnknowns;
  g.Run("?");
  ASSERT_EQ(g.Errors.size(), 1u);
  bool ended = false;
  g.OnSuccess = [&](TCocoRGrammar*) { ended = true; };
  g.OnFailure = [&](TCocoRGrammar*, int32_t) { ended = true; };
  g.SourceFileName = dir.path() + "/missing.ddf";
  // Errors and listing from the earlier run are cleared before the read fails, and the exception
  // leaves before OnSuccess or OnFailure can run.
  EXPECT_THROW(g.Execute(), platform::FileError);
  EXPECT_FALSE(ended);
  EXPECT_TRUE(g.Errors.empty());
  EXPECT_EQ(g.ListStream.Bytes, "");
}

// A grammar whose lexis ends below 77, so that tokens above its bound are pragmas; with
// KeepLastSymbol the positions stay as if the pragma had not been there.
class PragmaGrammar : public TestGrammar {
 public:
  bool Keep = false;
  void NextToken() override { ReadNextToken(tkNotEqual); }  // '<' and above are "pragmas"
  void PragmaSkipped() override {
    ++Skipped;
    if (Keep) KeepLastSymbol();
  }
  int Skipped = 0;
};

TEST(Grammar, PragmasAreSkippedAndNotCounted) {
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    PragmaGrammar g;
    g.Keep = keep;
    std::string text;
    int32_t distance = 0;
    g.Goal = [&](TestGrammar& t) {
      t.Expect(tkIdentifier);  // b, with the pragma '<' after it
      text = t.CurrentTokenText();
      distance = t.ErrorDistance;
    };
    // Expect accepts b; the '<' is skipped, so c becomes the lookahead.
    g.Run("b < c");
    EXPECT_EQ(g.Skipped, 1);
    EXPECT_EQ(distance, 4);  // 2 from Parse, b, c
    EXPECT_EQ(g.CurrentInputSymbol, tkIdentifier);
    // Without KeepLastSymbol, the current token is the skipped '<'; with it, the current token
    // stays b.
    EXPECT_EQ(text, keep ? "b" : "<");
  }
}

}  // namespace
}  // namespace ddf
