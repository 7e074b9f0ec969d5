#include "compiler/DisplayObj.h"

#include <gtest/gtest.h>

#include <sstream>

#include "ddf/DLGDef.h"
#include "zor/ZOR.h"

namespace compiler {
namespace {

ddf::TCocoError Error(int32_t code, int32_t line, int32_t col, const std::string& data = "") {
  ddf::TCocoError e;
  e.ErrorCode = code;
  e.Line = line;
  e.Col = col;
  e.Data = data;
  return e;
}

// A grammar whose source buffer holds `source`, with the reporter wired to it.
class DisplayObjTest : public ::testing::Test {
 protected:
  // As a run loads it: the buffer, then the scanner's Reset.
  void Load(const std::string& source) {
    grammar_.Scanner->SourceStream.Assign(source);
    grammar_.Scanner->Reset();
  }
  void Show(const ddf::TCocoError& e) { grammar_.OnError(&grammar_, e); }

  ddf::TDLGDef grammar_;
  std::ostringstream out_;
  TDisplayObj display_{grammar_, out_};
  void SetUp() override { display_.WireTo(grammar_); }
};

TEST_F(DisplayObjTest, EchoesTheErrorLineThenThePosition) {
  struct Case {
    const char* name;
    std::string source;
    ddf::TCocoError error;
    std::string printed;
  };
  const Case cases[] = {
      {"first line, whole", "  DIALOGUE x\r\nEND\r\n", Error(86, 1, 3),
       "  DIALOGUE x\ninvalid Main at line 1 column 3\n"},
      {"lone LF", "a\nb\nc", Error(16, 2, 1), "b\n\";\" expected at line 2 column 1\n"},
      {"lone CR", "a\rb\rc", Error(16, 3, 1), "c\n\";\" expected at line 3 column 1\n"},
      {"CR LF", "a\r\nb\r\nc", Error(16, 3, 2), "c\n\";\" expected at line 3 column 2\n"},
      {"empty line after the last line break", "a\r\nb\r\n", Error(0, 3, 2),
       "\nEOF expected at line 3 column 2\n"},
      {"beyond the text", "a\r\nb\r\n", Error(0, 4, 2), "EOF expected at line 4 column 2\n"},
      // A message that names its data already does not repeat it.
      {"data in the message", "x\n", Error(88, 1, 1, "Talk1"),
       "x\nskill check Talk1 has an unknown skill field at line 1 column 1\n"},
      {"data in the message", "x\n", Error(87, 1, 1, "EV_X"),
       "x\ndefault event EV_X names no timed event at line 1 column 1\n"},
      {"unknown number", "x\n", Error(500, 1, 7, "ignored"),
       "x\nError: 500 (ignored) at line 1 column 7\n"},
      {"unknown number without data", "x\n", Error(-3, 1, 1), "x\nError: -3 at line 1 column 1\n"},
      // A long line is echoed as MaxEchoChars characters around the error's column.
      {"line at the echo bound", std::string(1000, 'a') + "\r\n", Error(16, 1, 900),
       std::string(1000, 'a') + "\n\";\" expected at line 1 column 900\n"},
      {"long line, error in the middle", std::string(2000, 'a') + "?" + std::string(2000, 'b') + "\r\n",
       Error(16, 1, 2002),
       "..." + std::string(500, 'a') + "?" + std::string(499, 'b') + "...\n\";\" expected at line 1 column 2002\n"},
      {"long line, error near its start", "?" + std::string(5000, 'b') + "\r\n", Error(16, 1, 2),
       "?" + std::string(999, 'b') + "...\n\";\" expected at line 1 column 2\n"},
  };
  for (const Case& c : cases) {
    out_.str("");
    Load(c.source);
    Show(c.error);
    EXPECT_EQ(out_.str(), c.printed) << c.name;
  }
}

// The reader's table limits: the owner's name stands once, in the message or in parentheses.
TEST(DisplayObjZor, TheReadersDataStandsOnce) {
  struct Case {
    ddf::TCocoError error;
    std::string printed;
  };
  const Case cases[] = {
      {Error(zor::zeTooManyOptions, 1, 2, "Big"), "too many options in node Big (limit 513) at line 1 column 2\n"},
      {Error(zor::zeTooManyFloatTexts, 1, 2, "Chat"),
       "too many texts in float node Chat (limit 257) at line 1 column 2\n"},
      {Error(zor::zeBadInteger, 1, 2, "99999999999"), "integer value outside 32 bits: 99999999999 at line 1 column 2\n"},
      {Error(zor::zeTooManyCustomProcs, 1, 2, "Extra"),
       "too many custom procedures (limit 401) (Extra) at line 1 column 2\n"},
  };
  for (const Case& c : cases) {
    zor::TZOR reader;
    std::ostringstream out;
    TDisplayObj display(reader, out);
    display.ShowParseError(&reader, c.error);
    EXPECT_EQ(out.str(), "\n" + c.printed);  // the empty source line, then the message
  }
}

TEST_F(DisplayObjTest, TwoErrorsOnOneLineEchoItTwice) {
  Load("one\ntwo\n");
  Show(Error(16, 2, 1));
  Show(Error(35, 2, 3));
  EXPECT_EQ(out_.str(), "two\n\";\" expected at line 2 column 1\ntwo\n\":\" expected at line 2 column 3\n");
}

TEST_F(DisplayObjTest, CustomErrorTextIgnoresData) {
  EXPECT_EQ(display_.CustomErrorText(nullptr, 123, "data"), "Error: 123");
}

TEST_F(DisplayObjTest, VerdictLines) {
  grammar_.SourceFileName = "dir/a.ddf";
  grammar_.OnSuccess(&grammar_);
  for (int32_t n : {1, 3, 0}) grammar_.OnFailure(&grammar_, n);
  EXPECT_EQ(out_.str(),
            "dir/a.ddf: no errors.\nCompile completed with 1 error\nCompile completed with 3 errors\n"
            "Compile completed with 0 errors\n");
}

}  // namespace
}  // namespace compiler

namespace compiler {
namespace {

// The line that a read of the whole buffer gives as line k, and the line-end correction after it.
std::pair<std::string, int32_t> LineOfWholeRead(const std::string& source, int32_t k) {
  ddf::TDLGDef g;
  g.Scanner->SourceStream.Assign(source);
  g.Scanner->Reset();
  g.LineEndAdjust = 1;
  int32_t position = 0, number = 0;
  bool atEnd = false;
  std::string line, found = "(none)";
  while (!atEnd) {
    g.GetSourceLine(position, line, atEnd);
    if (++number == k) found = line;
  }
  return {found, g.LineEndAdjust};
}

// The stop at the error limit is echoed as an error at its place, between the last error line
// and the count line.
TEST(DisplayObjRuns, TheStopAtTheErrorLimitIsOneLineAfterTheLastError) {
  ddf::TDLGDef grammar;
  std::ostringstream out;
  TDisplayObj display(grammar, out);
  display.WireTo(grammar);
  grammar.Scanner->SourceStream.Assign("@ @ @\r\n");
  grammar.Scanner->Reset();
  for (size_t i = 0; i < ddf::MaxStoredErrors; ++i) {
    ddf::TSymbolPosition at;
    at.Line = 1;
    at.Col = 2;
    grammar.StoreError(16, &at, "", 0);
  }
  out.str("");
  ddf::TSymbolPosition at;
  at.Line = 1;
  at.Col = 6;
  grammar.StoreError(16, &at, "", 0);
  grammar.StoreError(16, &at, "", 0);
  EXPECT_EQ(out.str(), "@ @ @\ntoo many errors (more than 100): compile stopped at line 1 column 6\n");
  out.str("");
  grammar.OnFailure(&grammar, static_cast<int32_t>(grammar.Errors.size()));
  EXPECT_EQ(out.str(), "Compile completed with 100 errors\n");
}

// Errors stored by runs, as a grammar stores them: the echoed lines are those of each run's own
// text, however many errors a run stores and in whichever order of lines, and the listing's
// line-end correction is left as a whole read of the text leaves it.
TEST(DisplayObjRuns, EchoesTheLinesOfEachRun) {
  const std::string sources[] = {
      "first\r\nsecond\r\n\r\nfourth",
      "a\nb\n\nd\n",
      "a\rb\r\x1A" "after\n",
      "one line only",
      "x\r\ny\r\n",
  };
  ddf::TDLGDef grammar;
  std::ostringstream out;
  TDisplayObj display(grammar, out);
  display.WireTo(grammar);
  for (const std::string& source : sources) {
    grammar.ClearErrors();
    grammar.LineEndAdjust = 1;
    grammar.Scanner->SourceStream.Assign(source);
    grammar.Scanner->Reset();
    for (int32_t line : {2, 1, 4, 3, 9, 2, 5}) {
      out.str("");
      ddf::TSymbolPosition at;
      at.Line = line;
      at.Col = 1;
      grammar.StoreError(16, &at, "", 0);
      const auto [expectedLine, expectedAdjust] = LineOfWholeRead(source, line);
      const std::string printed = out.str();
      const std::string position = "\";\" expected at line " + std::to_string(line) + " column 1\n";
      EXPECT_EQ(printed, (expectedLine == "(none)" ? "" : expectedLine + "\n") + position)
          << source << " line " << line;
      EXPECT_EQ(grammar.LineEndAdjust, expectedAdjust) << source;
    }
    out.str("");
    grammar.OnFailure(&grammar, static_cast<int32_t>(grammar.Errors.size()));
  }
}

}  // namespace
}  // namespace compiler
