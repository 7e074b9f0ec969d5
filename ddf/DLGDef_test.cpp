#include "ddf/DLGDef.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "ddf/test_support.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace ddf {
namespace {

using test::TTempFolder;

// A header whose output files and template lie in the current (temporary) folder.
const std::string kHeader =
    "MSGOutputName = \"t.msg\" SCROutputName = \"t.ssl\" ScriptTemplate = \"t.tpl\" "
    "ScriptID = T\r\n";

// One parse of a DDF text in a fresh temporary folder, with a template of the node procedures.
class TParse {
 public:
  TTempFolder tmp;
  TDLGDef g;
  bool fileError = false;
  std::string textError;  // the message when the writer refused the model

  explicit TParse(const std::string& source, const std::string& tpl = "##NODEPROCS##") {
    platform::WriteFileBytes("t.tpl", tpl);
    g.Scanner->SourceStream.Assign(source);
    try {
      g.Execute();
    } catch (const platform::FileError&) {
      fileError = true;
    } catch (const platform::TextError& e) {
      textError = e.what();
    }
  }
  // The stored errors as "code@line:col".
  std::vector<std::string> Errors() const { return test::ErrorPositions(g); }
  const TDdfModel& M() const { return g.Model; }
};

std::string Dialogue(const std::string& nodes) { return "dialogue: begin\r\n" + nodes + "end\r\n"; }

std::string Node(const std::string& name, int startNum, const std::string& body) {
  return name + ": StartNum=" + std::to_string(startNum) + "; begin " + body + " end\r\n";
}

TEST(DLGDefTest, SyntaxErrors) {
  struct Case {
    const char* name;
    std::string body;  // after the header line
    std::vector<std::string> errors;
  };
  const Case cases[] = {
      {"clean", Dialogue(Node("N", 200, "NPC: \"a\";")), {}},
      {"keywords in any case", "DiAlOgUe: bEgIn n: startnum=1; BEGIN npc: \"a\"; player [INT=1] "
                               "[Reaction=good]: \"b\", goto=>n; End END",
       {}},
      {"10 -20 is one integer", "timed_events_block default_event=0; begin time_event E=1; "
                                "interval 10 -20; code begin \"x;\" end end",
       {"16@2:72"}},
      {"condition without parentheses",
       Dialogue(Node("N", 1, "NPC: \"a\"; Player [int=1] [reaction=GOOD] condition: "
                             "dude_is_female: \"b\", Goto=>N;")),
       {"45@3:75"}},
      {"body neither NPC nor RANDOMFLOATS", Dialogue(Node("N", 1, "Say: \"a\";")), {"83@3:23", "69@3:28"}},
      {"reaction word", Dialogue(Node("N", 1, "NPC: \"a\"; Player [int=1] [reaction=ANGRY]: "
                                              "\"b\", Goto=>N;")),
       {"78@3:58"}},
      {"dollar without a name", "variable $;", {"95@2:11"}},
      {"dollar and a number", Dialogue(Node("N", 1, "NPC: \"a\" + $1x;")), {"95@3:34"}},
      {"dollar and a name", Dialogue(Node("N", 1, "NPC: \"a\" + $x;")), {}},
      {"first item of a message text", Dialogue(Node("N", 1, "NPC: 12;")), {"80@3:28"}},
      {"argument in a condition",
       Dialogue(Node("N", 1, "NPC: \"a\"; Player [int=1] [reaction=GOOD] condition: "
                             "(f(1.5)): \"b\", Goto=>N;")),
       {"82@3:78"}},
      {"compared value",
       Dialogue(Node("N", 1, "NPC: \"a\"; Player [int=1] [reaction=GOOD] condition: "
                             "(x == 1.5): \"b\", Goto=>N;")),
       {"79@3:81"}},
      {"variable value", "variable a = b;", {"84@2:15"}},
      {"empty start nodes", "StartNodes begin end", {"85@2:19"}},
      {"missing semicolon", Dialogue(Node("N", 1, "NPC: \"a\" end\r\nM: StartNum=2; begin NPC: \"b\";")),
       {"16@3:32"}},
      {"text after the last section", Dialogue(Node("N", 1, "NPC: \"a\";")) + "end end", {"99@5:2"}},
  };
  for (const Case& c : cases) {
    TParse p(kHeader + c.body);
    EXPECT_EQ(p.Errors(), c.errors) << c.name;
    EXPECT_FALSE(p.fileError) << c.name;
  }
}

// A 0 or Ctrl-Z byte ends the text only where nothing but blanks and such bytes follow it;
// anywhere else it is an error at its place, since the scanner reads nothing after it. A block
// comment that the end of the text leaves open is an error where it opens. Nothing is written.
TEST(DLGDefTest, EndMarkersAndOpenCommentsThatCutTheTextShortAreErrors) {
  struct Case {
    const char* name;
    std::string after;  // after a dialogue of one node (lines 2 to 4)
    std::vector<std::string> errors;
    std::string data;  // of the last error
  };
  const std::string messages = "Messages { AddMsg 300, \"x\"; }\r\n";
  const Case cases[] = {
      {"Ctrl-Z between sections", "\x1a\r\n" + messages, {"99@5:2"}, "a Ctrl-Z byte with text after it"},
      {"0 byte between sections", std::string("\0 ", 2) + messages, {"99@5:2"}, "a 0 byte with text after it"},
      {"0 byte in a line comment", std::string("// note \0 more\r\n", 16) + messages, {"99@5:10"},
       "a 0 byte with text after it"},
      {"Ctrl-Z in a block comment", "/* a \x1a */ " + messages, {"99@5:7"}, "a Ctrl-Z byte with text after it"},
      {"end markers and blanks at the end", messages + std::string("\x1a \r\n\t\0\x1a\0", 8), {}, ""},
      {"Ctrl-Z at the very end", messages + "\x1a", {}, ""},
      {"line comment at the end", messages + "// last", {}, ""},
      {"block comment open at the end", messages + "  /* the rest", {"98@6:4"}, ""},
      {"block comment open up to a final Ctrl-Z", "/* x\r\n" + messages + "\x1a\r\n", {"98@5:2"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TParse p(kHeader + Dialogue(Node("N", 200, "NPC: \"a\";")) + c.after);
    EXPECT_EQ(p.Errors(), c.errors);
    if (!c.errors.empty()) {
      EXPECT_EQ(p.g.Errors.back().Data, c.data);
      EXPECT_FALSE(platform::FileExists("t.msg"));
      EXPECT_FALSE(platform::FileExists("t.ssl"));
    } else {
      EXPECT_EQ(p.M().DdfMessageCount(), 2);
      EXPECT_TRUE(platform::FileExists("t.msg"));
    }
  }
  EXPECT_EQ(TDLGDef().ErrorMessage(erCommentNotClosed, ""), "comment not closed");
  EXPECT_EQ(TDLGDef().ErrorMessage(erSectionExpected, "a Ctrl-Z byte with text after it"),
            "end of text or a section expected: a Ctrl-Z byte with text after it");
  // Inside a production the byte is the place of that production's error as well.
  TParse q(kHeader + Dialogue(Node("A", 200, "NPC: \"a\";") + std::string("\0", 1) + Node("B", 210, "NPC: \"b\";")));
  EXPECT_EQ(q.Errors(), (std::vector<std::string>{"20@4:2", "99@4:2"}));
}

// Every number stands once in the message file, since the game's loader keeps one text per
// number: a text given a number that another text holds is an error at it, naming both. Equal
// texts still share their number.
TEST(DLGDefTest, AMessageNumberGivenTwiceIsAnErrorThatNamesBothTexts) {
  const std::string desc = "descproc begin; unknown = \"u\" known = \"k\" detailed = \"d\" end;\r\n";
  std::string many = "\"t0\"";
  for (int i = 1; i < 22; ++i) many += " + \"t" + std::to_string(i) + "\"";
  struct Case {
    const char* name;
    std::string body;
    std::vector<std::string> errors;
  };
  const Case cases[] = {
      {"the same StartNum", Dialogue(Node("A", 200, "NPC: \"a\";") + Node("B", 200, "NPC: \"b\";")), {"97@4:30"}},
      {"22 texts in a range of 10, told once",
       Dialogue(Node("A", 200, "NPC: " + many + ";") + Node("B", 210, "NPC: \"b\" + \"c\";")), {"97@4:30"}},
      {"a float node in another node's range",
       Dialogue(Node("A", 200, "NPC: \"a\" + \"b\";") + Node("F", 201, "RandomFloats(\"x\")")), {"97@4:38"}},
      {"an AddMsg on the look-at text", desc + "Messages { AddMsg 101, \"x\"; }", {"97@3:25"}},
      {"the look-at text on an AddMsg", "Messages { AddMsg 101, \"x\"; }\r\n" + desc, {"97@3:40"}},
      {"equal texts share a number",
       desc + Dialogue(Node("A", 200, "NPC: \"k\" + \"a\";") + Node("B", 200, "NPC: \"a\";")) +
           "Messages { AddMsg 101, \"k\"; AddMsg 200, \"a\"; }",
       {}},
      {"a float text repeated at its own number", Dialogue(Node("F", 200, "RandomFloats(\"x\", \"x\")")), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TParse p(kHeader + c.body);
    EXPECT_EQ(p.Errors(), c.errors);
    EXPECT_EQ(platform::FileExists("t.msg"), c.errors.empty());
  }
  TParse p(kHeader + desc + "Messages { AddMsg 101, \"Hello\"; }");
  ASSERT_EQ(p.g.Errors.size(), 1u);
  EXPECT_EQ(p.g.ErrorMessage(erMessageNumberTaken, p.g.Errors[0].Data),
            "message number 101 is taken by \"k\" (DESCPROC KNOWN, line 2): \"Hello\" (ADDMSG) needs a number of its "
            "own, since the game keeps one text per number");
  TParse q(kHeader + Dialogue(Node("A", 200, "NPC: \"Hi there\";") + Node("B", 200, "NPC: \"Bye\";")));
  ASSERT_EQ(q.g.Errors.size(), 1u);
  EXPECT_EQ(q.g.Errors[0].Data,
            "message number 200 is taken by \"Hi there\" (node A, line 3): \"Bye\" (node B) needs a number of its own, "
            "since the game keeps one text per number");
}

// A text with errors replaces no output, wherever its parse stopped, and leaves no temporary file.
TEST(DLGDefTest, ATextWithErrorsWritesNothing) {
  const std::string body = Dialogue(Node("N", 200, "NPC: \"a\";"));
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"a missing END before a Ctrl-Z", kHeader + "dialogue: begin\r\nN: StartNum=1; begin NPC: \"a\";\r\n\x1a"},
      {"a bad header line",
       "MSGOutputName = \"t.msg\" SCROutputName = t.ssl ScriptTemplate = \"t.tpl\" ScriptID = T\r\n" + body},
      {"a bad variable on the last line", kHeader + body + "variable a = b;\r\n"},
      {"a skill field outside the map",
       kHeader + Dialogue("N: StartNum=1; begin addskillcheck S { field = CHECK_FIELD_SKILL_science modifier = 0 "
                          "onsuccess => N onfailure => N } NPC: \"a\"; end\r\n")},
      {"a default event that names none",
       kHeader + "timed_events_block default_event=3; begin time_event A=1; interval 1; code begin \"x;\" end end\r\n" +
           body},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TTempFolder tmp;
    platform::WriteFileBytes("t.tpl", "##NODEPROCS##");
    platform::WriteFileBytes("t.msg", "earlier msg");
    platform::WriteFileBytes("t.ssl", "earlier ssl");
    TDLGDef g;
    g.Scanner->SourceStream.Assign(c.text);
    g.Execute();
    EXPECT_FALSE(g.Errors.empty());
    EXPECT_NE(g.ListStream.Bytes.find("*****"), std::string::npos);
    EXPECT_EQ(platform::ReadFileBytes("t.msg"), "earlier msg");
    EXPECT_EQ(platform::ReadFileBytes("t.ssl"), "earlier ssl");
    EXPECT_FALSE(platform::FileExists(kTempCodeFile));
    EXPECT_FALSE(platform::FileExists(kTempProcNamesFile));
  }
}

// A run that fails on the way removes the temporary files it made; a refused message text still
// leaves its listing, which names the refusal.
TEST(DLGDefTest, AFailedWriteLeavesNoTemporaryFiles) {
  const std::string body = Dialogue(Node("N", 200, "NPC: \"a\";"));
  for (const std::string header :
       {"MSGOutputName = \"t.msg\" SCROutputName = \"t.ssl\" ScriptTemplate = \"none.tpl\" ScriptID = T\r\n",
        "MSGOutputName = \"nodir/t.msg\" SCROutputName = \"t.ssl\" ScriptTemplate = \"t.tpl\" ScriptID = T\r\n"}) {
    SCOPED_TRACE(header);
    TParse p(header + body);
    EXPECT_TRUE(p.fileError);
    EXPECT_FALSE(platform::FileExists(kTempCodeFile));
    EXPECT_FALSE(platform::FileExists(kTempProcNamesFile));
    EXPECT_FALSE(platform::FileExists("t.ssl"));
    EXPECT_EQ(p.g.StoppedBy, "");
  }
  TParse refused(kHeader + Dialogue(Node("N", 200, "NPC: \"a}z\";")));
  EXPECT_NE(refused.textError, "");
  EXPECT_EQ(refused.g.StoppedBy, refused.textError);
  EXPECT_FALSE(platform::FileExists(kTempCodeFile));
  EXPECT_FALSE(platform::FileExists(kTempProcNamesFile));
  const std::string& listing = refused.g.ListStream.Bytes;
  EXPECT_NE(listing.find("    3  N: StartNum=200;"), std::string::npos) << listing;
  EXPECT_NE(listing.find("*****  " + refused.textError + "\r\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("    1 error"), std::string::npos) << listing;
}

TEST(DLGDefTest, IntegerBeyond32BitsIsAnError) {
  TParse p(kHeader + "dialogue: begin N: StartNum=99999999999; begin NPC: \"a\"; end end");
  EXPECT_EQ(p.Errors(), std::vector<std::string>{"89@2:30"});
  EXPECT_EQ(p.g.ErrorMessage(erIntegerRange, ""), "integer value out of range");
  EXPECT_EQ(p.M().DdfMessages()[0].Number, 0);
}

// Message numbers are 32-bit: a new text that would get a number past 2147483647 is an error at
// its string, and keeps the last number instead of wrapping to a negative one.
TEST(DLGDefTest, MessageNumbersPastTheRangeAreErrors) {
  TParse p(kHeader + Dialogue(Node("N", 2147483646, "NPC: \"a\" + \"b\" + \"a\" + \"c\";")));
  EXPECT_EQ(p.Errors(), std::vector<std::string>{"90@3:55"});
  EXPECT_EQ(p.g.ErrorMessage(erMessageNumberRange, ""), "message number out of range");
  std::vector<int32_t> numbers;
  for (const msgdata& m : p.M().DdfMessages()) numbers.push_back(m.Number);
  EXPECT_EQ(numbers, (std::vector<int32_t>{2147483646, 2147483647, 2147483647}));
  // A later node starts afresh.
  TParse q(kHeader + Dialogue(Node("N", 2147483647, "NPC: \"a\";") + Node("M", 5, "NPC: \"b\" + \"c\";")));
  EXPECT_EQ(q.Errors(), std::vector<std::string>{});
  // Random floats that start at the lowest number and take none would end below it.
  TParse r(kHeader + Dialogue(Node("F", -2147483647 - 1, "RANDOMFLOATS ( dude_name )")));
  EXPECT_EQ(r.Errors(), std::vector<std::string>{"90@3:58"});
}

TEST(DLGDefTest, EmptyTextStoresInvalidMainAndWritesNothing) {
  TParse p("");
  EXPECT_EQ(p.Errors(), std::vector<std::string>{"86@1:2"});
  // A text with errors replaces no output: the writer looks for no message file name.
  EXPECT_FALSE(p.fileError);
}

TEST(DLGDefTest, Intervals) {
  const std::string events =
      "timed_events_block default_event=0; begin\r\n"
      "time_event A=1; interval 10 - 20; code begin \"x;\" end\r\n"
      "time_event B=2; interval 5; code begin \"y;\", \"z;\" end\r\n"
      "end";
  TParse p(kHeader + events);
  ASSERT_EQ(p.M().DdfTimedEventCount(), 2);
  EXPECT_EQ(p.M().DdfTimedEvents[0].Interval, 10);
  EXPECT_EQ(p.M().DdfTimedEvents[0].IntervalMax, 20);
  EXPECT_EQ(p.M().DdfTimedEvents[1].IntervalMax, -1);
  EXPECT_EQ(p.M().DdfTimedEvents[1].Code, (platform::StringList{"y;", "z;"}));
  EXPECT_EQ(p.M().DdfDefaultEvent, 0);

  TParse q(kHeader + "timed_events_block default_event=0; begin time_event A=1; interval 10 -20;");
  ASSERT_EQ(q.M().DdfTimedEventCount(), 1);
  EXPECT_EQ(q.M().DdfTimedEvents[0].Interval, 10);
  EXPECT_EQ(q.M().DdfTimedEvents[0].IntervalMax, -1);
}

TEST(DLGDefTest, ConditionTexts) {
  TParse p(kHeader +
           Dialogue(Node("N", 1,
                         "NPC: \"a\";\r\n"
                         "Player [int=1] [reaction=GOOD] condition: (local_var(3) >= 2) and "
                         "(dude_is_male): \"b\", Goto=>N;\r\n"
                         "Player [int=1] [reaction=GOOD] condition: (has(dude_obj, \"P \\\"x\\\"\")) "
                         "or (v != \"a\\\"b\") or (default): \"c\", Goto=>N;")));
  EXPECT_TRUE(p.Errors().empty());
  const auto& options = p.M().DdfNodes[0].Options;
  ASSERT_EQ(options.size(), 2u);
  EXPECT_EQ(options[0].ConditionText, "(local_var(3)>=2) and (dude_is_male)");
  // A string argument keeps its quotes and escapes, as a compared string does: the call gets a
  // string, not a name made of its text.
  EXPECT_EQ(options[1].ConditionText, "(has(dude_obj,\"P \\\"x\\\"\")) or (v!=\"a\\\"b\") or (default)");
}

// A name that DDF would read as a keyword is written "$" and the name wherever a name stands.
TEST(DLGDefTest, DollarNamesAreNames) {
  TParse p(kHeader + "variable $Player = 1, local $Notes;\r\n" +
           Dialogue("$Code: StartNum=200; begin NPC: \"a\" + $Player + \"b\";\r\n"
                    "Player [int=1] [reaction=GOOD] condition: ($Player == $Interval) and (f($Notes)): \"c\", "
                    "Goto=>$Code;\r\nend\r\n") +
           "StartNodes begin Case ($Player > 1): $Code EndCase end");
  EXPECT_TRUE(p.Errors().empty());
  ASSERT_EQ(p.M().DdfVariableCount(), 2);
  EXPECT_EQ(p.M().DdfVariables[0].Name, "Player");
  EXPECT_EQ(p.M().DdfVariables[1].Name, "Notes");
  ASSERT_EQ(p.M().DdfNodeCount(), 1);
  const dialoguenode& node = p.M().DdfNodes[0];
  EXPECT_EQ(node.Name, "Code");
  EXPECT_NE(node.NPCMessage.find("+Player+"), std::string::npos) << node.NPCMessage;
  ASSERT_EQ(node.Options.size(), 1u);
  EXPECT_EQ(node.Options[0].ConditionText, "(Player==Interval) and (f(Notes))");
  EXPECT_EQ(node.Options[0].LinkTo, "Code");
  EXPECT_EQ(p.M().DdfStartNodes[0].TargetNode, "Code");
  // The names that the expressions use, where they stand.
  std::vector<std::string> used;
  for (const TDdfModel::TNameUse& use : p.M().NameUses) used.push_back(use.Name + (use.Call ? "(" : "") + (use.Text ? "@" : ""));
  EXPECT_EQ(used, (std::vector<std::string>{"Player@", "Player", "Interval", "f(", "Notes", "Player"}));

  TParse q(kHeader + "variable $ = 1, $3x;");
  EXPECT_EQ(q.Errors().size(), 2u);
}

TEST(DLGDefTest, StartNodes) {
  const std::string nodes = Dialogue(Node("A", 200, "NPC: \"a\";") + Node("B", 210, "NPC: \"b\";") +
                                     Node("C", 220, "NPC: \"c\";"));
  TParse p(kHeader + nodes + "StartNodes begin DefaultNode: A end\r\n" +
           "StartNodes begin Case (default): B EndCase Case (x == 1) and (y): C EndCase end");
  EXPECT_TRUE(p.Errors().empty());
  ASSERT_EQ(p.M().DdfStartNodeCount(), 2);  // the second section replaced the first
  EXPECT_EQ(p.M().DdfStartNodes[0].ConditionText, "(default)");
  EXPECT_EQ(p.M().DdfStartNodes[0].TargetNode, "B");
  EXPECT_EQ(p.M().DdfStartNodes[1].ConditionText, "(x==1) and (y)");

  TParse q(kHeader + "StartNodes begin DefaultNode: A end");
  ASSERT_EQ(q.M().DdfStartNodeCount(), 1);
  EXPECT_EQ(q.M().DdfStartNodes[0].ConditionText, "");
  EXPECT_EQ(q.M().DdfStartNodes[0].TargetNode, "A");
}

TEST(DLGDefTest, Variables) {
  TParse p(kHeader + "variable a, b;\r\nvariable local f = 1.5, import i = -3, export s = "
                     "\"x\\ny\", g = .5F;");
  EXPECT_TRUE(p.Errors().empty());
  const auto& v = p.M().DdfVariables;
  ASSERT_EQ(v.size(), 6u);
  EXPECT_EQ(v[0].Name, "a");
  EXPECT_EQ(v[0].Kind, vkPlain);
  EXPECT_EQ(v[0].ValueType, vtNone);
  EXPECT_EQ(v[1].Name, "b");
  EXPECT_EQ(v[2].Kind, vkLocal);
  EXPECT_EQ(v[2].ValueType, vtFloat);
  EXPECT_EQ(std::get<double>(v[2].Value), 1.5);
  EXPECT_EQ(v[3].Kind, vkImport);
  EXPECT_EQ(std::get<int32_t>(v[3].Value), -3);
  EXPECT_EQ(v[4].Kind, vkExport);
  EXPECT_EQ(std::get<std::string>(v[4].Value), "x\r\ny");
  EXPECT_EQ(std::get<double>(v[5].Value), 0.5);
}

TEST(DLGDefTest, DescProcNumbers) {
  TParse p(kHeader +
           "descproc begin; unknown = \"a\" known = \"b\" detailed = \"c\" end;\r\n" +
           Dialogue(Node("N", 200, "NPC: \"b\";")));
  ASSERT_EQ(p.M().DdfMessageCount(), 3);
  EXPECT_EQ(p.M().DdfMessages()[0].Number, 100);
  EXPECT_EQ(p.M().DdfMessages()[1].Number, 101);
  EXPECT_EQ(p.M().DdfMessages()[2].Number, 102);
  EXPECT_EQ(p.M().DdfNodes[0].NPCMessage, "101");

  // The template shows 100, 101 and 102 by number: a repeated or empty text stands at its own
  // number too, and a later repeat takes the first number.
  TParse q(kHeader + "descproc begin; unknown = \"a\" known = \"a\" detailed = \"\" end;\r\n" +
           Dialogue(Node("N", 200, "NPC: \"a\" + \"\";")));
  ASSERT_EQ(q.M().DdfMessageCount(), 3);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(q.M().DdfMessages()[static_cast<size_t>(i)].Number, 100 + i);
  EXPECT_EQ(q.M().DdfMessages()[1].Text, "a");
  EXPECT_EQ(q.M().DdfMessages()[2].Text, "");
  EXPECT_EQ(q.M().DdfNodes[0].NPCMessage, "mstr(100)+mstr(102)");
}

TEST(DLGDefTest, RandomFloatNodes) {
  TParse p(kHeader + Dialogue(Node("A", 200, "NPC: \"old\";") +
                              "F: StartNum=300; begin RandomFloats(\"x\", \"old\", \"y\" + z) end\r\n"));
  const dialoguenode& f = p.M().DdfNodes[1];
  EXPECT_TRUE(f.IsRandomFloats);
  // Each text has its own number in the node's range, the one that repeats "old" too.
  EXPECT_EQ(f.FirstFloatMsg, 300);
  EXPECT_EQ(f.LastFloatMsg, 302);
  EXPECT_EQ(p.M().DdfMessages()[1].Comment, "Node 1 [F]");
  EXPECT_EQ(p.M().DdfMessages()[2].Number, 301);
  EXPECT_EQ(p.M().DdfMessages()[2].Text, "old");
  EXPECT_TRUE(p.M().IsRandomFloatNode("F"));
  // A float node whose only text repeats an earlier one still has a range of one.
  TParse q(kHeader + Dialogue(Node("A", 200, "NPC: \"old\";") +
                              "F: StartNum=300; begin RandomFloats(\"old\") end\r\n"));
  EXPECT_EQ(q.M().DdfNodes[1].FirstFloatMsg, 300);
  EXPECT_EQ(q.M().DdfNodes[1].LastFloatMsg, 300);
  // A later node's repeat of the text keeps the first number.
  TParse r(kHeader + Dialogue("F: StartNum=300; begin RandomFloats(\"old\", \"old\") end\r\n" +
                              Node("A", 200, "NPC: \"old\";")));
  EXPECT_EQ(r.M().DdfNodes[0].LastFloatMsg, 301);
  EXPECT_EQ(r.M().DdfNodes[1].NPCMessage, "300");
}

// Both nodes are stored; the writer refuses them, since the script would get one procedure twice.
TEST(DLGDefTest, DuplicateNodesAreBothStoredAndRefusedByTheWriter) {
  TParse p(kHeader + Dialogue(Node("N", 200, "NPC: \"a\";") + Node("N", 210, "NPC: \"b\";")));
  EXPECT_TRUE(p.Errors().empty());
  EXPECT_EQ(p.M().DdfNodeCount(), 2);
  EXPECT_EQ(p.textError, "The node \"N\" and the node \"N\" are one name in the script, which takes only A-Z, "
                         "a-z, 0-9 and _ in names and does not tell case apart.");
  EXPECT_FALSE(platform::FileExists("t.ssl"));
}

TEST(DLGDefTest, NodeParts) {
  TParse p(kHeader +
           Dialogue("N: (\"The guard\") notes \"n1\\nn2\" StartNum=200;\r\n"
                    "add_new_proc P { \"a;\", \"b;\" }\r\n"
                    "begin\r\n"
                    "addskillcheck S { field = CHECK_FIELD_SKILL_SCIENCE modifier = -10 "
                    "onsuccess => A onfailure => B }\r\n"
                    "custom_code { \"c;\" }\r\n"
                    "NPC: \"hi\" female: dude_name + \"hi\";\r\n"
                    "Player [int=7] [reaction=BAD]: \"go\", Goto=>Node999 use_action P notes "
                    "\"x\";\r\n"
                    "end\r\n" +
                    Node("A", 300, "NPC: \"a\";") + Node("B", 310, "NPC: \"b\";")));
  EXPECT_TRUE(p.Errors().empty());
  const dialoguenode& n = p.M().DdfNodes[0];
  EXPECT_EQ(n.Remark, "The guard");
  EXPECT_EQ(n.Notes, "n1\r\nn2");
  EXPECT_EQ(n.CustomCode, "c;\r\n");
  EXPECT_EQ(n.NPCMessage, "200");
  EXPECT_EQ(n.FemaleMessage, "dude_name+mstr(200)"  /* the text repeats the NPC line */);
  EXPECT_EQ(p.M().DdfMessages()[0].Comment, "The guard");
  ASSERT_EQ(n.OptionCount(), 1);
  EXPECT_EQ(n.Options[0].Intelligence, 7);
  EXPECT_EQ(n.Options[0].Reaction, 3);
  EXPECT_EQ(n.Options[0].LinkTo, "Node999");
  EXPECT_EQ(n.Options[0].Notes, "x");
  ASSERT_EQ(p.M().DdfNewProcCount(), 1);
  EXPECT_EQ(p.M().DdfNewProcs[0].Code, "a;\r\nb;\r\n");
  ASSERT_EQ(p.M().DdfSkillCheckCount(), 1);
  const skillcheck& s = p.M().DdfSkillChecks[0];
  EXPECT_EQ(s.SkillNum, 13);
  EXPECT_EQ(s.DifficultyModifier, -10);
  EXPECT_EQ(s.SuccessNode, "A");
  EXPECT_EQ(s.FailureNode, "B");
}

TEST(DLGDefTest, WriterErrorsAreStoredAtTheirTokens) {
  TParse p(kHeader +
           "timed_events_block default_event=3; begin time_event A=1; interval 1; code begin "
           "\"x;\" end end\r\n" +
           Dialogue("N: StartNum=1; begin addskillcheck S { field = CHECK_FIELD_SKILL_science "
                    "modifier = 0 onsuccess => N onfailure => N } NPC: \"a\"; end\r\n"));
  EXPECT_EQ(p.Errors(), (std::vector<std::string>{"88@4:49", "87@2:35"}));
  EXPECT_EQ(p.g.ErrorMessage(87, p.g.Errors[1].Data), "default event 3 names no timed event");
  EXPECT_EQ(p.g.ErrorMessage(88, p.g.Errors[0].Data), "skill check S has an unknown skill field");
}

// A GOTO, start entry or skill check that calls a procedure the script would not have is an error
// at its target, and nothing is written; "Node999" and "Node998" are the template's, and a name
// in other case is the same procedure to the script.
TEST(DLGDefTest, TargetsThatNameNoProcedureAreStoredAndNothingIsWritten) {
  TParse p(kHeader + "StartNodes begin Case (x): Nobody EndCase Case (default): n EndCase end\r\n" +
           Dialogue("N: StartNum=200; begin addskillcheck S { field = CHECK_FIELD_SKILL_SCIENCE "
                    "modifier = 0 onsuccess => Node999 onfailure => Lost } NPC: \"a\";\r\n"
                    "Player [int=4] [reaction=GOOD]: \"b\", Goto=>Refsue;\r\n"
                    "Player [int=4] [reaction=GOOD]: \"c\", Goto=>s;\r\n"
                    "Player [int=4] [reaction=GOOD]: \"d\", Goto=>Node998; end\r\n"));
  EXPECT_EQ(p.Errors(), (std::vector<std::string>{"93@2:29", "93@4:124", "93@5:45"}));
  EXPECT_EQ(p.g.ErrorMessage(93, p.g.Errors[2].Data),
            "GOTO target Refsue names no node, skill check or procedure of the script");
  EXPECT_EQ(p.g.Errors[1].Data, "ONFAILURE target Lost");
  EXPECT_FALSE(platform::FileExists("t.ssl"));
  EXPECT_FALSE(platform::FileExists("t.msg"));
  EXPECT_FALSE(platform::FileExists(kTempCodeFile));
}

TEST(DLGDefTest, ErrorTexts) {
  TDLGDef g;
  const std::pair<int32_t, const char*> cases[] = {
      {0, "EOF expected"},
      {1, "identifier expected"},
      {2, "integer value expected"},
      {3, "_float expected"},
      {4, "string constant expected"},
      {5, "HexLiteral expected"},
      {6, "\"MSGOUTPUTNAME\" expected"},
      {16, "\";\" expected"},
      {26, "\"=>\" expected"},
      {33, "\",\" expected"},
      {52, "\"<=\" expected"},
      {76, "\"DEFAULTNODE\" expected"},
      {77, "not expected"},
      {78, "invalid PlayerOpt"},
      {79, "invalid Data"},
      {80, "invalid Stringdata"},
      {81, "invalid Stringdata"},
      {82, "invalid condsdata"},
      {83, "invalid Nodes"},
      {84, "invalid variabledef"},
      {85, "invalid StartNodes"},
      {86, "invalid Main"},
      {89, "integer value out of range"},
      {90, "message number out of range"},
      {91, "float value out of range of the script's 32-bit floats"},
      {92, "script identifier of letters, digits and _ expected"},
      {96, "Error: 96"},
      {-1, "Error: -1"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(g.ErrorMessage(code, ""), text) << code;
  EXPECT_EQ(g.ErrorMessage(93, "GOTO target X"), "GOTO target X names no node, skill check or procedure of the script");
  EXPECT_EQ(g.ErrorMessage(96, " \t"), "Error: 96");
  EXPECT_EQ(g.ErrorMessage(96, " x "), "Error: 96 ( x )");
  g.OnCustomError = [](TCocoRGrammar*, int32_t code, const std::string& data) {
    return "custom " + std::to_string(code) + data;
  };
  EXPECT_EQ(g.ErrorMessage(96, "!"), "custom 96!");
  EXPECT_EQ(g.ErrorMessage(86, "!"), "invalid Main");
}

TEST(DLGDefTest, Version) {
  TDLGDef g;
  EXPECT_EQ(g.GetVersion(), "Version: 1.0 Release 0 Build 306");
  g.SetVersion("2.0");
  EXPECT_EQ(g.GetVersion(), "Version: 1.0 Release 0 Build 306");
}

TEST(DLGDefTest, SymbolSets) {
  TDLGDef g;
  for (int32_t t = 0; t < 80; ++t) {
    EXPECT_EQ(g.InSymbolSet(TDLGDef::ssComparison, t), t >= 47 && t <= 52) << t;
    const bool section = t == 6 || t == 14 || t == 32 || t == 34 || t == 40 || t == 44 || t == 75;
    EXPECT_EQ(g.InSymbolSet(TDLGDef::ssSectionStart, t), section) << t;
  }
}

TEST(DLGDefTest, SecondParseStartsFromAnEmptyModel) {
  TTempFolder tmp;
  platform::WriteFileBytes("t.tpl", "##TIMED_EVENT_CODE##");
  TDLGDef g;
  g.Scanner->SourceStream.Assign(
      kHeader + "timed_events_block default_event=0; begin time_event A=1; interval 1; code "
                "begin \"x;\" end end");
  g.Execute();
  g.Scanner->SourceStream.Assign(kHeader);
  g.Execute();
  EXPECT_EQ(g.Model.DdfTimedEventCount(), 0);
  EXPECT_EQ(platform::ReadFileBytes("t.ssl"), "\r\n");
}

TEST(DLGDefTest, MessageTextsLiveInTheTextTheScannerReadAfterTheRun) {
  // A text without escapes is a view of the text read, not a copy; the model keeps that text
  // after the run has emptied the scanner's buffer and every other holder has let go of it.
  TTempFolder tmp;
  platform::WriteFileBytes("t.tpl", "##NODEPROCS##");
  auto model = std::make_unique<TDdfModel>();
  {
    TDLGDef g;
    const platform::SharedText text = platform::ShareText(
        kHeader + Dialogue(Node("N", 1, "NPC: \"hi\"; player [int=1] [reaction=good]: \"a\\nb\", goto=>N;")));
    g.Scanner->SourceStream.Assign(text);
    g.Execute();
    ASSERT_TRUE(g.Successful());
    EXPECT_TRUE(g.Scanner->SourceStream.Bytes().empty());
    const std::string_view first = g.Model.DdfMessages()[0].Text;
    EXPECT_EQ(first.data(), text->data() + text->find("hi"));
    *model = g.Model;
  }
  ASSERT_EQ(model->DdfMessageCount(), 2);
  EXPECT_EQ(model->DdfMessages()[0].Text, "hi");
  EXPECT_EQ(model->DdfMessages()[1].Text, "a\r\nb");
}

TEST(DLGDefTest, StringsOfEveryFormGiveTheirTexts) {
  // The scanner hands strings without escapes over as they stand in the buffer and the rest
  // through their escapes; either way the text is the string's value. Long strings are read
  // sixteen bytes at a time, so each form comes short and long.
  struct Case {
    std::string token, text;
  };
  const std::string pad(20, 'p');
  const Case forms[] = {
      {"\"plain\"", "plain"},
      {"\"say \\\"hi\\\"\"", "say \"hi\""},
      {"\"a\\\\b\"", "a\\b"},
      {"\"line\\nnext\"", "line\r\nnext"},
      {"\"tab\\tstays\"", "tab\\tstays"},
      {std::string("\"ctrl-z\x1A inside\""), std::string("ctrl-z\0 inside", 14)},
      {std::string("\"zero\0inside\"", 13), std::string("zero\0inside", 11)},
      {"\"\xE4\xF6 \xFF\"", "\xE4\xF6 \xFF"},
  };
  for (const Case& form : forms) {
    for (const bool longer : {false, true}) {
      const std::string token = longer ? "\"" + pad + form.token.substr(1) : form.token;
      const std::string text = longer ? pad + form.text : form.text;
      SCOPED_TRACE(token);
      TParse p(kHeader + Dialogue(Node("N", 1, "NPC: " + token + " + \"second\";")));
      ASSERT_EQ(p.M().DdfMessageCount(), 2);
      EXPECT_EQ(p.M().DdfMessages()[0].Text, text);
      EXPECT_EQ(p.M().DdfMessages()[1].Text, "second");
    }
  }
}

// Whole outputs of a fixture, compared byte for byte. With ZOR_GOLDEN_OUT set, the outputs are
// also copied into that folder, for review when a fixture changes.
class GoldenTest : public ::testing::Test {
 protected:
  void Compare(const std::string& actualPath, const std::string& fixture) {
    const std::string actual = platform::ReadFileBytes(actualPath);
    EXPECT_EQ(test::KeepGoldenOutput(actual, fixture), test::ReadFixture(fixture)) << fixture;
  }
  void CompareText(const std::string& actual, const std::string& fixture) {
    platform::WriteFileBytes("actual.tmp", actual);
    Compare("actual.tmp", fixture);
  }
  void CopyFixture(const std::string& name) {
    platform::WriteFileBytes(name, test::ReadFixture(name));
  }

 private:
  test::TFixedClock clock_;
};

TEST_F(GoldenTest, FullDialogue) {
  TTempFolder tmp;
  CopyFixture("full.ddf");
  CopyFixture("template.tpl");
  std::filesystem::create_directory("scripts");
  TDLGDef g;
  g.SourceFileName = "full.ddf";
  g.Execute();
  EXPECT_TRUE(g.Errors.empty());
  EXPECT_EQ(g.ListStream.Bytes, "");
  Compare("full.msg", "full.msg");
  Compare("scripts/full.ssl", "full.ssl");
  EXPECT_FALSE(platform::FileExists(kTempCodeFile));
  EXPECT_FALSE(platform::FileExists(kTempProcNamesFile));
}

TEST_F(GoldenTest, FullDialogueWithEverySwitch) {
  TTempFolder tmp;
  CopyFixture("full.ddf");
  CopyFixture("template.tpl");
  std::filesystem::create_directory("scripts");
  TDLGDef g;
  g.Writer.DebugNodes = true;
  g.Writer.WriteMsgRefs = true;
  g.Writer.DebugSkillChecks = true;
  g.Writer.DebugLocalVars = true;
  g.Writer.HeadersPath = "/opt/fallout2/headers";
  g.SourceFileName = "full.ddf";
  g.Execute();
  EXPECT_TRUE(g.Errors.empty());
  Compare("scripts/full.ssl", "full_debug.ssl");
}

TEST_F(GoldenTest, DialogueWithErrors) {
  TTempFolder tmp;
  CopyFixture("errors.ddf");
  CopyFixture("template.tpl");
  TDLGDef g;
  std::vector<int32_t> reported;
  int32_t failures = -1;
  g.OnError = [&](TCocoRGrammar*, const TCocoError& e) { reported.push_back(e.ErrorCode); };
  g.OnFailure = [&](TCocoRGrammar*, int32_t n) { failures = n; };
  g.SourceFileName = "errors.ddf";
  g.Execute();
  EXPECT_EQ(reported, (std::vector<int32_t>{89, 16, 45, 88, 87}));
  EXPECT_EQ(failures, 5);
  CompareText(g.ListStream.Bytes, "errors.lst");
  // A text with errors replaces no output.
  EXPECT_FALSE(platform::FileExists("errors.msg"));
  EXPECT_FALSE(platform::FileExists("errors.ssl"));
}

}  // namespace
}  // namespace ddf
