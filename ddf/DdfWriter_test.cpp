#include "ddf/DdfWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <tuple>
#include <vector>

#include "ddf/test_support.h"
#include "ddf/testmsgloader.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/strings.h"

namespace ddf {
namespace {

using test::TTempFolder;

const std::string kOpening = "       start_gdialog(NAME,self_obj,4,-1,-1);\r\n       gSay_Start;\r\n";
const std::string kClosing = "       gSay_End;\r\n       end_dialogue;\r\n";

std::string Dialogue(const std::string& node) {
  return kOpening + "       call " + node + ";\r\n" + kClosing;
}

dialoguenode Node(const std::string& name, const std::string& npc) {
  dialoguenode n;
  n.Name = name;
  n.NPCMessage = npc;
  n.NPCComment = "c:" + name;
  return n;
}

poption Option(int32_t reaction, const std::string& message, const std::string& link) {
  poption o;
  o.Reaction = reaction;
  o.Message = message;
  o.LinkTo = link;
  o.Intelligence = 4;
  o.Comment = "oc:" + message;
  return o;
}

// Records what the writer hands back to its grammar.
struct TRecordingHost {
  struct Stored {
    int32_t code;
    TSourcePos pos;
    std::string data;
  };
  std::vector<Stored> errors;
  int copies = 0;
  TWriterHost Host() {
    TWriterHost host;
    host.StoreError = [this](int32_t code, TSourcePos pos, const std::string& data) {
      errors.push_back({code, pos, data});
    };
    host.CopyOutputToList = [this] { ++copies; };
    return host;
  }
};

TEST(DdfWriterTest, TalkProcText) {
  struct Case {
    const char* name;
    std::vector<startnode> entries;
    std::string text;
  };
  const Case cases[] = {
      {"none", {}, ""},
      {"default case", {{"(default)", "Node1"}}, "begin\r\n" + Dialogue("Node1") + "end"},
      {"default node", {{"", "Node1"}}, "begin\r\n" + Dialogue("Node1") + "end"},
      {"floats", {{"(a)", "Float1"}, {"(b)", "Float2"}},
       "if (a) then call Float1;\r\nelse if (b) then call Float2;\r\n"},
      {"condition then default", {{"(a)", "Node1"}, {"(default)", "Node2"}},
       "if (a) then begin \r\n" + Dialogue("Node1") + "end else begin\r\n" + Dialogue("Node2") +
           "end"},
      {"unconditional not last", {{"", "Node1"}, {"(a)", "Float1"}},
       "begin\r\n" + Dialogue("Node1") + "end else if (a) then call Float1;\r\n"},
      {"unconditional float", {{"(default)", "Float1"}}, "call Float1;\r\n"},
  };
  for (const Case& c : cases) {
    TDdfModel m;
    m.DdfNodes = {Node("Node1", "200"), Node("Node2", "210"), Node("Float1", ""),
                  Node("Float2", "")};
    m.DdfNodes[2].IsRandomFloats = m.DdfNodes[3].IsRandomFloats = true;
    m.DdfStartNodes = c.entries;
    EXPECT_EQ(TDdfWriter::BuildTalkProcText(m), c.text) << c.name;
  }
}

TEST(DdfWriterTest, MessageFile) {
  TDdfModel m;
  m.DdfSCROutputName = "C:\\mods\\scripts\\guard.ssl";
  EXPECT_EQ(TDdfWriter::MessageFileText(m),
            "# Message file for guard.ssl \r\n# Number of nodes: 0\r\n\r\n");

  m.DdfNodes = {Node("A", "200"), Node("B", "")};
  m.MessageCounter = 200;
  m.BeginStringdata();
  m.StringdataString("Hello {there\r\nline two");
  m.GiveNodeComment(0, false);
  m.BeginStringdata();
  m.StringdataString("Bye");
  EXPECT_EQ(TDdfWriter::MessageFileText(m),
            "# Message file for guard.ssl \r\n# Number of nodes: 2\r\n\r\n"
            "\r\n# A\r\n{200}{}{Hello {there\r\nline two}\r\n"
            "{201}{}{Bye}\r\n");
}

// A line's pieces of any size come out as given, kept or handed to a sink, also a line larger
// than the sink's buffer; the lines kept can be read and added to again.
TEST(DdfWriterTest, LinesOfPiecesOfEverySize) {
  std::string expected, sunk;
  const platform::FileSink sink = [&sunk](std::string_view piece) { sunk += piece; };
  TLines kept, flowing(sink);
  for (size_t size = 0; size <= 40; ++size) {
    const std::string first(size, static_cast<char>('a' + size % 26)), second(40 - size, 'Z');
    kept.Add(first, "-", second, std::string_view());
    flowing.Add(first, "-", second, std::string_view());
    expected += first + "-" + second + "\r\n";
  }
  const std::string large(200000, 'b');
  kept.Add(large);
  flowing.Add(large);
  expected += large + "\r\n";
  EXPECT_EQ(kept.Text(), expected);
  kept.Add("more");
  EXPECT_EQ(kept.Text(), expected + "more\r\n");
  EXPECT_EQ(kept.Take(), expected + "more\r\n");
  flowing.Flush();
  EXPECT_EQ(sunk, expected);
}

// Each number is written as "%d" writes it, whatever came before it: one more, a jump, the
// next power of ten, below zero and at both ends of the range.
TEST(DdfWriterTest, MessageNumbersInAnyOrder) {
  const int32_t numbers[] = {8,  9,  10, 11, 99, 100, 101, 5,    -1,         0,          1,
                             -10, -9, 999, 1000, 999999999, 1000000000, 2147483646, 2147483647, -2147483648, 7};
  std::vector<msgdata> messages;
  std::string expected = "# Message file for a.ssl \r\n# Number of nodes: 0\r\n\r\n";
  for (const int32_t n : numbers) {
    messages.push_back({{}, n, "t"});
    expected += "{" + std::to_string(n) + "}{}{t}\r\n";
  }
  std::string text;
  WriteMessageFile([&text](std::string_view piece) { text += piece; }, "a.ssl", 0, messages);
  EXPECT_EQ(text, expected);
}

void AddMessage(TDdfModel& m, int32_t number, const std::string& text) {
  m.MessageCounter = number;
  m.BeginStringdata();
  m.StringdataString(text);
}

// The game's loader drops the whole file for one text it cannot read, so such a text is refused
// with its number and node, and the comment lines never hold a brace; the game then gets every
// text whole.
TEST(DdfWriterTest, MessageFileHoldsOnlyWhatTheGameLoadsWhole) {
  TDdfModel m;
  m.DdfSCROutputName = "scripts/g{1}.ssl";
  m.DdfNodes = {Node("Start", "200"), Node("Idle", "")};
  m.DdfNodes[0].Options = {Option(1, "mstr(201)+dude_name+mstr(202)", "Idle")};
  m.DdfNodes[1].IsRandomFloats = true;
  m.DdfNodes[1].FirstFloatMsg = 210;
  m.DdfNodes[1].LastFloatMsg = 211;
  m.DdfNodes[1].Remark = "said when {the player} is gone";
  for (const auto& [number, text] : std::vector<std::pair<int32_t, std::string>>{
           {100, "You see a guard."}, {200, "Press {E to pass."}, {201, "Hi, "}, {202, "!"},
           {210, "Yawn."}, {211, std::string(1022, 'z') + "\r\n"}})
    AddMessage(m, number, text);
  m.GiveNodeComment(1, true);
  const std::string good = TDdfWriter::MessageFileText(m);
  EXPECT_EQ(good.substr(0, good.find("{100}")), "# Message file for g(1).ssl \r\n# Number of nodes: 2\r\n\r\n");
  EXPECT_NE(good.find("\r\n# said when (the player) is gone\r\n{211}"), std::string::npos) << good;
  const test::TMsgLoad load = test::LoadMsgAsGame(good);
  ASSERT_TRUE(load.Loaded()) << load.Failure;
  EXPECT_EQ(load.Entries.size(), m.DdfMessages().size());
  for (const msgdata& message : m.DdfMessages()) EXPECT_EQ(load.CountText(message.Text), 1u) << message.Text;

  struct Case {
    int32_t number;
    std::string text;
    std::string message;
  };
  const std::string tooLong = " is 1024 characters long; the game's message file takes at most 1023: \"";
  const std::string brace = " holds a \"}\", which the game's message file cannot carry: \"";
  const Case cases[] = {
      {100, "}:(", "The text of message 100" + brace + "}:(\""},
      {200, "Press {E} to pass.", "The text of message 200 of node Start" + brace + "Press {E} to pass.\""},
      {202, "!}", "The text of message 202 of node Start" + brace},
      {211, std::string(1024, 'z'), "The text of message 211 of node Idle" + tooLong},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    TDdfModel bad;
    bad.DdfNodes = m.DdfNodes;
    for (const msgdata& message : m.DdfMessages())
      AddMessage(bad, message.Number, message.Number == c.number ? c.text : std::string(message.Text));
    try {
      TDdfWriter::MessageFileText(bad);
      ADD_FAILURE() << "no error";
    } catch (const platform::TextError& e) {
      EXPECT_EQ(std::string(e.what()).find(c.message), 0u) << e.what();
    }
  }
}

// A message file and a script of an earlier run, which a failed run must leave as they are.
void WriteEarlierOutputs() {
  platform::WriteFileBytes("out.msg", "earlier msg");
  platform::WriteFileBytes("out.ssl", "earlier ssl");
}

void ExpectEarlierOutputs() {
  EXPECT_EQ(platform::ReadFileBytes("out.msg"), "earlier msg");
  EXPECT_EQ(platform::ReadFileBytes("out.ssl"), "earlier ssl");
}

// The refusal comes before any file is written: the earlier message file and script stay, and
// no temporary file is left behind.
// What a writer raised of the kind Error for the model; empty when it raised nothing.
template <class Error>
std::string ErrorOfWrite(const TDdfModel& m, TRecordingHost& rec) {
  TDdfWriter w;
  try {
    w.WriteScriptAndMessages(m, rec.Host());
  } catch (const Error& e) {
    return e.what();
  }
  return "";
}

// The earlier outputs and a template in the current folder, and a model of one node whose text,
// message 200, the message file cannot carry.
TDdfModel ModelWithARefusedText() {
  WriteEarlierOutputs();
  platform::WriteFileBytes("t.tpl", "##NODEPROCS##");
  TDdfModel m;
  m.DdfMSGOutputName = "out.msg";
  m.DdfSCROutputName = "out.ssl";
  m.DdfScriptTemplate = "t.tpl";
  m.DdfNodes = {Node("Start", "200")};
  AddMessage(m, 200, "Press {E} to pass.");
  return m;
}

TEST(DdfWriterTest, RefusedTextKeepsTheEarlierFiles) {
  TTempFolder tmp;
  const TDdfModel m = ModelWithARefusedText();
  TDdfWriter w;
  TRecordingHost rec;
  EXPECT_THROW(w.WriteScriptAndMessages(m, rec.Host()), platform::TextError);
  ExpectEarlierOutputs();
  EXPECT_FALSE(platform::FileExists(kTempProcNamesFile));
  EXPECT_FALSE(platform::FileExists(kTempCodeFile));
}

// The texts are checked beside the names, and the names are told first: a run that a missing
// target stops says nothing of a text that would be refused, and a run without one refuses it.
// A target that several options name is looked up once and told missing at each of them.
TEST(DdfWriterTest, ANameFaultIsToldBeforeARefusedText) {
  for (const std::string target : {"Nowhere", "Start"}) {
    SCOPED_TRACE(target);
    TTempFolder tmp;
    TDdfModel m = ModelWithARefusedText();
    // Two options name the target: a missing one is told at each.
    m.DdfNodes[0].Options = {Option(1, "201", target), Option(2, "201", target)};
    m.DdfNodes[0].Options[0].LinkToPos = {3, 7};
    m.DdfNodes[0].Options[1].LinkToPos = {4, 9};
    AddMessage(m, 201, "Go.");
    TRecordingHost rec;
    const std::string refused = ErrorOfWrite<platform::TextError>(m, rec);
    if (target == "Nowhere") {
      ASSERT_EQ(rec.errors.size(), 2u);
      for (const auto& error : rec.errors) EXPECT_EQ(error.data, "GOTO target Nowhere");
      EXPECT_EQ(rec.errors[0].pos.Line, 3);
      EXPECT_EQ(rec.errors[1].pos.Line, 4);
      EXPECT_EQ(refused, "");
    } else {
      EXPECT_TRUE(rec.errors.empty());
      EXPECT_EQ(refused.find("The text of message 200 of node Start holds a \"}\""), 0u) << refused;
    }
    ExpectEarlierOutputs();
    EXPECT_FALSE(platform::FileExists(kTempCodeFile));
  }
}

TEST(DdfWriterTest, NodeHeaders) {
  TDdfModel m;
  m.DdfNodes = {Node("Node1", ""), Node("Node1", ""), Node("Float", "")};
  EXPECT_EQ(TDdfWriter::NodeHeadersText(m),
            "procedure Node1;\r\nprocedure Node1;\r\nprocedure Float;\r\n");
}

TEST(DdfWriterTest, NodeWithOptions) {
  TDdfModel m;
  dialoguenode n = Node("Node1", "200");
  n.Options = {Option(1, "201", "Node2"), Option(2, "mstr(202)+dude_name", "Node999"),
               Option(3, "203", "Node998"), Option(0, "204", "Lost")};
  n.Options[1].ConditionText = "(dude_is_male) and (local_var(3)>=2)";
  n.Options[2].Notes = "a\r\nb";
  m.DdfNodes = {n};

  TDdfWriter w;
  EXPECT_EQ(w.NodeProcsText(m),
            "\r\nprocedure Node1\r\nbegin\r\nReply(200);\r\n"
            "NOption(201,Node2,4);\r\n"
            "if (dude_is_male) and (local_var(3)>=2) then \r\nGOption(mstr(202)+dude_name,Node999,4);\r\n"
            "// NOTE: a\r\n//b\r\nBOption(203,Node998,4);\r\n"
            "end\r\n\r\n");

  w.WriteMsgRefs = true;
  w.DebugNodes = true;
  m.DdfNodes[0].FemaleMessage = "205";
  m.DdfNodes[0].FemaleComment = "fc";
  m.DdfNodes[0].Options.resize(1);
  EXPECT_EQ(w.NodeProcsText(m),
            "\r\nprocedure Node1\r\nbegin\r\ndebug_msg(\"Current node == Node1\");\r\n"
            "// c:Node1\r\nif (dude_is_male) then Reply(200); else\r\n"
            "// fc\r\nif (dude_is_female) then Reply(205);\r\n"
            "// oc:201\r\nNOption(201,Node2,4);\r\n"
            "end\r\n\r\n");
}

TEST(DdfWriterTest, NodeWithoutOptions) {
  TDdfModel m;
  dialoguenode n = Node("Bye", "300");
  n.Notes = "first\r\nsecond";
  n.CustomCode = "set_local_var(3,1);\r\n";
  m.DdfNodes = {n};
  TDdfWriter w;
  EXPECT_EQ(w.NodeProcsText(m),
            "\r\n/* Node Bye\r\n\r\n Notes:\r\n\r\nfirst\r\nsecond\r\n\r\n*/\r\n\r\n"
            "procedure Bye\r\nbegin\r\nset_local_var(3,1);\r\n\r\n"
            "NMessage(300);\r\nset_local_var(LVAR_Herebefore,1);\r\nend\r\n\r\n");

  w.WriteMsgRefs = true;
  m.DdfNodes[0].Notes.clear();
  m.DdfNodes[0].CustomCode.clear();
  m.DdfNodes[0].FemaleMessage = "301";
  m.DdfNodes[0].FemaleComment = "fc";
  EXPECT_EQ(w.NodeProcsText(m),
            "\r\nprocedure Bye\r\nbegin\r\n"
            "// Male NPC      : c:Bye\r\n// Female NPC    : fc\r\n"
            "if (dude_is_male) then NMessage(300); else\r\n"
            "if (dude_is_female) then NMessage(301);\r\n"
            "set_local_var(LVAR_Herebefore,1);\r\nend\r\n\r\n");
}

TEST(DdfWriterTest, RandomFloatNodeWritesOnlyTheFloater) {
  TDdfModel m;
  dialoguenode n = Node("Floats", "");
  n.IsRandomFloats = true;
  n.FirstFloatMsg = 300;
  n.LastFloatMsg = 302;
  m.DdfNodes = {n};
  TDdfWriter w;
  w.WriteMsgRefs = true;
  EXPECT_EQ(w.NodeProcsText(m), "\r\nprocedure Floats\r\nbegin\r\nfloater_rand(300,302);\r\nend\r\n\r\n");
}

// A template of one placeholder per line, so that each replacement text shows on its own.
std::string RunWithTemplate(TDdfModel& m, TDdfWriter& w, const std::string& tpl,
                            TRecordingHost& rec) {
  platform::WriteFileBytes("t.tpl", tpl);
  m.DdfScriptTemplate = "t.tpl";
  m.DdfSCROutputName = "out.ssl";
  m.DdfMSGOutputName = "out.msg";
  w.WriteScriptAndMessages(m, rec.Host());
  return platform::ReadFileBytes("out.ssl");
}

TEST(DdfWriterTest, VariablesText) {
  TTempFolder tmp;
  TDdfModel m;
  auto var = [](std::string name, int32_t kind, int32_t type,
                std::variant<std::string, int32_t, double> value) {
    TVariable v;
    v.Name = std::move(name);
    v.Kind = kind;
    v.ValueType = type;
    v.Value = std::move(value);
    return v;
  };
  m.DdfVariables = {var("a", vkPlain, vtInteger, 5),
                    var("b", vkLocal, vtInteger, 1),
                    var("c", vkLocal, vtNone, ""),
                    var("s", vkImport, vtString, std::string("abc")),
                    var("f", vkExport, vtFloat, 1.5),
                    var("g", vkPlain, vtFloat, 1e-20),
                    var("n", vkPlain, vtNone, ""),
                    var("i", vkImport, vtNone, ""),
                    var("e", vkExport, vtNone, "")};
  TDdfWriter w;
  std::vector<std::string> warnings;
  w.Warning = [&warnings](const std::string& line) { warnings.push_back(line); };
  TRecordingHost rec;
  // The imported variable's value is left out, with a warning: the script compiler refuses it.
  EXPECT_EQ(RunWithTemplate(m, w, "##VARIABLES##", rec),
            "variable a := 5;\r\n#define LVAR_b (9)\r\n#define LVAR_c (10)\r\n"
            "import variable s;\r\nexport variable f := 1.5;\r\nvariable g := 0.00000000000000000001;\r\n"
            "variable n;\r\nimport variable i;\r\nexport variable e;\r\n\r\n");
  EXPECT_EQ(warnings, std::vector<std::string>{
                          "Warning: the imported variable s takes no initial value; \"abc\" is left out."});
  EXPECT_TRUE(rec.errors.empty());
}

// A string value stands in the script as a script string that holds exactly the value.
TEST(DdfWriterTest, StringValuesAreScriptStrings) {
  const std::pair<std::string, std::string> cases[] = {
      {"Halt! \"Stop\"", "\"Halt! \\\"Stop\\\"\""},
      {"C:\\games\\", "\"C:\\\\games\\\\\""},
      {"two\r\nlines\nand\rmore", "\"two\\nlines\\nand\\nmore\""},
      {"\"; smuggled(); \"", "\"\\\"; smuggled(); \\\"\""},
      {"plain 100%", "\"plain 100%\""},
  };
  for (const auto& [value, written] : cases) {
    for (int32_t kind : {vkPlain, vkExport}) {
      TTempFolder tmp;
      TDdfModel m;
      TVariable v;
      v.Name = "said";
      v.Kind = kind;
      v.ValueType = vtString;
      v.Value = value;
      m.DdfVariables = {v};
      TDdfWriter w;
      TRecordingHost rec;
      EXPECT_EQ(RunWithTemplate(m, w, "##VARIABLES##", rec),
                std::string(kind == vkExport ? "export " : "") + "variable said := " + written + ";\r\n\r\n")
          << value;
    }
  }
}

TEST(DdfWriterTest, LocalVarDebugFillsEveryOccurrence) {
  TTempFolder tmp;
  TDdfModel m;
  m.DdfVariables.resize(2);
  m.DdfVariables[0].Name = "plain";
  m.DdfVariables[1].Name = "seen";
  m.DdfVariables[1].Kind = vkLocal;
  TDdfWriter w;
  TRecordingHost rec;
  EXPECT_EQ(RunWithTemplate(m, w, "<##LOCALVARDEBUG##>\n<##LOCALVARDEBUG##>\n", rec),
            "<>\r\n<>\r\n");
  w.DebugLocalVars = true;
  const std::string line = "debug_msg(\"local var \"+\"seen\"+\" == \"+local_var(LVAR_seen));\r\n";
  EXPECT_EQ(RunWithTemplate(m, w, "##LOCALVARDEBUG##\n##LOCALVARDEBUG##\n", rec),
            line + "\r\n" + line + "\r\n");
}

TEST(DdfWriterTest, SkillChecks) {
  TTempFolder tmp;
  TDdfModel m;
  m.DdfSkillChecks = {{"CheckSci", 13, -10, "Win", "Lose", {}},
                      {"CheckBad", 0, 5, "Win", "Lose", {7, 9}}};
  m.DdfNodes = {Node("Win", "200"), Node("Lose", "201")};
  TDdfWriter w;
  TRecordingHost rec;
  // A field word outside the map is an error at it, and nothing is written.
  EXPECT_THROW(RunWithTemplate(m, w, "##SKILLCHECKHEADERS##\n##SKILLCHECKPROCS##", rec), platform::FileError);
  EXPECT_FALSE(platform::FileExists("out.msg"));
  EXPECT_FALSE(platform::FileExists(kTempCodeFile));
  m.DdfSkillChecks.pop_back();
  TRecordingHost good;
  EXPECT_EQ(RunWithTemplate(m, w, "##SKILLCHECKHEADERS##\n##SKILLCHECKPROCS##", good),
            "procedure CheckSci;\r\n\r\n"
            "procedure CheckSci begin\r\n"
            "if is_success(roll_vs_skill(dude_obj, SKILL_SCIENCE, -10)) then\r\n"
            "begin\r\ncall Win;\r\nend \r\nelse begin \r\ncall Lose;\r\n end \r\n"
            "end\r\n\r\n\r\n");
  EXPECT_TRUE(good.errors.empty());
  ASSERT_EQ(rec.errors.size(), 1u);
  EXPECT_EQ(rec.errors[0].code, weNoSkill);
  EXPECT_EQ(rec.errors[0].data, "CheckBad");
  EXPECT_EQ(rec.errors[0].pos.Line, 7);
  EXPECT_EQ(rec.errors[0].pos.Col, 9);
  EXPECT_EQ(TDdfWriter::ErrorText(weNoSkill, "CheckBad"),
            "skill check CheckBad has an unknown skill field");
}

TEST(DdfWriterTest, SkillCheckWithDebugLines) {
  TTempFolder tmp;
  TDdfModel m;
  m.DdfSkillChecks = {{"Lock", 10, 20, "Open", "Shut", {}}};
  m.DdfNodes = {Node("Open", "200"), Node("Shut", "201")};
  TDdfWriter w;
  w.DebugSkillChecks = true;
  TRecordingHost rec;
  EXPECT_EQ(RunWithTemplate(m, w, "##SKILLCHECKPROCS##", rec),
            "procedure Lock begin\r\n"
            "variable roll_temp;\r\n"
            "debug_msg(\"Skill_Check: SKILL_LOCKPICK\\n\");\r\n"
            "roll_temp := roll_vs_skill(dude_obj, SKILL_LOCKPICK, 20);\r\n"
            "debug_msg(\"rolled \"+roll_temp+\" at the skill check.\\n\");"
            "if is_success(roll_temp) then\r\n"
            "begin\r\n"
            "debug_msg(\"skill check node \"+\"Lock\"+\" succeeded check. success_value=\""
            "+how_much(SKILL_LOCKPICK)+\"\\n\");\r\n"
            "call Open;\r\nend \r\nelse begin \r\n"
            " debug_msg(\"skill check node \"+\"Lock\"+\" failed check.  failure_value=\""
            "+how_much(SKILL_LOCKPICK)+\"\\n\"); \r\n"
            "call Shut;\r\n end \r\n"
            "end\r\n\r\n\r\n");
  EXPECT_TRUE(rec.errors.empty());
}

TEST(DdfWriterTest, CustomProcedures) {
  TTempFolder tmp;
  TDdfModel m;
  m.DdfNewProcs = {{"Pay", "give(1);\r\ntake(2);\r\n"}, {"Nothing", ""}};
  TDdfWriter w;
  TRecordingHost rec;
  EXPECT_EQ(RunWithTemplate(m, w, "##CUSTOMPROCHEADERS##\n##CUSTOMPROCS##", rec),
            "procedure Pay;\r\nprocedure Nothing;\r\n\r\n"
            "procedure Pay begin\r\ngive(1);\r\ntake(2);\r\n\r\nend\r\n\r\n"
            "procedure Nothing begin\r\n\r\nend\r\n\r\n\r\n");
}

timed_event Event(const std::string& name, int32_t value, int32_t interval, int32_t max,
                  platform::StringList code) {
  timed_event e;
  e.Name = name;
  e.EnumValue = value;
  e.Interval = interval;
  e.IntervalMax = max;
  e.Code = std::move(code);
  return e;
}

TEST(DdfWriterTest, TimedEvents) {
  TTempFolder tmp;
  TDdfModel m;
  m.DdfTimedEvents = {Event("EV_A", 1, 10, -1, {"floater(100);"}),
                      Event("EV_B", 2, 5, 15, {"x := 1;", "y := 2;"}),
                      Event("EV_C", 3, 1, -1, {})};
  const std::string tpl = "##TIMED_EVENT_DEFINES##\n<##FIRST_TIMED_EVENT##>\n##TIMED_EVENT_CODE##";
  const std::string rest =
      "if (fixed_param == EV_A) then\r\n          begin\r\nfloater(100);\r\n          end else\r\n"
      "if (fixed_param == EV_B) then\r\n          begin\r\nx := 1;\r\ny := 2;\r\n          end else\r\n"
      "if (fixed_param == EV_C) then\r\n          begin\r\nend\r\n";
  const std::string defines = "#define EV_A (1)\r\n#define EV_B (2)\r\n#define EV_C (3)\r\n";
  struct Case {
    int32_t defaultEvent;
    std::string first;
    bool error;
  };
  const Case cases[] = {
      {-1, "", false},
      {0, "flush_add_timer_event_sec(self_obj,10, EV_A);", false},
      {1, "flush_add_timer_event_sec(self_obj,random(5, 15), EV_B);", false},
      {3, "", true},
      {-2, "", true},
  };
  for (const Case& c : cases) {
    m.DdfDefaultEvent = c.defaultEvent;
    m.DdfDefaultEventPos = {4, 15};
    TDdfWriter w;
    TRecordingHost rec;
    platform::DeleteFile("out.ssl");
    // A default event that names none is an error at it, and nothing is written.
    if (c.error)
      EXPECT_THROW(RunWithTemplate(m, w, tpl, rec), platform::FileError);
    else
      EXPECT_EQ(RunWithTemplate(m, w, tpl, rec), defines + "\r\n<" + c.first + ">\r\n" + rest + "\r\n");
    ASSERT_EQ(rec.errors.size(), c.error ? 1u : 0u) << c.defaultEvent;
    if (c.error) {
      EXPECT_EQ(rec.errors[0].code, weNoTimedEvent);
      EXPECT_EQ(rec.errors[0].pos.Line, 4);
      EXPECT_EQ(TDdfWriter::ErrorText(weNoTimedEvent, rec.errors[0].data),
                "default event " + std::to_string(c.defaultEvent) + " names no timed event");
    }
  }
}

TEST(DdfWriterTest, NoTimedEventsGiveEmptyTexts) {
  TTempFolder tmp;
  TDdfModel m;
  TDdfWriter w;
  TRecordingHost rec;
  EXPECT_EQ(RunWithTemplate(m, w, "a##TIMED_EVENT_DEFINES##b##FIRST_TIMED_EVENT##c##TIMED_EVENT_CODE##d", rec),
            "abcd\r\n");
}

TEST(DdfWriterTest, FirstOnlyAndEveryOccurrence) {
  TTempFolder tmp;
  auto previous = platform::SetDateTimeSource([] { return "01.02.2003 04:05:06"; });
  TDdfModel m;
  m.DdfScriptID = "GUARD";
  m.DdfNPCName = "Guard";
  m.DdfLocation = "Gate";
  m.DdfDescription = "A guard";
  TDdfWriter w;
  w.HeadersPath = "/hdr";
  TRecordingHost rec;
  std::string out = RunWithTemplate(
      m, w,
      "##SCRNUM##/##SCRNUM##\n##NAME##/##NAME##\n##HEADERS_PATH##/##HEADERS_PATH##\n"
      "##LOCATION##/##LOCATION##\n##DESCRIPTION##/##DESCRIPTION##\n"
      "##CREATIONDATE##/##CREATIONDATE##\n##VARIABLES##/##VARIABLES##\n",
      rec);
  platform::SetDateTimeSource(previous);
  EXPECT_EQ(out,
            "GUARD/GUARD\r\nGuard/##NAME##\r\n/hdr//hdr\r\nGate/##LOCATION##\r\n"
            "A guard/##DESCRIPTION##\r\n01.02.2003 04:05:06/##CREATIONDATE##\r\n/##VARIABLES##\r\n");
}

// Without a header folder the includes name the headers alone, for the preprocessor's include
// folders to find; "/define.h" would look at the filesystem root.
TEST(DdfWriterTest, EmptyHeadersPathLeavesRelativeIncludes) {
  const std::string tpl =
      "#include \"##HEADERS_PATH##/define.h\"\n#include \"##HEADERS_PATH##\\command.h\"\n"
      "[##HEADERS_PATH##]\n";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "#include \"define.h\"\r\n#include \"command.h\"\r\n[]\r\n"},
      {"hdr", "#include \"hdr/define.h\"\r\n#include \"hdr\\command.h\"\r\n[hdr]\r\n"},
  };
  for (const auto& [path, expected] : cases) {
    TTempFolder tmp;
    TDdfModel m;
    TDdfWriter w;
    w.HeadersPath = path;
    TRecordingHost rec;
    EXPECT_EQ(RunWithTemplate(m, w, tpl, rec), expected) << path;
  }
}

TEST(DdfWriterTest, PlaceholderInsideAnEarlierTextStaysAsWritten) {
  TTempFolder tmp;
  TDdfModel m;
  m.DdfNewProcs = {{"P", "display_msg(\"##NAME##\");\r\n"}};
  m.DdfNPCName = "Bob";
  TDdfWriter w;
  TRecordingHost rec;
  EXPECT_EQ(RunWithTemplate(m, w, "##CUSTOMPROCS##\n// ##NAME##\n", rec),
            "procedure P begin\r\ndisplay_msg(\"##NAME##\");\r\n\r\nend\r\n\r\n\r\n// Bob\r\n");
}

// A model with one entry in every table whose texts reach the script, and slot set to text.
TDdfModel EveryTextModel(const std::function<void(TDdfModel&, const std::string&)>& slot,
                         const std::string& text) {
  TDdfModel m;
  m.DdfScriptID = "ANN";
  m.DdfNPCName = "Ann";
  m.DdfLocation = "Farm";
  m.DdfDescription = "A farmer";
  TVariable said;
  said.Name = "said";
  said.ValueType = vtString;
  said.Value = std::string("no");
  TVariable seen;
  seen.Name = "seen";
  seen.Kind = vkLocal;
  m.DdfVariables = {said, seen};
  m.DdfNewProcs = {{"Pay", "x := 1;"}};
  dialoguenode node = Node("Start", "200");
  node.Notes = "first";
  node.Options = {Option(1, "201", "Start")};
  node.Options[0].Notes = "note";
  m.DdfNodes = {node};
  m.DdfStartNodes = {{"(a)", "Start"}};
  timed_event event;
  event.Name = "whistle";
  event.EnumValue = 1;
  event.Interval = 5;
  event.Code = {"y := 2;"};
  m.DdfTimedEvents = {event};
  m.DdfDefaultEvent = 0;
  slot(m, text);
  return m;
}

// Each text of the dialogue is put in once, where its own placeholder stands in the template: a
// placeholder that the text spells stays in it as written and leaves the template's own
// placeholders to their texts.
TEST(DdfWriterTest, TextsThatSpellPlaceholdersStayAsWritten) {
  const std::string spelled =
      "Gate ##TIMED_EVENT_CODE## ##NODEPROCS## ##NAME## ##SCRNUM## ##VARIABLES## ##LOCALVARDEBUG## "
      "##HEADERS_PATH## ##CREATIONDATE##";
  const std::string tpl =
      "/* ##NAME## (##LOCATION##) ##DESCRIPTION## ##CREATIONDATE## */\n##VARIABLES##\n"
      "##TIMED_EVENT_DEFINES##\n##NODEHEADERS##\n##CUSTOMPROCS##\n##NODEPROCS##\n"
      "talk ##LOCALVARDEBUG## ##TALKPROCCODE##\nmap ##FIRST_TIMED_EVENT##\ntimed ##TIMED_EVENT_CODE##\n"
      "#include \"##HEADERS_PATH##/define.h\" ##SCRNUM## ##SCRNUM##\n";
  using Slot = std::function<void(TDdfModel&, const std::string&)>;
  const std::pair<const char*, Slot> slots[] = {
      {"NPC name", [](TDdfModel& m, const std::string& t) { m.DdfNPCName = t; }},
      {"location", [](TDdfModel& m, const std::string& t) { m.DdfLocation = t; }},
      {"description", [](TDdfModel& m, const std::string& t) { m.DdfDescription = t; }},
      {"string value", [](TDdfModel& m, const std::string& t) { m.DdfVariables[0].Value = t; }},
      {"custom code", [](TDdfModel& m, const std::string& t) { m.DdfNewProcs[0].Code = t; }},
      {"node notes", [](TDdfModel& m, const std::string& t) { m.DdfNodes[0].Notes = t; }},
      {"option notes", [](TDdfModel& m, const std::string& t) { m.DdfNodes[0].Options[0].Notes = t; }},
      {"node comment", [](TDdfModel& m, const std::string& t) { m.DdfNodes[0].NPCComment = t; }},
      {"node code", [](TDdfModel& m, const std::string& t) { m.DdfNodes[0].CustomCode = t; }},
      {"start condition", [](TDdfModel& m, const std::string& t) { m.DdfStartNodes[0].ConditionText = t; }},
      {"timed event code", [](TDdfModel& m, const std::string& t) { m.DdfTimedEvents[0].Code = {t}; }},
  };
  const test::TFixedClock clock;
  for (const auto& [name, slot] : slots) {
    SCOPED_TRACE(name);
    TDdfWriter w;
    w.WriteMsgRefs = true;
    w.DebugLocalVars = true;
    w.HeadersPath = "/hdr";
    TRecordingHost rec;
    std::string marked, written;
    {
      TTempFolder tmp;
      TDdfModel m = EveryTextModel(slot, "@SLOT@");
      marked = RunWithTemplate(m, w, tpl, rec);
    }
    {
      TTempFolder tmp;
      TDdfModel m = EveryTextModel(slot, spelled);
      written = RunWithTemplate(m, w, tpl, rec);
    }
    ASSERT_NE(marked.find("@SLOT@"), std::string::npos);
    EXPECT_EQ(marked.find("##"), std::string::npos) << marked;
    EXPECT_EQ(written, platform::ReplaceAll(marked, "@SLOT@", spelled));
  }
}

// Where placeholders of the template overlap, the one filled first takes what they share, as
// before; template text on both sides of a replacement never makes a new placeholder.
TEST(DdfWriterTest, OverlappingPlaceholdersOfTheTemplate) {
  TTempFolder tmp;
  TDdfModel m;
  m.DdfScriptID = "ID";
  m.DdfNPCName = "Bob";
  TDdfWriter w;
  TRecordingHost rec;
  EXPECT_EQ(RunWithTemplate(m, w, "##NAME##SCRNUM##|##NA##VARIABLES##ME##|##NAME##\n", rec),
            "##NAMEID|##NAME##|Bob\r\n");
}

// The template as a string list that is split anew after every replacement: the reference for
// texts whose line ends are lone CRs or LFs.
std::string SplitAfterEveryReplacement(
    const std::string& tpl, const std::vector<std::tuple<std::string, std::string, bool>>& steps) {
  platform::StringList list = platform::SplitLines(tpl);
  for (const auto& [what, with, every] : steps) {
    const std::string text = platform::JoinLines(list);
    list = platform::SplitLines(every ? platform::ReplaceAll(text, what, with)
                                      : platform::ReplaceFirst(text, what, with));
  }
  return platform::JoinLines(list);
}

TEST(DdfWriterTest, LoneLineEndsInReplacementsComeOutAsAfterASplitAfterEveryReplacement) {
  const std::string tpl =
      "<##SCRNUM##>##NAME####HEADERS_PATH##\n##LOCATION##\r##DESCRIPTION##|##SCRNUM####NAME##";
  const std::vector<std::vector<std::string>> cases = {
      // script ID, NPC name, headers path, location, description
      {"a", "b", "c", "d", "e"},
      {"a\rb", "\nname", "path\r", "\r\n", "x\n\ry"},
      {"\r", "\n", "\r", "\n", "\r\r\n\n"},
      {"id\r\n", "#LOCATION#\r", "\n#DESCRIPTION#", "lo\rc", ""},
      {"", "", "", "", "\n"},
  };
  for (const auto& c : cases) {
    TTempFolder tmp;
    TDdfModel m;
    m.DdfScriptID = c[0];
    m.DdfNPCName = c[1];
    m.DdfLocation = c[3];
    m.DdfDescription = c[4];
    TDdfWriter w;
    w.HeadersPath = c[2];
    TRecordingHost rec;
    const std::string expected = SplitAfterEveryReplacement(
        tpl, {{"##SCRNUM##", c[0], true},
              {"##NAME##", c[1], false},
              {"##HEADERS_PATH##", c[2], true},
              {"##LOCATION##", c[3], false},
              {"##DESCRIPTION##", c[4], false}});
    EXPECT_EQ(RunWithTemplate(m, w, tpl, rec), expected) << c[0] << "|" << c[1];
  }
}

// Lone line ends in texts that spell placeholders: the placeholders stay in them as written.
TEST(DdfWriterTest, LoneLineEndsInTextsThatSpellPlaceholders) {
  TTempFolder tmp;
  TDdfModel m;
  m.DdfScriptID = "id\r\n";
  m.DdfNPCName = "##LOCATION##\r";
  m.DdfLocation = "lo\rc";
  TDdfWriter w;
  w.HeadersPath = "\n##DESCRIPTION##";
  TRecordingHost rec;
  EXPECT_EQ(RunWithTemplate(m, w, "<##SCRNUM##>##NAME####HEADERS_PATH##\n##LOCATION##\r##DESCRIPTION##|##SCRNUM####NAME##", rec),
            "<id\r\n>##LOCATION##\r\n\r\n##DESCRIPTION##\r\nlo\r\nc\r\n|id\r\n##NAME##\r\n");
}

TEST(DdfWriterTest, TemplateWithoutPlaceholdersGetsCrLfLineEnds) {
  TTempFolder tmp;
  TDdfModel m;
  TDdfWriter w;
  TRecordingHost rec;
  EXPECT_EQ(RunWithTemplate(m, w, "a\nb\rc\r\n\r\nd", rec), "a\r\nb\r\nc\r\n\r\nd\r\n");
}

TEST(DdfWriterTest, RunWritesFilesRemovesTemporariesAndCallsTheHooks) {
  TTempFolder tmp;
  TDdfModel m;
  m.DdfNodes = {Node("Node1", "200")};
  m.DdfStartNodes = {{"", "Node1"}};
  TDdfWriter w;
  std::vector<std::string> compiled;
  w.CompileScript = [&](const std::string& path) {
    EXPECT_TRUE(platform::FileExists(path));
    compiled.push_back(path);
  };
  TRecordingHost rec;
  std::string out = RunWithTemplate(m, w, "##NODEHEADERS####NODEPROCS##x##TALKPROCCODE##", rec);
  EXPECT_EQ(out, "procedure Node1;\r\n\r\nprocedure Node1\r\nbegin\r\nNMessage(200);\r\n"
                 "set_local_var(LVAR_Herebefore,1);\r\nend\r\n\r\nxbegin\r\n" +
                     Dialogue("Node1") + "end\r\n");
  EXPECT_EQ(w.TalkProcText, "begin\r\n" + Dialogue("Node1") + "end");
  EXPECT_TRUE(platform::FileExists("out.msg"));
  EXPECT_FALSE(platform::FileExists(kTempProcNamesFile));
  EXPECT_FALSE(platform::FileExists(kTempCodeFile));
  EXPECT_TRUE(compiled.empty());  // CompileToInt is off
  EXPECT_EQ(rec.copies, 1);

  w.CompileToInt = true;
  RunWithTemplate(m, w, "x", rec);
  EXPECT_EQ(compiled, std::vector<std::string>{"out.ssl"});

  w.CompileScript = nullptr;  // no compiler installed: nothing happens
  RunWithTemplate(m, w, "x", rec);
}

// The names in the current folder, sorted.
std::vector<std::string> FolderNames() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A large message file is made while the script is, and ends as a small one does: written with
// the script, or, when the script's template cannot be used or the message file cannot be made,
// the same error, the earlier outputs kept and no temporary of it left.
TEST(DdfWriterTest, ALargeMessageFileIsMadeWhileTheScriptIs) {
  struct Case {
    const char* name;
    std::string templatePath, msgPath, message;  // message: the error's start; empty for none
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {"written", "t.tpl", "out.msg", "", {"out.msg", "out.ssl", "t.tpl"}},
      {"no template", "missing.tpl", "out.msg", "Cannot open file \"missing.tpl\"",
       {"out.msg", "out.ssl", "t.tpl"}},
      {"no message folder", "t.tpl", "nodir/out.msg", "Cannot create file \"nodir/out.msg\". ",
       {"out.msg", "out.ssl", "t.tpl"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTempFolder tmp;
    WriteEarlierOutputs();
    platform::WriteFileBytes("t.tpl", "##NODEPROCS##");
    TDdfModel m;
    m.DdfMSGOutputName = c.msgPath;
    m.DdfSCROutputName = "out.ssl";
    m.DdfScriptTemplate = c.templatePath;
    m.DdfNodes = {Node("Start", "200")};
    size_t bytes = 0;
    for (int32_t n = 200; bytes < kMessagesMadeAhead; ++n) {
      const std::string text = "Message " + std::to_string(n) + " " + std::string(300, 'a' + n % 26);
      AddMessage(m, n, text);
      bytes += text.size();
    }
    TRecordingHost rec;
    const std::string message = ErrorOfWrite<platform::FileError>(m, rec);
    if (c.message.empty()) {
      EXPECT_EQ(message, "");
      EXPECT_EQ(platform::ReadFileBytes("out.msg"), TDdfWriter::MessageFileText(m));
      EXPECT_NE(platform::ReadFileBytes("out.ssl").find("procedure Start"), std::string::npos);
    } else {
      EXPECT_EQ(message.find(c.message), 0u) << message;
      ExpectEarlierOutputs();
    }
    EXPECT_EQ(FolderNames(), c.files);
  }
}

// A template that cannot be used, or an output that cannot be written: the error names the file,
// the earlier message file and script stay as they were (both are replaced together, at the
// end), and the temporary files written up to then go.
TEST(DdfWriterTest, FailureKeepsTheEarlierMessageFileAndScript) {
  struct Case {
    std::string templatePath;
    const char* bytes;  // null: no such file
    size_t size;
    std::string msgPath;
    std::string message;
    std::vector<std::string> files;  // the folder afterwards
  };
  const std::vector<std::string> withTemps = {"out.msg", "out.ssl"};
  const Case cases[] = {
      {"missing\\basic.tpl", nullptr, 0, "out.msg", "Cannot open file \"missing\\basic.tpl\"", withTemps},
      {"bin.tpl", "##NAME##\0\x01\xff", 11, "out.msg", "Script template \"bin.tpl\" is not a text file.",
       {"bin.tpl", "out.msg", "out.ssl"}},
      {"t.tpl", "##NAME##", 8, "nodir/out.msg", "Cannot create file \"nodir/out.msg\". ",  // then the system's reason
       {"out.msg", "out.ssl", "t.tpl"}},
      // No header: the paths are empty.
      {"", nullptr, 0, "", "Cannot open file \"\"", withTemps},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.templatePath);
    TTempFolder tmp;
    WriteEarlierOutputs();
    TDdfModel m;
    m.DdfMSGOutputName = c.msgPath;
    m.DdfSCROutputName = c.msgPath.empty() ? "" : "out.ssl";
    m.DdfScriptTemplate = c.templatePath;
    if (c.bytes) platform::WriteFileBytes(c.templatePath, std::string(c.bytes, c.size));
    TDdfWriter w;
    TRecordingHost rec;
    try {
      w.WriteScriptAndMessages(m, rec.Host());
      ADD_FAILURE() << "no error";
    } catch (const platform::FileError& e) {
      EXPECT_EQ(std::string(e.what()).find(c.message), 0u) << e.what();
    }
    ExpectEarlierOutputs();
    EXPECT_EQ(FolderNames(), c.files);
    EXPECT_EQ(rec.copies, 0);
  }
}


// What a line list gives back of a text set to it.
std::string ListTextOf(const std::string& text) { return platform::JoinLines(platform::SplitLines(text)); }

// Texts whose line ends fall on the edges of the pieces they are handed over in, cut at every
// place (and at every two places) they can be cut: the same text as the list's, whatever the
// cuts. Empty pieces in between change nothing.
TEST(DdfWriterTest, ListTextFilterGivesTheListTextWhereverThePiecesEnd) {
  const std::string texts[] = {
      "",         "a",          "\r",           "\n",          "\r\n",        "\n\r",
      "\r\r",     "\n\n",       "\r\r\n",       "\r\n\n",      "\r\n\r\n",    "a\r",
      "a\n",      "a\r\n",      "a\rb",         "a\nb",        "a\r\nb",      "ab\r\r\ncd",
      "\r\rx\n\n", "x\r\n\ry\n", "no end\r\nab", "end\r\n\r",   "\n\r\n\rz",   "a\r\n\r\n\r\nb",
  };
  for (const std::string& text : texts) {
    const std::string expected = ListTextOf(text);
    auto run = [&text](const std::vector<size_t>& cuts) {
      std::string out;
      const platform::FileSink sink = [&out](std::string_view piece) { out += piece; };
      TListTextFilter filter(sink);
      size_t from = 0;
      for (size_t cut : cuts) {
        filter.Add(std::string_view(text).substr(from, cut - from));
        filter.Add("");
        from = cut;
      }
      filter.Add(std::string_view(text).substr(from));
      filter.Finish();
      return out;
    };
    EXPECT_EQ(run({}), expected) << testing::PrintToString(text);
    for (size_t i = 0; i <= text.size(); ++i) {
      EXPECT_EQ(run({i}), expected) << testing::PrintToString(text) << " cut at " << i;
      for (size_t j = i; j <= text.size(); ++j)
        EXPECT_EQ(run({i, j}), expected) << testing::PrintToString(text) << " cut at " << i << ", " << j;
    }
    // One byte at a time.
    std::vector<size_t> every;
    for (size_t i = 1; i < text.size(); ++i) every.push_back(i);
    EXPECT_EQ(run(every), expected) << testing::PrintToString(text) << " byte by byte";
  }
}

// The node procedures go to their temporary file as NodeProcsText makes them, and come into the
// script read back from it as the file's line list gives them, also where a line end of a
// node's own code falls on the edge of the 64 KB pieces the file is read in.
TEST(DdfWriterTest, NodeProcsAreReadBackAsTheirFilesListGivesThem) {
  // "\r\nprocedure N\r\nbegin\r\n" stands before the code: 22 bytes.
  const size_t edge = 65536 - 22;
  const std::pair<std::string, std::string> cases[] = {
      // code before the edge, code after it
      {"\r", "\n"},          // CR LF cut in two
      {"\r", "x\r\n"},       // a lone CR as the piece's last byte
      {"", "\nx\r\n"},       // a lone LF as the next piece's first byte
      {"\r", "\r\n"},        // a lone CR, then a CR LF
      {"\r\r", "\n"},        // a lone CR, then a CR LF cut in two
      {"\n", "\r"},          // lone ends on both sides, the code's last one a lone CR
      {"", "a\rb\nc\r\n"},   // lone ends within the next piece only
  };
  for (const auto& [before, after] : cases) {
    SCOPED_TRACE(testing::PrintToString(before + after));
    TTempFolder tmp;
    TDdfModel m;
    m.DdfNodes = {Node("N", "200")};
    m.DdfNodes[0].CustomCode = std::string(edge - before.size(), 'x') + before + after;
    TDdfWriter w;
    TRecordingHost rec;
    std::string tempCode;
    const platform::FileWriteObserver previous = platform::SetFileWriteObserver([&tempCode](const std::string& path) {
      if (path == kTempCodeFile && platform::FileExists(kTempCodeFile)) tempCode = platform::ReadFileBytes(path);
    });
    const std::string script = RunWithTemplate(m, w, "<##NODEPROCS##>", rec);
    platform::SetFileWriteObserver(previous);
    const std::string procs = w.NodeProcsText(m);
    ASSERT_EQ(procs.substr(edge + 22 - before.size(), before.size()), before);
    EXPECT_EQ(tempCode, procs);  // as it was when the clean-up deleted it
    EXPECT_EQ(script, "<" + ListTextOf(procs) + ">\r\n");
    EXPECT_FALSE(platform::FileExists(kTempCodeFile));
  }
}

// A temporary file that is gone or cannot be read when the script takes it back fails the run
// with an error naming it; the earlier message file and script stay, and no half-written script
// is left beside them.
TEST(DdfWriterTest, FailedReadBackKeepsTheEarlierMessageFileAndScript) {
  struct Case {
    const char* file;
    bool folder;  // a folder in its place, else the file gone
    std::string message;
  };
  const Case cases[] = {
      {kTempCodeFile, false, "Cannot open file \"temp_code.tmp\". "},
      {kTempCodeFile, true, "Cannot read file \"temp_code.tmp\". It is a folder."},
      {kTempProcNamesFile, false, "Cannot open file \"temp_procnames.tmp\". "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    TTempFolder tmp;
    WriteEarlierOutputs();
    TDdfModel m;
    m.DdfNodes = {Node("Node1", "200")};
    TDdfWriter w;
    TRecordingHost rec;
    // Spoiled just before the two outputs are written.
    const platform::FileWriteObserver previous = platform::SetFileWriteObserver([&c](const std::string& path) {
      if (path != "out.ssl") return;
      std::filesystem::remove(c.file);
      if (c.folder) std::filesystem::create_directory(c.file);
    });
    try {
      RunWithTemplate(m, w, "##NODEHEADERS##\n##NODEPROCS##\n", rec);
      ADD_FAILURE() << "no error";
    } catch (const platform::FileError& e) {
      EXPECT_EQ(std::string(e.what()).find(c.message), 0u) << e.what();
    }
    platform::SetFileWriteObserver(previous);
    ExpectEarlierOutputs();
    // The temporary files the run wrote go; a folder in the place of one stays.
    std::vector<std::string> expected = {"out.msg", "out.ssl", "t.tpl"};
    if (c.folder) expected.push_back(c.file);
    EXPECT_EQ(FolderNames(), expected);
    EXPECT_EQ(rec.copies, 0);
  }
}

// A replacement made as the text is written goes where its placeholder stood, as often as asked,
// and is made anew each time; it is not searched for later placeholders.
TEST(DdfWriterTest, TemplateTextWithAMadeReplacement) {
  TTemplateText script("a##P##b##P##c##Q##\n");
  int made = 0;
  script.Replace("##P##", [&made](const platform::FileSink& sink) {
    ++made;
    sink("[##Q##");
    sink("]");
  }, true);
  script.Replace("##Q##", "q", false);
  EXPECT_EQ(script.Text(), "a[##Q##]b[##Q##]cq\r\n");
  EXPECT_EQ(made, 2);
  std::string written;
  script.WriteTo([&written](std::string_view piece) { written += piece; });
  EXPECT_EQ(written, script.Text());
  TTemplateText first("##P####P##");
  first.Replace("##P##", [](const platform::FileSink& sink) { sink("x"); });
  EXPECT_EQ(first.Text(), "x##P##\r\n");
}

}  // namespace
}  // namespace ddf
