// The reader TZOR: whole-model checks on small dialogues, the edge cases of the format, full
// tables and numbers that give no value.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/msgbox.h"
#include "zor/SharedDLGData.h"
#include "zor/ZOR.h"
#include "zor/condcheck.h"

namespace zor {
namespace {

// Tests the TZOR reader. Each test builds source text or names a fixture file, runs it through the
// fixture's Parse, and compares the stored errors as code, line and column triples. It also checks
// the global CurrentDialog model that the parse fills. SetUp and TearDown reset CurrentDialog and
// ConditionsIni around every test. They also route the debug-log, script-line and message-box
// hooks into vectors, so a test can assert on what a parse logged, ran or showed. The cases cover
// a complete model, format edge cases, unread trailing text, comments, values carried between
// conditions, the DDF fit check switched on through CheckDdfFit, full tables, numbers that give no
// value, and the error texts and symbol sets.
const std::string kTestData = std::string(ZOR_SOURCE_DIR) + "/zor/testdata/";

// An error cut down to what the tests compare. The defaulted == lets whole vectors of them be
// checked with one EXPECT_EQ.
struct Err {
  int32_t code;
  int32_t line;
  int32_t col;
  bool operator==(const Err&) const = default;
};

// gtest finds this overload by argument-dependent lookup, so a failed comparison prints {code,
// line, col} instead of raw bytes.
void PrintTo(const Err& e, std::ostream* os) {
  *os << "{" << e.code << ", " << e.line << ", " << e.col << "}";
}

const char kHeader[] =
    "NPCNAME \"N\" LOCATION \"L\" DESCRIPTION \"D\" UNKNOWN_DESC \"U\" KNOWN_DESC \"K\" "
    "DETAILED_DESC \"X\"\n";

// The fixture owns one reader per Parse call and collects what the global hooks receive. Since
// CurrentDialog, ConditionsIni and the hooks are globals, everything set here must be undone in
// TearDown.
class ZorReader : public ::testing::Test {
 protected:
  // The model and the conditions ini are cleared first, so a test sees only what its own parses
  // put there.
  void SetUp() override {
    CurrentDialog = TDialog{};
    ConditionsIni.reset();
    // Each log entry is stored as "sender: text", which is the form the expected logs use, for
    // example "MainApp: LexString := 1".
    DebugLogHook = [this](const std::string& text, const std::string& sender) {
      log_.push_back(sender + ": " + text);
    };
    ScriptLinesHook = [this](const std::string& text) { scripts_.push_back(text); };
    // The responder answers Ok at once and records the box text, so a box the reader raises
    // neither blocks the test nor goes unseen. The responder it replaces is kept for TearDown.
    previous_ = platform::SetMessageBoxResponder([this](const platform::MessageBoxRequest& box) {
      boxes_.push_back(box.text);
      return platform::MsgResult::Ok;
    });
  }
  // The saved responder goes back first and the hooks are nulled, so the lambdas that capture this
  // fixture cannot be called after it is destroyed.
  void TearDown() override {
    platform::SetMessageBoxResponder(previous_);
    DebugLogHook = nullptr;
    ScriptLinesHook = nullptr;
    ConditionsIni.reset();
    CurrentDialog = TDialog{};
  }

  // Parses source (or the fixture file when source is empty and file is given); returns the
  // stored errors.
  std::vector<Err> Parse(const std::string& source, const std::string& file = "") {
    // A fresh reader for each call makes Errors, UnreadFrom and UnreadToken belong to this parse
    // alone. CurrentDialog is global and is not reset here;
    // SecondHeaderReplacesTheFirstAndTablesResetPerParse shows which parts of it survive.
    reader_ = std::make_unique<TZOR>();
    reader_->ClearSourceStream = false;
    // Tests set checkDdfFit_ before calling Parse; the reader takes the flag only at this point.
    reader_->CheckDdfFit = checkDdfFit_;
    // An empty file name means the source text is fed to the scanner. Otherwise the name is taken
    // relative to the testdata directory and the source argument is ignored.
    if (file.empty())
      reader_->Scanner->SourceStream.Assign(source);
    else
      reader_->SourceFileName = kTestData + file;
    reader_->Execute();
    std::vector<Err> errors;
    // Only code, line and column are copied. The Data of each error stays in reader_->Errors,
    // where Message can use it.
    for (const TCocoError& e : reader_->Errors) errors.push_back({e.ErrorCode, e.Line, e.Col});
    return errors;
  }
  // Reads the errors of the latest Parse. at() throws when i is past the stored errors, so an
  // expected error that was not stored fails the test instead of reading out of range.
  std::string Message(size_t i) const {
    const TCocoError& e = reader_->Errors.at(i);
    return reader_->ErrorMessage(e.ErrorCode, e.Data);
  }
  // NodeAt and OptionAt index without bounds checks, so callers assert NodeCount or OptionCount
  // before they use them.
  static const TNode& NodeAt(int32_t i) { return *CurrentDialog.Nodes[i]; }
  static const TOption& OptionAt(int32_t node, int32_t i) { return *NodeAt(node).Options[i]; }

  std::unique_ptr<TZOR> reader_;
  bool checkDdfFit_ = false;
  std::vector<std::string> log_;
  std::vector<std::string> scripts_;
  std::vector<std::string> boxes_;
  platform::MessageBoxResponder previous_;
};

// Conditions.ini is opened from the testdata directory before the parse, so the conditions get
// their SSLText. ReaderThatSkipsIt (ConditionValuesCarryOverAcrossOptionsAndNodes) shows the text
// stays empty without it.
TEST_F(ZorReader, CompleteDialogueFillsTheWholeModel) {
  OpenConditionsIni(kTestData);
  ASSERT_EQ(Parse("", "complete.zor"), std::vector<Err>{});
  EXPECT_TRUE(reader_->Successful());
  const TDialog& d = CurrentDialog;

  // FileName stays empty even though the text came from a file named through SourceFileName.
  EXPECT_TRUE(d.FileName.Empty());
  EXPECT_EQ(d.NPCName, "Marta");
  EXPECT_EQ(d.Location, "The well");
  EXPECT_EQ(d.Description, "A farmer");
  EXPECT_EQ(d.UnknownDesc, "You see a woman.");
  EXPECT_EQ(d.KnownDesc, "You see Marta.");
  EXPECT_EQ(d.DetailedDesc, "Marta looks tired.");

  // Each row gives the name, Kind, ValueType and Notes the reader stores. A variable written
  // without a value has ValueType -1.
  ASSERT_EQ(d.VariableCount, 5);
  struct Var {
    const char* name;
    int32_t kind, type;
    const char* notes;
  };
  const Var vars[] = {{"plain", 0, -1, ""},
                      {"imported", 1, -1, "from the map"},
                      {"counter", 3, 1, ""},
                      {"ratio", 2, 2, ""},
                      {"greeting", 0, 0, "said first"}};
  for (int32_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(vars[i].name);
    EXPECT_EQ(d.Variables[i]->Name, vars[i].name);
    EXPECT_EQ(d.Variables[i]->Kind, vars[i].kind);
    EXPECT_EQ(d.Variables[i]->ValueType, vars[i].type);
    EXPECT_EQ(d.Variables[i]->Notes, vars[i].notes);
  }
  // The first two variables have no value, so the stored value is empty rather than zero or an
  // empty text.
  EXPECT_TRUE(d.Variables[0]->Value.IsEmpty());
  EXPECT_TRUE(d.Variables[1]->Value.IsEmpty());
  EXPECT_EQ(d.Variables[2]->Value.Tag(), TagInteger);
  EXPECT_EQ(d.Variables[2]->Value.AsInteger(), 3);
  EXPECT_EQ(d.Variables[3]->Value.Tag(), TagDouble);
  EXPECT_EQ(d.Variables[3]->Value.AsDouble(), 1.5);
  EXPECT_EQ(d.Variables[4]->Value.Tag(), TagText);
  // The escaped quotes and the tab come back unescaped in the stored text value.
  EXPECT_EQ(d.Variables[4]->Value.AsText(), "Hi \"there\"\t!");

  ASSERT_EQ(d.NodeCount, 2);
  const TNode& start = NodeAt(0);
  EXPECT_EQ(start.Name, "Start");
  EXPECT_EQ(start.Notes, "first node");
  EXPECT_TRUE(start.IsWTG);
  EXPECT_EQ(start.Reserved, 0);
  ASSERT_EQ(start.SkillCheckCount, 1);
  EXPECT_EQ(start.SkillChecks[0]->Name, "SpeechCheck");
  EXPECT_EQ(start.SkillChecks[0]->SkillNum, 15);
  EXPECT_EQ(start.SkillChecks[0]->DifficultyModifier, -10);
  EXPECT_EQ(start.SkillChecks[0]->SuccessNode, "Won");
  EXPECT_EQ(start.SkillChecks[0]->FailureNode, "Lost");
  // The lines of INSERT_CUSTOM_CODE are joined with nothing between them, so "a := 1;" and "b :=
  // 2;" become one run of text.
  EXPECT_EQ(start.CustomCode, "a := 1;b := 2;");
  EXPECT_EQ(start.NPCText, "Hello.");
  EXPECT_EQ(start.NPCFemaleText, "Hello, lady.");
  ASSERT_EQ(start.OptionCount, 2);

  const TOption& talk = OptionAt(0, 0);
  EXPECT_EQ(talk.Intelligence, 6);
  EXPECT_TRUE(talk.LinkIsSkillCheck);
  EXPECT_FALSE(talk.LinkIsCustomProc);
  EXPECT_EQ(talk.Reaction, 1);
  EXPECT_EQ(talk.Gender, 2);
  EXPECT_EQ(talk.PlayerText, "Talk.");
  EXPECT_EQ(talk.LinkTo, "SpeechCheck");
  EXPECT_EQ(talk.Notes, "o1");
  ASSERT_EQ(talk.ConditionCount, 2);
  const condition& strength = *talk.Conditions[0];
  EXPECT_EQ(strength.CheckType, 1);
  EXPECT_EQ(strength.FieldNumber, 1);
  EXPECT_EQ(strength.Operator, 5);
  EXPECT_TRUE(strength.VarName.Empty());
  EXPECT_EQ(strength.Value, "5");
  EXPECT_EQ(strength.LinkNext, 1);
  EXPECT_EQ(strength.SSLText, "get_critter_stat(dude_obj, STAT_st) >= 5");
  // The second condition has neither comparison nor link: it takes those of the first.
  const condition& global = *talk.Conditions[1];
  EXPECT_EQ(global.CheckType, 4);
  EXPECT_EQ(global.VarName, "GVAR_X");
  EXPECT_EQ(global.Operator, 5);
  EXPECT_EQ(global.Value, "5");
  EXPECT_EQ(global.LinkNext, 1);
  EXPECT_EQ(global.SSLText, "global_var(GVAR_X) >= 5");

  const TOption& bye = OptionAt(0, 1);
  EXPECT_EQ(bye.Intelligence, 4);
  EXPECT_FALSE(bye.LinkIsSkillCheck);
  EXPECT_FALSE(bye.LinkIsCustomProc);
  EXPECT_EQ(bye.Reaction, 0);
  EXPECT_EQ(bye.Gender, 0);
  EXPECT_EQ(bye.PlayerText, "Bye.");
  EXPECT_EQ(bye.LinkTo, "done");
  EXPECT_EQ(bye.ConditionCount, 0);

  const TNode& won = NodeAt(1);
  EXPECT_EQ(won.Name, "Won");
  EXPECT_FALSE(won.IsWTG);
  EXPECT_EQ(won.SkillCheckCount, 0);
  EXPECT_TRUE(won.CustomCode.Empty());
  EXPECT_TRUE(won.NPCFemaleText.Empty());
  ASSERT_EQ(won.OptionCount, 1);
  const TOption& run = OptionAt(1, 0);
  EXPECT_TRUE(run.LinkIsCustomProc);
  EXPECT_FALSE(run.LinkIsSkillCheck);
  EXPECT_EQ(run.Reaction, 2);
  EXPECT_EQ(run.Gender, 1);
  EXPECT_EQ(run.PlayerText, "Run!");
  EXPECT_EQ(run.LinkTo, "Flee");
  EXPECT_EQ(run.Notes, "last");
  ASSERT_EQ(run.ConditionCount, 1);
  // A compared string keeps its quotes and escapes, here and in the script text.
  EXPECT_EQ(run.Conditions[0]->Value, "\"a\\\"b\"");
  // Six characters traced: quote, a, backslash, quote, b, quote. The backslash escape is kept as
  // written rather than decoded.
  EXPECT_EQ(run.Conditions[0]->Value.Length(), 6);
  EXPECT_EQ(run.Conditions[0]->Operator, 2);
  EXPECT_EQ(run.Conditions[0]->LinkNext, 2);
  EXPECT_EQ(run.Conditions[0]->SSLText, "sv != \"a\\\"b\"");

  ASSERT_EQ(d.CustomProcCount, 1);
  EXPECT_EQ(d.CustomProcs[0]->Name, "Flee");
  // Each code line of a custom procedure is followed by CRLF, the last one too.
  EXPECT_EQ(d.CustomProcs[0]->Code, "line1;\r\nline2;\r\n");
  EXPECT_EQ(d.CustomProcs[0]->NodeIndex, 1);

  ASSERT_EQ(d.FloatNodeCount, 2);
  EXPECT_EQ(d.FloatNodes[0]->Name, "Chatter");
  EXPECT_EQ(d.FloatNodes[0]->Notes, "idle");
  ASSERT_EQ(d.FloatNodes[0]->TextCount, 2);
  EXPECT_EQ(d.FloatNodes[0]->Texts[0], "One");
  EXPECT_EQ(d.FloatNodes[0]->Texts[1], "Two # not a pragma");
  // The slot just past TextCount reads as empty text, so the texts array holds more slots than the
  // node uses.
  EXPECT_TRUE(d.FloatNodes[0]->Texts[2].Empty());
  EXPECT_EQ(d.FloatNodes[1]->Name, "Quiet");
  EXPECT_EQ(d.FloatNodes[1]->TextCount, 0);

  EXPECT_EQ(d.DefaultEvent, 1);
  ASSERT_EQ(d.TimedEventCount, 2);
  const TTimedEvent& tick = *d.TimedEvents[0];
  EXPECT_EQ(tick.FixedParamName, "tick");
  EXPECT_EQ(tick.EnumValue, 1);
  EXPECT_TRUE(tick.IsRandomInterval);
  EXPECT_EQ(tick.IntervalMin, 5);
  EXPECT_EQ(tick.IntervalMax, 10);
  // A random interval leaves Interval at 0. The fixed interval below likewise leaves IntervalMin
  // at 0.
  EXPECT_EQ(tick.Interval, 0);
  ASSERT_EQ(tick.CodeLineCount, 1);
  EXPECT_EQ(tick.Code[0]->Line, "float_msg(self_obj, 1);");
  const TTimedEvent& tock = *d.TimedEvents[1];
  EXPECT_FALSE(tock.IsRandomInterval);
  EXPECT_EQ(tock.Interval, 30);
  EXPECT_EQ(tock.IntervalMin, 0);
  ASSERT_EQ(tock.CodeLineCount, 2);
  EXPECT_EQ(tock.Code[1]->Line, "y;");

  // -1 here, while a file with no START_CONDITIONS section leaves 0, as EmptyFileAndHeaderFixtures
  // checks.
  EXPECT_EQ(d.DefaultStartCondition, -1);
  ASSERT_EQ(d.StartConditionCount, 1);
  const TStartCondition& sc = *d.StartConditions[0];
  EXPECT_EQ(sc.TargetNode, "Start");
  ASSERT_EQ(sc.ItemCount, 2);
  EXPECT_EQ(sc.Items[0]->SSL, "local_var(1) == 0");
  EXPECT_EQ(sc.Items[0]->VarParam, "LVAR_1");
  EXPECT_EQ(sc.Items[0]->Eval, 1);
  EXPECT_EQ(sc.Items[0]->ValueToCheck, "0");
  EXPECT_EQ(sc.Items[0]->IniIndex, 2);
  EXPECT_EQ(sc.Items[0]->Link, 1);
  EXPECT_EQ(sc.Items[1]->SSL, "x");
  EXPECT_EQ(sc.Items[1]->Link, 0);

  // The whole log is compared, so both the number of LexString entries and their order are fixed
  // by this test.
  EXPECT_EQ(log_, (std::vector<std::string>{"MainApp: LexString := 1", "MainApp: LexString := 0"}));
  // Each EXEC_SCRIPT_CODE string reaches the hook as its own call, in file order.
  EXPECT_EQ(scripts_, (std::vector<std::string>{"display_msg(\"hi\");", "x := 1;"}));
  EXPECT_TRUE(boxes_.empty());
  // With no errors the listing stays empty. EmptyFileAndHeaderFixtures shows what it holds once an
  // error is stored.
  EXPECT_EQ(reader_->ListStream.Bytes, "");
}

TEST_F(ZorReader, FormatEdgeCases) {
  // The smallest node text that parses cleanly. Several cases build on it.
  const std::string node = "NODE \"n\" NOTES \"\" { NPCTEXT \"\" OPTIONS { } }\n";
  struct Case {
    const char* name;
    std::string source;
    std::vector<Err> errors;
  };
  // Each case lists the exact errors expected. An empty list means the text must parse cleanly,
  // including texts whose tail is left unread. The last case expects one error, although its node
  // also lacks a string where a second error could be reported.
  const Case cases[] = {
      {"empty file", "", {{zeInvalidMain, 1, 2}}},
      {"only a variables block", "VARS { VAR a; }", {{zeInvalidMain, 1, 17}}},
      {"only a header", kHeader, {}},
      {"text after the last section is not read", std::string(kHeader) + "; ) garbage {", {}},
      {"VARS after a section ends the parse", std::string(kHeader) + "VARS { VAR a = 1; }", {}},
      {"a second VARS block", "VARS { }\nVARS { }", {{zeInvalidMain, 2, 1}}},
      {"skill check after the custom code",
       "NODE \"n\" NOTES \"\" INSERT_CUSTOM_CODE { \"x\" }\n"
       "DEFINE_SKILL_CHECK s { SKILL_NUM = 1; DIFFICULTY_MODIFIER = 0; ONSUCCESS => a; "
       "ONFAILURE => b; } { NPCTEXT \"\" OPTIONS { } }",
       {{zkLBrace, 2, 1}}},
      {"pragma lines and comments between tokens",
       "# first\r\nNODE \"n\" // c\r\n# second\r\nNOTES \"\" { NPCTEXT \"\" OPTIONS { } }", {}},
      {"IS_WTG without TRUE or FALSE",
       "NODE \"n\" NOTES \"\" IS_WTG = 1 { NPCTEXT \"\" OPTIONS { } }", {{zeInvalidNode, 1, 29}}},
      {"variable value of another kind", "VARS { VAR a = b; }", {{zeInvalidVariable, 1, 17}}},
      {"LINKFLAGS without a kind",
       "NODE \"n\" NOTES \"\" { NPCTEXT \"\" OPTIONS { LINKFLAGS \"x\" PLAYERTEXT \"\" LINKTO \"\" "
       "NOTES \"\" } }",
       {{zeInvalidLinkFlags, 1, 53}}},
      {"REACTION without a reaction",
       "NODE \"n\" NOTES \"\" { NPCTEXT \"\" OPTIONS { REACTION = GOOD PLAYERTEXT \"\" LINKTO \"\" "
       "NOTES \"\" } }",
       {{zeInvalidReaction, 1, 54}}},
      {"GENDER without a gender",
       "NODE \"n\" NOTES \"\" { NPCTEXT \"\" OPTIONS { GENDER = ANY PLAYERTEXT \"\" LINKTO \"\" "
       "NOTES \"\" } }",
       {{zeInvalidGender, 1, 52}}},
      {"comparison without a value",
       "NODE \"n\" NOTES \"\" { NPCTEXT \"\" OPTIONS { PLAYERTEXT \"\" LINKTO \"\" "
       "CONDITIONS { A b == c } NOTES \"\" } }",
       {{zeInvalidConditionValue, 1, 87}}},
      {"LINK_NEXT without a link",
       "NODE \"n\" NOTES \"\" { NPCTEXT \"\" OPTIONS { PLAYERTEXT \"\" LINKTO \"\" "
       "CONDITIONS { A b LINK_NEXT XOR } NOTES \"\" } }",
       {{zeInvalidConditionLink, 1, 94}}},
      {"interval kind missing",
       "DEFAULT_EVENT = 0 TIMEEVENT FIXED_PARAM_NAME = \"t\", ENUM = 1 ISRANDOMINTERVAL = 1 "
       "CODE = { \"x\" }",
       {{zeInvalidTimedEventData, 1, 82}}},
      {"DEFAULT_CONDITION followed by '='",
       "START_CONDITIONS DEFAULT_CONDITION = 1 { COND TARGET_NODE \"t\" { SSL \"\" VAR_PARAM \"\" "
       "EVAL 0 VALUE_TO_CHECK \"\" INI_INDEX 0 LINK 0 } };",
       {{zkInteger, 1, 37}}},
      {"the second of two close errors is held back",
       node + "NODE NOTES \"\" { NPCTEXT \"\" OPTIONS { } }", {{zkString, 2, 6}}},
  };
  // For every case, Successful must agree with whether any error was stored, both when the parse
  // succeeds and when it fails.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Parse(c.source), c.errors);
    EXPECT_EQ(reader_->Successful(), c.errors.empty());
  }
}

// What follows the last section is not read; the reader keeps where it begins and what stands
// there, for the caller's warning. A text read to its end leaves no such place.
TEST_F(ZorReader, KeepsWhereTheTextThatIsNotReadBegins) {
  struct Case {
    const char* name;
    std::string after;  // after the header line
    int32_t line, col;
    std::string token;
  };
  // A text read to its end leaves the place at 0, 0 and the token empty. In the stray-character
  // case the column is 3 because two blanks come before the ';'.
  const Case cases[] = {
      {"read to the end", "", 0, 0, ""},
      {"a stray character", "  ; ) garbage {", 2, 3, ";"},
      {"a mistyped section word", "NOD \"n\" NOTES \"\" { NPCTEXT \"\" OPTIONS { } }", 2, 1, "NOD"},
      {"a string open at the end", "\"open\nend", 2, 1, "\"open end"},
      // A Ctrl-Z or 0 byte ends the text only where nothing but blanks and such bytes follow it.
      {"a Ctrl-Z with text after it", "\x1a\nFLOATNODE \"f\" NOTES \"\" { \"x\" }", 2, 1,
       "a Ctrl-Z byte with text after it"},
      {"a 0 byte in a comment with text after it", std::string("// x\0y\nFLOATNODE", 16), 2, 5,
       "a 0 byte with text after it"},
      {"end markers and blanks at the end", std::string("\x1a\n \0\x1a", 5), 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Unread trailing text never stores an error. It is only recorded in UnreadFrom and
    // UnreadToken.
    EXPECT_EQ(Parse(kHeader + c.after), std::vector<Err>{});
    EXPECT_EQ(reader_->UnreadFrom.Line, c.line);
    EXPECT_EQ(reader_->UnreadFrom.Col, c.col);
    EXPECT_EQ(reader_->UnreadToken, c.token);
  }
}

// A block comment that the end of the text leaves open hides the rest of the file: an error where
// it opens, not the end of what the editor wrote.
TEST_F(ZorReader, ABlockCommentOpenAtTheEndIsAnError) {
  EXPECT_EQ(Parse(std::string(kHeader) + "  /* FLOATNODE \"f\" NOTES \"\" { \"x\" }\n"),
            (std::vector<Err>{{zeCommentNotClosed, 2, 3}}));
  EXPECT_EQ(reader_->ErrorMessage(zeCommentNotClosed, ""), "comment not closed");
  EXPECT_EQ(Parse(std::string(kHeader) + "/* closed */\n"), std::vector<Err>{});
}

// A comment or '#' line in a file with bare LF line ends ends at its LF; the nodes after it stay.
TEST_F(ZorReader, CommentsInAFileWithBareLineFeedsEndAtTheLineEnd) {
  // The line ends are bare LF. Each comment and '#' line must end there, or node "b" or "c" would
  // be swallowed. The trailing "x" is unread text and gives no error.
  const std::string source =
      "# made by hand\n"
      "NODE \"a\" // first\nNOTES \"\" { NPCTEXT \"\" OPTIONS { } }\n"
      "// between the nodes\n"
      "NODE \"b\" NOTES \"\" { NPCTEXT \"\" OPTIONS { } }\n"
      "# last\n"
      "NODE \"c\" NOTES \"\" { NPCTEXT \"\" OPTIONS { } } x\n";
  EXPECT_EQ(Parse(source), std::vector<Err>{});
  ASSERT_EQ(CurrentDialog.NodeCount, 3);
  EXPECT_EQ(NodeAt(1).Name, "b");
  EXPECT_EQ(NodeAt(2).Name, "c");
}

TEST_F(ZorReader, EmptyFileAndHeaderFixtures) {
  // The empty fixture gives the same error and place as an empty source string.
  EXPECT_EQ(Parse("", "empty.zor"), (std::vector<Err>{{zeInvalidMain, 1, 2}}));
  EXPECT_EQ(Message(0), "invalid Main");
  // The listing holds a marker line with the message, a blank line, and then the count of errors.
  EXPECT_EQ(reader_->ListStream.Bytes, "*****   ^ invalid Main\r\n\r\n    1 error");

  EXPECT_EQ(Parse("", "header_only.zor"), std::vector<Err>{});
  EXPECT_EQ(CurrentDialog.NPCName, "N");
  EXPECT_EQ(CurrentDialog.DetailedDesc, "X");
  // A header-only file leaves every table empty.
  EXPECT_EQ(CurrentDialog.NodeCount + CurrentDialog.VariableCount + CurrentDialog.FloatNodeCount +
                CurrentDialog.CustomProcCount + CurrentDialog.TimedEventCount +
                CurrentDialog.StartConditionCount,
            0);
  EXPECT_EQ(CurrentDialog.DefaultStartCondition, 0);
}

// A second header overwrites each text field, and an empty string clears one, as Location shows.
TEST_F(ZorReader, SecondHeaderReplacesTheFirstAndTablesResetPerParse) {
  ASSERT_EQ(Parse(std::string(kHeader) +
                  "NPCNAME \"M\" LOCATION \"\" DESCRIPTION \"d2\" UNKNOWN_DESC \"\" KNOWN_DESC \"\" "
                  "DETAILED_DESC \"\" NODE \"a\" NOTES \"\" { NPCTEXT \"\" OPTIONS { } }"),
            std::vector<Err>{});
  EXPECT_EQ(CurrentDialog.NPCName, "M");
  EXPECT_EQ(CurrentDialog.Description, "d2");
  EXPECT_TRUE(CurrentDialog.Location.Empty());
  EXPECT_EQ(CurrentDialog.NodeCount, 1);
  EXPECT_EQ(NodeAt(0).OptionCount, 0);  // an empty option list
  // The next parse starts the tables afresh; texts stay until a header writes them.
  ASSERT_EQ(Parse("FLOATNODE \"f\" NOTES \"\" { }"), std::vector<Err>{});
  // The node table is empty again after the second parse, and the float node table holds only the
  // new entry.
  EXPECT_EQ(CurrentDialog.NodeCount, 0);
  EXPECT_EQ(CurrentDialog.FloatNodeCount, 1);
  // NPCName still holds "M" because this source has no header to overwrite it.
  EXPECT_EQ(CurrentDialog.NPCName, "M");
}

TEST_F(ZorReader, ReactionsVariableKindsAndDefaults) {
  const std::string source =
      "VARS { LOCAL VAR l; EXPORT VAR e; IMPORT VAR i; VAR p = 1.5; VAR n = -7; }\n"
      "NODE \"n\" NOTES \"\" { NPCTEXT \"t\" OPTIONS {\n"
      "REACTION = REACTION_NEUTRAL PLAYERTEXT \"\" LINKTO \"\" NOTES \"\"\n"
      "REACTION = REACTION_GOOD PLAYERTEXT \"\" LINKTO \"\" NOTES \"\"\n"
      "REACTION = REACTION_BAD PLAYERTEXT \"\" LINKTO \"\" NOTES \"\"\n"
      "PLAYERTEXT \"\" LINKTO \"\" NOTES \"\" } }";
  ASSERT_EQ(Parse(source), std::vector<Err>{});
  // The expected kinds are, in order: LOCAL 3, EXPORT 2, IMPORT 1, and 0 for a plain VAR, with or
  // without a value.
  const int32_t kinds[] = {3, 2, 1, 0, 0};
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(CurrentDialog.Variables[i]->Kind, kinds[i]) << i;
  EXPECT_EQ(CurrentDialog.Variables[0]->ValueType, -1);
  EXPECT_EQ(CurrentDialog.Variables[3]->ValueType, 2);
  EXPECT_EQ(CurrentDialog.Variables[3]->Value.AsDouble(), 1.5);
  EXPECT_EQ(CurrentDialog.Variables[4]->Value.AsInteger(), -7);
  // NEUTRAL, GOOD and BAD are stored as 0, 1 and 2. An option without REACTION gets 0, the same as
  // NEUTRAL.
  const int32_t reactions[] = {0, 1, 2, 0};
  ASSERT_EQ(NodeAt(0).OptionCount, 4);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(OptionAt(0, i).Reaction, reactions[i]) << i;
  const TOption& plain = OptionAt(0, 3);
  // The defaults for an option with no INT, GENDER or LINKFLAGS are Intelligence 4, Gender 0, and
  // both link flags false.
  EXPECT_EQ(plain.Intelligence, 4);
  EXPECT_EQ(plain.Gender, 0);
  EXPECT_FALSE(plain.LinkIsCustomProc || plain.LinkIsSkillCheck);
  EXPECT_TRUE(NodeAt(0).NPCFemaleText.Empty());
}

// Options that link to one node share its name's text; each target keeps its own spelling.
TEST_F(ZorReader, OptionsThatLinkToOneNodeShareItsName) {
  const std::string source =
      "NODE \"n\" NOTES \"\" { NPCTEXT \"t\" OPTIONS {\n"
      "PLAYERTEXT \"a\" LINKTO \"Node1\" NOTES \"\"\n"
      "PLAYERTEXT \"b\" LINKTO \"node1\" NOTES \"\"\n"
      "PLAYERTEXT \"c\" LINKTO \"Node1\" NOTES \"\"\n"
      "PLAYERTEXT \"d\" LINKTO \"No\\\"de1\" NOTES \"\"\n"
      "PLAYERTEXT \"e\" LINKTO \"\" NOTES \"\" } }";
  ASSERT_EQ(Parse(source), std::vector<Err>{});
  ASSERT_EQ(NodeAt(0).OptionCount, 5);
  EXPECT_EQ(OptionAt(0, 0).LinkTo, "Node1");
  EXPECT_EQ(OptionAt(0, 1).LinkTo, "node1");
  // Comparing Data() pointers checks that the same spelling gives one shared buffer. "node1"
  // differs only in case and still gets its own buffer.
  EXPECT_EQ(OptionAt(0, 2).LinkTo.Data(), OptionAt(0, 0).LinkTo.Data());
  EXPECT_NE(OptionAt(0, 1).LinkTo.Data(), OptionAt(0, 0).LinkTo.Data());
  // The escaped quote inside a link target is stored unescaped.
  EXPECT_EQ(OptionAt(0, 3).LinkTo, "No\"de1");
  EXPECT_TRUE(OptionAt(0, 4).LinkTo.Empty());
}

// A condition without a comparison or link takes them from the last condition read before it. This
// holds even across options and nodes, as the first condition of node "b" shows by taking "!=
// \"x\"" and OR from node "a".
TEST_F(ZorReader, ConditionValuesCarryOverAcrossOptionsAndNodes) {
  const std::string source =
      "NODE \"a\" NOTES \"\" { NPCTEXT \"\" OPTIONS { PLAYERTEXT \"\" LINKTO \"\"\n"
      "CONDITIONS { CHECK_STAT strength != \"x\" LINK_NEXT OR } NOTES \"\" } }\n"
      "NODE \"b\" NOTES \"\" { NPCTEXT \"\" OPTIONS { PLAYERTEXT \"\" LINKTO \"\"\n"
      "CONDITIONS { PLAYER_HAS_ITEM PID_X, CHECK_SKILL first_aid < 20 LINK_NEXT NONE,\n"
      "CHECK_MONEY dude_caps } NOTES \"\" } }";
  ASSERT_EQ(Parse(source), std::vector<Err>{});
  const TOption& later = OptionAt(1, 0);
  ASSERT_EQ(later.ConditionCount, 3);
  EXPECT_EQ(later.Conditions[0]->CheckType, 7);
  EXPECT_EQ(later.Conditions[0]->VarName, "PID_X");
  EXPECT_EQ(later.Conditions[0]->Operator, 2);
  EXPECT_EQ(later.Conditions[0]->Value, "\"x\"");
  // The OR carried from node "a" is stored as 2. The NONE written two lines later is stored as 0.
  EXPECT_EQ(later.Conditions[0]->LinkNext, 2);
  EXPECT_EQ(later.Conditions[1]->FieldNumber, 7);
  EXPECT_EQ(later.Conditions[1]->LinkNext, 0);
  // CHECK_MONEY takes "< 20" from the CHECK_SKILL condition before it.
  EXPECT_EQ(later.Conditions[2]->CheckType, 3);
  EXPECT_EQ(later.Conditions[2]->Operator, 4);
  EXPECT_EQ(later.Conditions[2]->Value, "20");
  // These globals keep the last comparison the reader read, after the whole parse is over.
  EXPECT_EQ(ConditionOperatorText, "<");
  EXPECT_EQ(ConditionValueText, "20");
  // Without conditions.ini no script text is built, and nothing is shown.
  EXPECT_TRUE(later.Conditions[2]->SSLText.Empty());
  EXPECT_TRUE(boxes_.empty());
}

// The error code at the first place of marker in source (after its first line), skip characters
// into it.
Err ErrAt(int32_t code, const std::string& source, const std::string& marker, size_t skip = 0) {
  const size_t at = source.find(marker) + skip;
  const auto line = std::count(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(at), '\n');
  return {code, 1 + static_cast<int32_t>(line), static_cast<int32_t>(at - source.rfind('\n', at))};
}

// With CheckDdfFit, what the DDF text cannot carry is an error at its place in the file: only
// what is written (the default start entry is not, nor the link after a last condition or item),
// and only the start conditions and default event of the sections that stand last.
TEST_F(ZorReader, WhatDdfCannotCarryIsAnErrorAtItsPlace) {
  OpenConditionsIni(kTestData);
  // node builds a node with one skill check whose SKILL_NUM is given. Its first option ends with
  // LINK_NEXT NONE, and its second option takes the given condition list, so an unlinked first
  // condition there inherits that NONE.
  const auto node = [](const std::string& skill, const std::string& conditions) {
    return std::string(kHeader) + "NODE \"n\" NOTES \"\" DEFINE_SKILL_CHECK s { SKILL_NUM = " + skill +
           "; DIFFICULTY_MODIFIER = 0; ONSUCCESS => n; ONFAILURE => n; }\n{ NPCTEXT \"\" OPTIONS {\n"
           "PLAYERTEXT \"\" LINKTO \"n\" CONDITIONS { CHECK_STAT strength == 1 LINK_NEXT NONE } NOTES \"\"\n"
           "PLAYERTEXT \"\" LINKTO \"n\" CONDITIONS { " + conditions + " } NOTES \"\" } }\n";
  };
  // item is one start-condition entry with the given SSL text and LINK value.
  const auto item = [](const std::string& ssl, const std::string& link) {
    return "SSL \"" + ssl + "\" VAR_PARAM \"\" EVAL 0 VALUE_TO_CHECK \"\" INI_INDEX 0 LINK " + link;
  };
  // starts builds a START_CONDITIONS section with the given default and two COND entries.
  const auto starts = [&](const std::string& byDefault, const std::string& first, const std::string& second) {
    return std::string(kHeader) + "START_CONDITIONS DEFAULT_CONDITION " + byDefault +
           " {\nCOND TARGET_NODE \"n\" { " + first + " },\nCOND TARGET_NODE \"n\" { " + second + " } };\n";
  };
  // events builds a section with the given DEFAULT_EVENT and exactly one timed event, so only 0
  // and -1 name an event in it.
  const auto events = [](const std::string& byDefault) {
    return std::string(kHeader) + "DEFAULT_EVENT = " + byDefault +
           " TIMEEVENT FIXED_PARAM_NAME = \"e\", ENUM = 1 ISRANDOMINTERVAL = FALSE INTERVAL = 5 CODE = { \"x\" }\n";
  };
  // Every construct in this text passes the fit check: skill number 18, a last condition without a
  // link, default entry 0, and default event -1.
  const std::string fine =
      node("18", "CHECK_STAT strength > 1 LINK_NEXT OR, GLOBAL_VARIABLE g LINK_NEXT NONE") +
      starts("0", item("a", "0") + ", " + item("b", "0"), item("a", "2") + ", " + item("b == 1", "0")) + events("-1");
  struct Case {
    const char* name;
    std::string source;
    std::vector<Err> errors;
  };
  // SKILL_NUM 19 is rejected, while 18 in fine passes.
  const std::string skill = node("19", "GLOBAL_VARIABLE g");
  // The second option's first condition takes NONE from the first option's condition.
  const std::string carried = node("1", "CHECK_STAT strength > 2, GLOBAL_VARIABLE g");
  const std::string none = node("1", "CHECK_STAT strength > 2 LINK_NEXT NONE, GLOBAL_VARIABLE g");
  const std::string field = node("1", "CHECK_STAT strenght > 2");
  const std::string term = node("1", "CHECK_STAT luck > 2");
  // In startLink, ErrAt with skip 5 moves past "LINK " onto the digit 3, which is where the error
  // must stand.
  const std::string startLink =
      starts("-1", item("a", "2") + ", " + item("b", "3") + ", " + item("c", "0"), item("d", "0"));
  const std::string startTerm = starts("0", item("a", "0"), item("b and c", "0"));
  // In replaced, a later START_CONDITIONS section replaces the earlier one, and the pair stores no
  // error.
  const std::string replaced = starts("-1", item("a", "0") + ", " + item("b", "0"), item("c", "0")) +
                               starts("-1", item("a", "1") + ", " + item("b", "0"), item("c", "0"));
  const std::string event = events("1");
  const Case cases[] = {
      {"what DDF takes", fine, {}},
      {"skill number", skill, {ErrAt(zeSkillNumber, skill, "19")}},
      {"link carried over", carried, {ErrAt(zeConditionLink, carried, "CHECK_STAT strength > 2")}},
      {"LINK_NEXT NONE", none, {ErrAt(zeConditionLink, none, "NONE, GLOBAL")}},
      {"unknown field word", field, {ErrAt(zeFieldWord, field, "strenght")}},
      {"term", term, {ErrAt(zeConditionTerm, term, "CHECK_STAT luck")}},
      {"start link", startLink, {ErrAt(zeStartLink, startLink, "LINK 3", 5)}},
      {"start term", startTerm, {ErrAt(zeStartTerm, startTerm, "\"b and c\"")}},
      {"replaced start conditions", replaced, {}},
      {"default event", event, {ErrAt(zeDefaultEvent, event, "1 TIMEEVENT")}},
      {"replaced default event", events("3") + events("0"), {}},
  };
  checkDdfFit_ = true;
  for (const Case& c : cases) EXPECT_EQ(Parse(c.source), c.errors) << c.name;
  // The flag is still on, and the errors returned are ignored. This parse only gives Message(0) a
  // reader to read from.
  Parse(event);
  EXPECT_EQ(Message(0), "DEFAULT_EVENT 1 names no timed event: it must be -1 (none) or the place of one of the "
                        "section's timed events, counted from 0 (here 0 to 0)");
  // Without it the reader reads the format alone.
  checkDdfFit_ = false;
  // With the check off, every case parses without an error, including those built to fail it.
  for (const Case& c : cases) EXPECT_EQ(Parse(c.source), std::vector<Err>{}) << c.name;
}

// Conditions written alike are built and read once, and each is still reported at its own place;
// a template that cannot be built shows its box once for every condition, fit check or not.
TEST_F(ZorReader, ConditionsWrittenAlikeAreEachReportedAtTheirPlace) {
  OpenConditionsIni(kTestData);
  // Three identical options, two in node "n" and one in node "m". Each fails the term check in the
  // same way.
  const std::string option = "PLAYERTEXT \"\" LINKTO \"n\" CONDITIONS { CHECK_STAT luck > 2 } NOTES \"\"\n";
  const std::string source = std::string(kHeader) + "NODE \"n\" NOTES \"\" { NPCTEXT \"\" OPTIONS {\n" + option +
                             option + "} }\nNODE \"m\" NOTES \"\" { NPCTEXT \"\" OPTIONS {\n" + option + "} }\n";
  checkDdfFit_ = true;
  const std::vector<Err> errors = Parse(source);
  ASSERT_EQ(errors.size(), 3u);
  for (const Err& e : errors) EXPECT_EQ(e.code, zeConditionTerm);
  // The errors come out in file order, one for each option, even though the three conditions are
  // written alike.
  EXPECT_LT(errors[0].line, errors[1].line);
  EXPECT_LT(errors[1].line, errors[2].line);
  EXPECT_NE(Message(0), Message(1));  // option 1 and option 2 of node "n"
  EXPECT_NE(Message(1).find("option 2 of node \"n\""), std::string::npos);
  EXPECT_NE(Message(2).find("option 1 of node \"m\""), std::string::npos);
  // Only the part of the message before " (" names the place. The rest is the same for conditions
  // written alike.
  EXPECT_EQ(Message(0).substr(Message(0).find(" (")), Message(2).substr(Message(2).find(" (")));

  // The ini is replaced in place with one built from text. boxes_ is cleared before each round, so
  // the count belongs to one parse: three boxes, one per option, with the fit check on and off.
  ConditionsIni = platform::IniFile::FromText("[Main]\r\nCheckType1=Stat\r\n[Stat]\r\nSSLCommand=%d %eval% %value%\r\n");
  for (const bool fit : {true, false}) {
    checkDdfFit_ = fit;
    boxes_.clear();
    Parse(source);
    EXPECT_EQ(boxes_.size(), 3u) << fit;
  }
}

// A second CUSTOM_PROC named p is dropped without an error. The first keeps its code "a\r\nb\r\n"
// and NodeIndex 3, and q still gets the next slot.
TEST_F(ZorReader, CustomProceduresKeepTheFirstOfAName) {
  const std::string source =
      "CUSTOM_PROC p ASSOCIATE_NODE 3 { \"a\", \"b\" }\n"
      "CUSTOM_PROC p ASSOCIATE_NODE 4 { \"c\" }\n"
      "CUSTOM_PROC q ASSOCIATE_NODE 9 { \"d\" }\n";
  ASSERT_EQ(Parse(source), std::vector<Err>{});
  ASSERT_EQ(CurrentDialog.CustomProcCount, 2);
  EXPECT_EQ(CurrentDialog.CustomProcs[0]->Name, "p");
  EXPECT_EQ(CurrentDialog.CustomProcs[0]->Code, "a\r\nb\r\n");
  EXPECT_EQ(CurrentDialog.CustomProcs[0]->NodeIndex, 3);
  EXPECT_EQ(CurrentDialog.CustomProcs[1]->Name, "q");
  EXPECT_EQ(CurrentDialog.CustomProcs[1]->NodeIndex, 9);
}

// The second DEFAULT_EVENT run and the second START_CONDITIONS section replace the first ones
// whole. EXEC_SCRIPT_CODE lines are not replaced: all three reach the hook, in order.
TEST_F(ZorReader, LaterTimedEventsAndStartConditionSectionsReplaceEarlierOnes) {
  const std::string item = "SSL \"s\" VAR_PARAM \"v\" EVAL 1 VALUE_TO_CHECK \"c\" INI_INDEX 2 ";
  const std::string source =
      "DEFAULT_EVENT = 1 TIMEEVENT FIXED_PARAM_NAME = \"a\", ENUM = 1 ISRANDOMINTERVAL = FALSE "
      "INTERVAL = 5 CODE = { \"x\" }\n"
      "START_CONDITIONS DEFAULT_CONDITION 2 { COND TARGET_NODE \"t\" { " + item + "LINK 1 } };\n"
      "EXEC_SCRIPT_CODE { \"first\" };\n"
      "DEFAULT_EVENT = 7 TIMEEVENT FIXED_PARAM_NAME = \"b\", ENUM = 2 ISRANDOMINTERVAL = TRUE "
      "INTERVALMIN = 1 INTERVALMAX = 2 CODE = { \"y\" }\n"
      "TIMEEVENT FIXED_PARAM_NAME = \"c\", ENUM = 3 ISRANDOMINTERVAL = FALSE INTERVAL = 4 "
      "CODE = { \"z\" }\n"
      "START_CONDITIONS DEFAULT_CONDITION -1 { COND TARGET_NODE \"u\" { " + item + "LINK 2, " +
      item + "LINK 1, " + item + "LINK 0 } };\n"
      "EXEC_SCRIPT_CODE { \"second\", \"third\" };";
  ASSERT_EQ(Parse(source), std::vector<Err>{});
  EXPECT_EQ(CurrentDialog.DefaultEvent, 7);
  ASSERT_EQ(CurrentDialog.TimedEventCount, 2);
  EXPECT_EQ(CurrentDialog.TimedEvents[0]->FixedParamName, "b");
  EXPECT_EQ(CurrentDialog.TimedEvents[1]->FixedParamName, "c");
  EXPECT_EQ(CurrentDialog.DefaultStartCondition, -1);
  ASSERT_EQ(CurrentDialog.StartConditionCount, 1);
  EXPECT_EQ(CurrentDialog.StartConditions[0]->TargetNode, "u");
  EXPECT_EQ(CurrentDialog.StartConditions[0]->ItemCount, 3);
  EXPECT_EQ(CurrentDialog.StartConditions[0]->Items[0]->Link, 2);
  // Four log entries here: one pair for each START_CONDITIONS section, with different values.
  EXPECT_EQ(log_, (std::vector<std::string>{"MainApp: LexString := 1", "MainApp: LexString := 2",
                                            "MainApp: LexString := 1", "MainApp: LexString := 0"}));
  EXPECT_EQ(scripts_, (std::vector<std::string>{"first", "second", "third"}));
}

TEST_F(ZorReader, ScriptLinesRunDuringTheParseAndOnlyWhenTheyAreStrings) {
  std::vector<int32_t> lookaheadAtRun;
  // This hook also records the reader's lookahead symbol each time it runs.
  ScriptLinesHook = [&](const std::string& text) {
    scripts_.push_back(text);
    lookaheadAtRun.push_back(reader_->CurrentInputSymbol);
  };
  // The identifier x stands where a string must. The error is stored at it, and x never reaches
  // the hook.
  EXPECT_EQ(Parse("EXEC_SCRIPT_CODE { \"a\", \"b\" , x };"), (std::vector<Err>{{zkString, 1, 32}}));
  EXPECT_EQ(scripts_, (std::vector<std::string>{"a", "b"}));
  // Each line runs only after the comma that follows it has become the lookahead, that is, once
  // the string is certain to be a whole item.
  EXPECT_EQ(lookaheadAtRun, (std::vector<int32_t>{zkComma, zkComma}));
  // Unset hooks do nothing.
  ScriptLinesHook = nullptr;
  DebugLogHook = nullptr;
  // A parse with null hooks must still succeed without calling them.
  EXPECT_EQ(Parse("EXEC_SCRIPT_CODE { \"c\" };"), std::vector<Err>{});
}

// Builds a text whose entries stand one per line from line 2 on.
struct Table {
  const char* name;
  std::string head;   // line 1
  std::string entry;  // one entry; "#" is replaced by its number
  std::string separator;
  std::string tail;
  int32_t capacity;
  int32_t code;
  // Reads the table's size from CurrentDialog after a parse, so it must be called only when the
  // owning node, option or section exists.
  std::function<int32_t()> count;
  std::string message;
};

// Worked example: head "H", entry "e#", separator "," and tail "T" with n equal to 2 give
// "H\ne0,\ne1\nT". Entry i is on line i + 2, and the last entry has no separator. head must not be
// empty.
std::string Entries(const Table& t, int32_t n) {
  std::string text = t.head;
  if (text.back() != '\n') text += "\n";
  for (int32_t i = 0; i < n; ++i) {
    std::string entry = t.entry;
    const size_t hash = entry.find('#');
    if (hash != std::string::npos) entry.replace(hash, 1, std::to_string(i));
    text += entry + (i + 1 < n ? t.separator : "") + "\n";
  }
  return text + t.tail;
}

TEST_F(ZorReader, FullTablesStoreAnErrorAndNothingBeyondThem) {
  // The start-condition item and the option are complete entries that parse on their own.
  const std::string item = "SSL \"s\" VAR_PARAM \"\" EVAL 0 VALUE_TO_CHECK \"\" INI_INDEX 0 LINK 0";
  const std::string option = "PLAYERTEXT \"p\" LINKTO \"l\" NOTES \"\"";
  const std::string event = "TIMEEVENT FIXED_PARAM_NAME = \"ev\", ENUM = 0 ISRANDOMINTERVAL = FALSE "
                            "INTERVAL = 1 CODE = { ";
  // The variables tail adds the header because a VARS block alone is an invalid Main. A float node
  // section alone parses, so the float texts case needs no header.
  const Table tables[] = {
      {"nodes", kHeader, "NODE \"n#\" NOTES \"\" { NPCTEXT \"\" OPTIONS { } }", "", "", MaxNodes,
       zeTooManyNodes, [] { return CurrentDialog.NodeCount; }, "too many nodes (limit 513)"},
      {"options", "NODE \"Big\" NOTES \"\" { NPCTEXT \"\" OPTIONS {", option, "", "} }", MaxOptions,
       zeTooManyOptions, [] { return CurrentDialog.Nodes[0]->OptionCount; },
       "too many options in node Big (limit 513)"},
      {"conditions",
       "NODE \"Big\" NOTES \"\" { NPCTEXT \"\" OPTIONS { PLAYERTEXT \"\" LINKTO \"\" CONDITIONS {",
       "GLOBAL_VARIABLE v# == 1", ",", "} NOTES \"\" } }", MaxConditions, zeTooManyConditions,
       [] { return CurrentDialog.Nodes[0]->Options[0]->ConditionCount; },
       "too many conditions in an option of node Big (limit 65)"},
      {"skill checks", "NODE \"Big\" NOTES \"\"",
       "DEFINE_SKILL_CHECK s# { SKILL_NUM = 1; DIFFICULTY_MODIFIER = 0; ONSUCCESS => a; "
       "ONFAILURE => b; }",
       "", "{ NPCTEXT \"\" OPTIONS { } }", MaxSkillChecks, zeTooManySkillChecks,
       [] { return CurrentDialog.Nodes[0]->SkillCheckCount; },
       "too many skill checks in node Big (limit 21)"},
      {"variables", "VARS {", "VAR v#;", "", std::string("}\n") + kHeader, MaxVariables,
       zeTooManyVariables, [] { return CurrentDialog.VariableCount; },
       "too many variables (limit 1001)"},
      {"custom procedures", kHeader, "CUSTOM_PROC p# ASSOCIATE_NODE 0 { \"x\" }", "", "",
       MaxCustomProcs, zeTooManyCustomProcs, [] { return CurrentDialog.CustomProcCount; },
       "too many custom procedures (limit 401)"},
      {"float nodes", kHeader, "FLOATNODE \"f#\" NOTES \"\" { }", "", "", MaxFloatNodes,
       zeTooManyFloatNodes, [] { return CurrentDialog.FloatNodeCount; },
       "too many float nodes (limit 513)"},
      {"float texts", "FLOATNODE \"Chat\" NOTES \"\" {", "\"t#\"", ",", "}", MaxFloatTexts,
       zeTooManyFloatTexts, [] { return CurrentDialog.FloatNodes[0]->TextCount; },
       "too many texts in float node Chat (limit 257)"},
      {"timed events", "DEFAULT_EVENT = 0", event + "\"x\" }", "", "", MaxTimedEvents,
       zeTooManyTimedEvents, [] { return CurrentDialog.TimedEventCount; },
       "too many timed events (limit 129)"},
      {"code lines", "DEFAULT_EVENT = 0 " + event, "\"line#\"", ",", "}", MaxEventCodeLines,
       zeTooManyEventCodeLines, [] { return CurrentDialog.TimedEvents[0]->CodeLineCount; },
       "too many code lines in timed event ev (limit 65)"},
      {"start conditions", "START_CONDITIONS DEFAULT_CONDITION 0 {",
       "COND TARGET_NODE \"t\" { " + item + " }", ",", "};", MaxStartConditions,
       zeTooManyStartConditions, [] { return CurrentDialog.StartConditionCount; },
       "too many start conditions (limit 513)"},
      {"start condition items", "START_CONDITIONS DEFAULT_CONDITION 0 { COND TARGET_NODE \"Home\" {",
       item, ",", "} };", MaxCondItems, zeTooManyCondItems,
       [] { return CurrentDialog.StartConditions[0]->ItemCount; },
       "too many items in the start condition of node Home (limit 31)"},
  };
  for (const Table& t : tables) {
    SCOPED_TRACE(t.name);
    const size_t recordsBefore = RecordCount();
    // Exactly capacity entries fill the table without an error.
    EXPECT_EQ(Parse(Entries(t, t.capacity)), std::vector<Err>{});
    EXPECT_EQ(t.count(), t.capacity);
    // RecordCount is sampled before and after a full table. The growth it measures is compared
    // with the overflow runs below.
    const size_t recordsOfAFullTable = RecordCount();
    // Entries past the table: read, not stored, reported once at the first one's first token;
    // the rest is still read, and none of them is kept in a record of its own.
    for (const int32_t more : {1, 200}) {
      SCOPED_TRACE(more);
      const size_t before = RecordCount();
      // The first extra entry has index capacity, so Entries puts it on line capacity + 2. One
      // error is stored there for 1 extra entry or for 200.
      ASSERT_EQ(Parse(Entries(t, t.capacity + more) +
                      "\nNPCNAME \"after\" LOCATION \"\" DESCRIPTION \"\" UNKNOWN_DESC \"\" "
                      "KNOWN_DESC \"\" DETAILED_DESC \"\""),
                (std::vector<Err>{{t.code, t.capacity + 2, 1}}));
      EXPECT_FALSE(reader_->Successful());
      EXPECT_EQ(t.count(), t.capacity);
      EXPECT_EQ(Message(0), t.message);
      // The header after the overflow is still read, so the parse goes on past the dropped
      // entries.
      EXPECT_EQ(CurrentDialog.NPCName, "after");
      // Overflowing by any number grows RecordCount by the same amount as the full table, so the
      // dropped entries leave no records.
      EXPECT_EQ(RecordCount() - before, recordsOfAFullTable - recordsBefore);
    }
  }
}

TEST_F(ZorReader, EntriesOfADroppedEntryAreDroppedUnreported) {
  // A node past the full node table, with more options than a node holds, each with more
  // conditions than an option holds: one error, for the node.
  std::string source;
  for (int32_t i = 0; i < MaxNodes; ++i) source += "NODE \"n" + std::to_string(i) + "\" NOTES \"\" { NPCTEXT \"\" OPTIONS { } }\n";
  // conditions holds MaxConditions + 1 conditions, one more than an option takes.
  std::string conditions = "GLOBAL_VARIABLE v == 1";
  for (int32_t i = 0; i < MaxConditions; ++i) conditions += ", GLOBAL_VARIABLE v == 1";
  source += "NODE \"late\" NOTES \"\"";
  // MaxSkillChecks + 1 skill checks, one more than a node takes.
  for (int32_t i = 0; i <= MaxSkillChecks; ++i)
    source += " DEFINE_SKILL_CHECK s { SKILL_NUM = 1; DIFFICULTY_MODIFIER = 0; ONSUCCESS => a; ONFAILURE => b; }";
  source += " { NPCTEXT \"\" OPTIONS {\n";
  for (int32_t i = 0; i <= MaxOptions; ++i)
    source += "PLAYERTEXT \"p\" LINKTO \"l\" CONDITIONS { " + conditions + " } NOTES \"\"\n";
  source += "} }\n";
  // The same below a full float node table and a full timed event table.
  for (int32_t i = 0; i <= MaxFloatNodes; ++i) {
    source += "FLOATNODE \"f\" NOTES \"\" { \"\"";
    // Only the last float node, the one past the table, has more texts than a float node takes.
    if (i == MaxFloatNodes)
      for (int32_t j = 0; j < MaxFloatTexts; ++j) source += ", \"\"";
    source += " }\n";
  }
  source += "DEFAULT_EVENT = 0\n";
  for (int32_t i = 0; i <= MaxTimedEvents; ++i) {
    source += "TIMEEVENT FIXED_PARAM_NAME = \"e\", ENUM = 0 ISRANDOMINTERVAL = FALSE INTERVAL = 1 CODE = { \"x\"";
    // Only the last timed event, the one past the table, has more code lines than an event takes.
    if (i == MaxTimedEvents)
      for (int32_t j = 0; j < MaxEventCodeLines; ++j) source += ", \"x\"";
    source += " }\n";
  }
  const int32_t nodeLine = MaxNodes + 1;
  // After the late node come MaxOptions + 1 option lines and a "} }" line. The float nodes then
  // start at nodeLine + MaxOptions + 3, and float node number MaxFloatNodes is MaxFloatNodes lines
  // further on.
  const int32_t floatLine = nodeLine + MaxOptions + 3 + MaxFloatNodes;
  // After the DEFAULT_EVENT line at floatLine + 1, the events start at floatLine + 2, so event
  // number MaxTimedEvents is on floatLine + 2 + MaxTimedEvents.
  const int32_t eventLine = floatLine + 2 + MaxTimedEvents;
  // Only the three dropped entries are reported. Their overfull options, conditions, skill checks,
  // texts and code lines add no errors.
  EXPECT_EQ(Parse(source), (std::vector<Err>{{zeTooManyNodes, nodeLine, 1},
                                             {zeTooManyFloatNodes, floatLine, 1},
                                             {zeTooManyTimedEvents, eventLine, 1}}));
  EXPECT_EQ(CurrentDialog.NodeCount, MaxNodes);
  EXPECT_EQ(CurrentDialog.FloatNodeCount, MaxFloatNodes);
  EXPECT_EQ(CurrentDialog.TimedEventCount, MaxTimedEvents);
}

TEST_F(ZorReader, ATableFilledAfreshIsReportedAgainWhenItOverflowsAgain) {
  std::string section = "DEFAULT_EVENT = 0\n";
  for (int32_t i = 0; i <= MaxTimedEvents; ++i)
    section += "TIMEEVENT FIXED_PARAM_NAME = \"e\", ENUM = 0 ISRANDOMINTERVAL = FALSE INTERVAL = 1 CODE = { \"x\" }\n";
  // One section spans MaxTimedEvents + 2 lines: the DEFAULT_EVENT line and MaxTimedEvents + 1
  // events.
  const int32_t lines = MaxTimedEvents + 2;
  // In each section the extra event is on its section's line MaxTimedEvents + 2. The second
  // section starts after lines, so its error is offset by lines.
  EXPECT_EQ(Parse(section + section), (std::vector<Err>{{zeTooManyTimedEvents, MaxTimedEvents + 2, 1},
                                                        {zeTooManyTimedEvents, lines + MaxTimedEvents + 2, 1}}));
}

TEST_F(ZorReader, FullCustomProcedureTableStillDropsRepeatedNamesSilently) {
  std::string source;
  for (int32_t i = 0; i < MaxCustomProcs; ++i)
    source += "CUSTOM_PROC p" + std::to_string(i) + " ASSOCIATE_NODE 0 { \"x\" }\n";
  source += "CUSTOM_PROC p0 ASSOCIATE_NODE 5 { \"again\" }\n";
  // A full table would report a new name. A repeat of p0 is dropped as a duplicate first, with no
  // error.
  EXPECT_EQ(Parse(source), std::vector<Err>{});
  EXPECT_EQ(CurrentDialog.CustomProcCount, MaxCustomProcs);
  // The first p0 keeps NodeIndex 0, not the 5 of the repeat.
  EXPECT_EQ(CurrentDialog.CustomProcs[0]->NodeIndex, 0);
}

TEST_F(ZorReader, NumbersWithoutAValueStoreAnErrorAndTheParseGoesOn) {
  const std::string source =
      "VARS { VAR f = 1.5F; VAR g = 2.5; VAR big = 2147483648; VAR low = -2147483648; }\n"
      "NODE \"n\" NOTES \"\" { NPCTEXT \"\" OPTIONS {\n"
      "INT = 99999999999 PLAYERTEXT \"p\" LINKTO \"l\" NOTES \"\" } }";
  // Three bad numbers give three errors, and the parse reaches the option after them.
  EXPECT_EQ(Parse(source), (std::vector<Err>{{zeBadFloat, 1, 17},
                                             {zeBadInteger, 1, 46},
                                             {zeBadInteger, 3, 7}}));
  EXPECT_EQ(Message(0), "invalid float value: 1.5F");
  EXPECT_EQ(Message(1), "integer value outside 32 bits: 2147483648");
  EXPECT_EQ(Message(2), "integer value outside 32 bits: 99999999999");
  ASSERT_EQ(CurrentDialog.VariableCount, 4);
  // A variable whose value is bad is still stored, with ValueType -1 and no value.
  EXPECT_EQ(CurrentDialog.Variables[0]->ValueType, -1);
  EXPECT_TRUE(CurrentDialog.Variables[0]->Value.IsEmpty());
  EXPECT_EQ(CurrentDialog.Variables[1]->Value.AsDouble(), 2.5);
  EXPECT_EQ(CurrentDialog.Variables[2]->ValueType, -1);
  // 2147483648 is rejected while -2147483648 is taken. It is written as -2147483647 - 1 because
  // the literal 2147483648 does not fit an int.
  EXPECT_EQ(CurrentDialog.Variables[3]->Value.AsInteger(), -2147483647 - 1);
  ASSERT_EQ(CurrentDialog.NodeCount, 1);
  // The bad INT leaves the default Intelligence 4, and the rest of the option is read.
  EXPECT_EQ(OptionAt(0, 0).Intelligence, 4);
  EXPECT_EQ(OptionAt(0, 0).PlayerText, "p");
}

TEST_F(ZorReader, ErrorTextsAndVersion) {
  TZOR reader;
  const std::pair<int32_t, const char*> texts[] = {
      {0, "EOF expected"},
      {1, "identifier expected"},
      {2, "integer value expected"},
      {3, "_float expected"},
      {4, "string constant expected"},
      {5, "HexLiteral expected"},
      {6, "\"==\" expected"},
      {17, "\"=\" expected"},
      {32, "\",\" expected"},
      {58, "\"=>\" expected"},
      {82, "\"DETAILED_DESC\" expected"},
      {83, "not expected"},
      {84, "invalid TimedEventData"},
      {85, "invalid Node"},
      {86, "invalid _variable"},
      {87, "invalid Options"},
      {88, "invalid Options"},
      {89, "invalid Options"},
      {90, "invalid Condition"},
      {91, "invalid Condition"},
      {92, "invalid Main"},
      {500, "Error: 500"},
  };
  for (const auto& [code, text] : texts) EXPECT_EQ(reader.ErrorMessage(code, ""), text) << code;
  // Data made only of blanks and tabs adds nothing to the message.
  EXPECT_EQ(reader.ErrorMessage(500, " \t"), "Error: 500");
  // Other data is appended in parentheses, as written, with its blanks kept.
  EXPECT_EQ(reader.ErrorMessage(500, " x "), "Error: 500 ( x )");
  reader.OnCustomError = [](ddf::TCocoRGrammar*, int32_t code, const std::string& data) {
    return "custom " + std::to_string(code) + data;
  };
  // With OnCustomError set, code 500, which has no built-in text, goes to the callback.
  EXPECT_EQ(reader.ErrorMessage(500, "!"), "custom 500!");
  // A code with a built-in text keeps it, and the callback is not used.
  EXPECT_EQ(reader.ErrorMessage(92, "!"), "invalid Main");

  EXPECT_EQ(reader.GetVersion(), "Version: 1.0 Release 0 Build 252");
  reader.SetVersion("anything");
  // SetVersion leaves the version text unchanged.
  EXPECT_EQ(reader.GetVersion(), "Version: 1.0 Release 0 Build 252");

  // Over symbols -1 to 96, set 1 holds exactly the seven symbols that can start a section, and set
  // 0 holds only EOF.
  for (int32_t sym = -1; sym <= 96; ++sym) {
    const bool start = sym == zkNpcName || sym == zkNode || sym == zkCustomProc ||
                       sym == zkFloatNode || sym == zkDefaultEvent || sym == zkStartConditions ||
                       sym == zkExecScriptCode;
    EXPECT_EQ(reader.InSymbolSet(1, sym), start) << sym;
    EXPECT_EQ(reader.InSymbolSet(0, sym), sym == zkEOF) << sym;
  }
  EXPECT_NO_THROW(reader.GetScanner());
}

}  // namespace
}  // namespace zor
