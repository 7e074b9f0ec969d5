/*
 * Tests ConvertDialogToDdf and its two helpers against dialogues built in memory with
 * zor::HeldDialogBuilder. Each Converter test starts from a fresh global DdfOutputSettings and an
 * npc.zor name inside its own temporary folder. It adds floats, nodes, variables, events and
 * procedures, converts, and reads back the .ddf file beside that name. Lines splits the file on CR
 * LF, and Block and LinesStarting pick out the part a test compares. Refusals are checked by
 * catching platform::TextError and matching part of its message. An unwritable target is expected
 * to raise platform::FileError instead.
 */
#include "compiler/ddf_output.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <locale>
#include <sstream>
#include <vector>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/testsupport.h"
#include "platform/strings.h"
#include "zor/testdialog.h"

namespace compiler {
namespace {

// A folder of its own for each fixture, so the .ddf files that tests write never meet each other
// or files outside the test.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zorconv.XXXXXX").string();
    // The pattern goes in as a writable char buffer, not a const string. The returned string is
    // the folder that every path of the fixture is built from.
    path_ = platform::testing::MakeTempFolder(pattern.data());
  }
  // remove_all also deletes every .ddf file a test left behind, including those of failed cases.
  ~TempDir() { std::filesystem::remove_all(path_); }
  // Joins with "/" on every platform and yields a plain string. Tests compare these strings
  // directly with the names the converter returns.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Expected text written with LF line ends, compared with the CR LF of the file.
std::string Crlf(std::string_view text) { return platform::ReplaceAll(text, "\n", "\r\n"); }

// The separator the converter adds between an output folder and a name, as a DDF string holds it
// (a backslash is written doubled).
const std::string J = platform::testing::Sep() == "\\" ? "\\\\" : "/";

using DialogBuilder = zor::HeldDialogBuilder;

// Holds a folder, a dialogue builder and a captured console for each test. The members are built
// before SetUp runs, so the folder already exists when SetUp names the dialogue file in it.
class Converter : public ::testing::Test {
 protected:
  void SetUp() override {
    // The settings are one global of the process. Assigning a fresh object drops whatever an
    // earlier test set, such as MsgStep or ScriptTemplatePath, before this test's values are
    // filled in.
    DdfOutputSettings = TDdfOutputSettings();
    // These folders and the template path appear verbatim in the MSGOutputName, SCROutputName and
    // ScriptTemplate lines that the expected texts spell out.
    DdfOutputSettings.DefaultSSLPath = "out/scripts";
    DdfOutputSettings.DefaultMSGPath = "out/text";
    DdfOutputSettings.ScriptTemplatePath = "/zor/ssltemplates/basic.ssl";
    // The converter writes npc.ddf beside this name. The ".ssl" and ".msg" output names take its
    // base name "npc".
    b.Dialog().FileName = dir / "npc.zor";
    // Gives the ScriptID JOE and the "NPC: Joe" comment line that the smallest dialogue expects.
    b.Dialog().NPCName = "Joe";
  }

  // Converts and returns the written text; the returned name must be the ".ddf" one.
  std::string Convert() {
    // The fixture's console is passed, so the skipped-start line and warnings can be checked
    // afterwards instead of going to standard output.
    std::string name = ConvertDialogToDdf(b.Dialog(), console);
    // EXPECT rather than ASSERT, so a wrong name is reported and the file under the returned name
    // is still read.
    EXPECT_EQ(name, platform::ChangeFileExt(b.Dialog().FileName.Str(), ".ddf"));
    // Read as raw bytes, so the CR LF line ends reach the comparisons unchanged.
    return platform::ReadFileBytes(name);
  }
  std::vector<std::string> Lines() {
    std::string text = Convert();
    // The file must end in CR LF. The splitting loop below keeps only text followed by a
    // terminator, so an unterminated last line would be dropped silently.
    EXPECT_TRUE(text.size() >= 2 && text.substr(text.size() - 2) == "\r\n");
    std::vector<std::string> lines;
    size_t start = 0;
    // Each CR LF ends one line, and start then skips its two bytes. For example, "a\r\n\r\nb\r\n"
    // gives "a", "", "b".
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
      lines.push_back(text.substr(start, end - start));
    return lines;
  }
  // The lines from the one that equals first up to and including the one that equals last.
  std::vector<std::string> Block(const std::string& first, const std::string& last) {
    // Converts again on every call, so the block reflects the dialogue and settings as they are at
    // that moment.
    std::vector<std::string> lines = Lines(), block;
    bool in = false;
    // The latch turns on at the first line equal to first, and it is tested against last on that
    // same line. If first never appears the result is empty; if last never follows, the block runs
    // to the end of the file.
    for (const std::string& line : lines) {
      in = in || line == first;
      if (in) block.push_back(line);
      if (in && line == last) break;
    }
    return block;
  }
  // Every line that begins with prefix.
  std::vector<std::string> LinesStarting(const std::string& prefix) {
    std::vector<std::string> found;
    // rfind with position 0 only looks for prefix at the start of the line, so this is a
    // starts-with test.
    for (const std::string& line : Lines())
      if (line.rfind(prefix, 0) == 0) found.push_back(line);
    return found;
  }

  // Declared first so it is destroyed last, after the builder.
  TempDir dir;
  DialogBuilder b;
  std::ostringstream console;
};

// The whole file is compared byte for byte. DefaultStartCondition 1 moves Node2's entry last as
// "Case (default)" and prints the skipped line. Floats Mumble and Grunt take 200 and 210, and
// Node1 takes 220. Node1's texts hold 8 strings, fewer than the step of 10, so Node2 is at 230.
// Reaction 0, 1, 2 reads NEUTRAL, GOOD, BAD, and gender 1 or 2 adds dude_is_male or
// dude_is_female. The links "done" and "combat" become Node999 and Node998.
TEST_F(Converter, WritesTheWholeDialogue) {
  zor::TDialog& d = b.Dialog();
  d.NPCName = "Old joe";
  d.Location = "Den";
  d.Description = "A trader.\r\nGrumpy.";
  d.UnknownDesc = "You see a man.";
  d.KnownDesc = "You see Old Joe.";
  d.DetailedDesc = "Scars\r\neverywhere.";
  d.DefaultEvent = 2;
  b.Start("Node1", {{"local_var(0) == 0", 1}, {"dude_is_male", 0}});
  b.Start("Node2", {});
  b.Start("Mumble", {{"global_var(5) > 3", 2}, {"dude_iq < 4", 0}});
  d.DefaultStartCondition = 1;
  b.Variable("counter", 0, -1);
  // Scope 3 with value kind 2 gives "variable local rate = 1.5". The other three show scope 0
  // plain, 1 import and 2 export, with text (0) and integer (1) values.
  b.Variable("rate", 3, 2).Value.SetDouble(1.5);
  b.Variable("greeting", 2, 0).Value.SetText("hi");
  b.Variable("visits", 1, 1).Value.SetInteger(-7);
  zor::TTimedEvent& tick = b.TimedEvent("TIMER_TICK", 1, {"float_msg(self_obj, \"Hm\", 0);", "x := 1;"});
  tick.IsRandomInterval = true;
  tick.IntervalMin = 10;
  tick.IntervalMax = 20;
  b.TimedEvent("TIMER_WAKE", 2, {"y := 2;"}).Interval = 30;
  b.Float("Mumble", "Said \"often\"\r\nby Joe", {"Hmm.", "Say \"what\"?"});
  b.Float("Grunt", "", {"Ugh."});
  zor::TNode& n1 = b.Node("Node1", "Hello ${counter}, <PC>.|Next.", "Hi, lady.", "First\r\nnode");
  b.SkillCheck(n1, "Sneaky", 9, -10, "Node2", "combat");
  n1.CustomCode = "set_local_var(1, 1);\r\ndisplay_msg(\"x\");\r\n";
  // Attached to node index 0, so it is written inside Node1. Orphan's index 7 matches no node, and
  // it appears nowhere. A blank line inside the code is kept as an empty string, while the
  // trailing CR LF adds none.
  b.CustomProc("MyProc", "a := 1;\r\n\r\nb := 2;\r\n", 0);
  b.CustomProc("Orphan", "c := 3;\r\n", 7);
  zor::TOption& o1 = b.Option(n1, "Who are \"you\"?", "Node2", 1, 0, "asks\r\n\"who\"");
  o1.Intelligence = 6;
  zor::TOption& o2 = b.Option(n1, "Bye.", "done", 2, 2);
  b.Condition(o2, "local_var(3) >= 2", 1);
  b.Condition(o2, "dude_is_male", 0);
  b.Option(n1, "Die!", "combat", 0, 1);
  zor::TNode& n2 = b.Node("Node2", "${greeting} there");
  b.Option(n2, "Back.", "Node1");

  EXPECT_EQ(Convert(), Crlf("/*\n"
                            "\n"
                            " Intermediate DDF File\n"
                            " Exported by ZOR Dialogue tool Script Export plugin.\n"
                            "\n"
                            "NPC: Old joe\n"
                            "Location: Den\n"
                            "description: A trader.\n"
                            "Grumpy.\n"
                            "\n"
                            "*/\n"
                            "\n"
                            "MSGOutputName = \"out/text" + J + "npc.msg\"\n"
                            "SCROutputName = \"out/scripts" + J + "npc.ssl\"\n"
                            "ScriptTemplate = \"/zor/ssltemplates/basic.ssl\"\n"
                            "ScriptID = OLD_JOE\n"
                            "NPCName = \"Old joe\"\n"
                            "Description = \"A trader.\\nGrumpy.\"\n"
                            "Location = \"Den\"\n"
                            "\n"
                            "descproc\n"
                            "begin;\n"
                            "unknown = \"You see a man.\"\n"
                            "known = \"You see Old Joe.\"\n"
                            "detailed = \"Scars\\neverywhere.\"\n"
                            "end;\n"
                            "\n"
                            "StartNodes\n"
                            "Begin\n"
                            "Case (local_var(0) == 0) and (dude_is_male): Node1 EndCase\n"
                            "Case (global_var(5) > 3) or (dude_iq < 4): Mumble EndCase\n"
                            "Case (default): Node2 EndCase\n"
                            "End\n"
                            "\n"
                            "/* Variable definitions */\n"
                            "variable counter;\n"
                            "variable local rate = 1.5;\n"
                            "variable export greeting = \"hi\";\n"
                            "variable import visits = -7;\n"
                            "\n"
                            "timed_events_block\n"
                            "default_event=2;\n"
                            "begin\n"
                            "    time_event TIMER_TICK=1;\n"
                            "    interval 10 - 20;\n"
                            "    code\n"
                            "       begin\n"
                            "      \"float_msg(self_obj, \\\"Hm\\\", 0);\",\n"
                            "      \"x := 1;\"\n"
                            "        end\n"
                            "    time_event TIMER_WAKE=2;\n"
                            "    interval 30;\n"
                            "    code\n"
                            "       begin\n"
                            "      \"y := 2;\"\n"
                            "        end\n"
                            "  end\n"
                            "dialogue:\n"
                            "begin\n"
                            "  Mumble: (\"Said \\\"often\\\"\\nby Joe\") notes \"Said \\\"often\\\"\\nby Joe\"\n"
                            "  StartNum=200;\n"
                            "\n"
                            "   begin\n"
                            "    RandomFloats\n"
                            "    (\n"
                            "    \"Hmm.\",\n"
                            "    \"Say \\\"what\\\"?\"\n"
                            "    )\n"
                            "   end\n"
                            "  Grunt: \n"
                            "  StartNum=210;\n"
                            "\n"
                            "   begin\n"
                            "    RandomFloats\n"
                            "    (\n"
                            "    \"Ugh.\"\n"
                            "    )\n"
                            "   end\n"
                            "     Node1: notes \"First\\nnode\"\n"
                            "     StartNum=220;\n"
                            "add_new_proc MyProc {\n"
                            "  \"a := 1;\",\n"
                            "  \"\",\n"
                            "  \"b := 2;\"\n"
                            "}\n"
                            "    begin\n"
                            "addskillcheck Sneaky {\n"
                            "field = CHECK_FIELD_SKILL_SNEAK\n"
                            "modifier = -10\n"
                            "onsuccess => Node2\n"
                            "onfailure => Node998\n"
                            "}\n"
                            "\n"
                            "custom_code {\n"
                            "  \"set_local_var(1, 1);\",\n"
                            "  \"display_msg(\\\"x\\\");\"\n"
                            "}\n"
                            "\n"
                            "     NPC: \"Hello \"+counter+\", \"+dude_name+\".\"+\"Next.\" female: \"Hi, lady.\";\n"
                            "    Player [int=6] [reaction=GOOD]: \"Who are \\\"you\\\"?\", Goto=>Node2 notes "
                            "\"asks\\n\\\"who\\\"\";\n"
                            "    Player [int=4] [reaction=BAD] condition: (local_var(3) >= 2) and (dude_is_male) "
                            "and (dude_is_female): \"Bye.\", Goto=>Node999;\n"
                            "    Player [int=4] [reaction=NEUTRAL] condition: (dude_is_male): \"Die!\", "
                            "Goto=>Node998;\n"
                            "    end\n"
                            "     Node2: \n"
                            "     StartNum=230;\n"
                            "    begin\n"
                            "\n"
                            "     NPC: greeting+\" there\";\n"
                            "    Player [int=4] [reaction=NEUTRAL]: \"Back.\", Goto=>Node1;\n"
                            "    end\n"
                            "end\n"));
  // Only the default start entry prints anything here: the other references all resolve.
  EXPECT_EQ(console.str(), "Skipped default startnode: Node2\n");
}

// The least a dialogue can be: one node and no start entries. The file name has no extension, so
// ".ddf" is appended.
TEST_F(Converter, SmallestDialogueStartsAtTheFirstNode) {
  b.Dialog().FileName = dir / "tiny";
  b.Node("Start", "");
  // With no start entries, the first node becomes the default case. Empty description texts still
  // give their header lines with empty strings.
  EXPECT_EQ(Convert(), Crlf("/*\n\n Intermediate DDF File\n Exported by ZOR Dialogue tool Script Export plugin.\n\n"
                            "NPC: Joe\nLocation: \ndescription: \n\n*/\n\n"
                            "MSGOutputName = \"out/text" + J + "tiny.msg\"\n"
                            "SCROutputName = \"out/scripts" + J + "tiny.ssl\"\n"
                            "ScriptTemplate = \"/zor/ssltemplates/basic.ssl\"\n"
                            "ScriptID = JOE\nNPCName = \"Joe\"\nDescription = \"\"\nLocation = \"\"\n\n"
                            "descproc\nbegin;\nunknown = \"\"\nknown = \"\"\ndetailed = \"\"\nend;\n\n"
                            "StartNodes\nBegin\nCase (default): Start EndCase\nEnd\n\n"
                            "dialogue:\nbegin\n"
                            "     Start: \n     StartNum=200;\n    begin\n\n     NPC: \"\";\n    end\n"
                            "end\n"));
  EXPECT_EQ(console.str(), "");
}

// Entry B joins "b" to "c" with link 0, which adds no blank, and entry C has no items, so it reads
// "Case : C". A valid default index moves that entry to the end as "(default)". An index outside 0
// to 2 keeps the order and warns instead.
TEST_F(Converter, StartEntries) {
  struct Case {
    int32_t defaultIndex;
    std::vector<std::string> cases;
    std::string console;
  } cases[] = {
      {-1, {"Case (a): A EndCase", "Case (b)(c): B EndCase", "Case : C EndCase"}, ""},
      {0, {"Case (b)(c): B EndCase", "Case : C EndCase", "Case (default): A EndCase"},
       "Skipped default startnode: A\n"},
      {2, {"Case (a): A EndCase", "Case (b)(c): B EndCase", "Case (default): C EndCase"},
       "Skipped default startnode: C\n"},
      // No such entry: written as if there were no default, with a warning.
      {3, {"Case (a): A EndCase", "Case (b)(c): B EndCase", "Case : C EndCase"},
       "Warning: default start condition 3 does not exist; no default start node is written.\n"},
      {-2, {"Case (a): A EndCase", "Case (b)(c): B EndCase", "Case : C EndCase"},
       "Warning: default start condition -2 does not exist; no default start node is written.\n"},
  };
  b.Node("A", "a");
  b.Node("B", "b");
  b.Node("C", "c");
  b.Start("A", {{"a", 1}});
  b.Start("B", {{"b", 0}, {"c", 1}});
  b.Start("C", {});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.defaultIndex);
    b.Dialog().DefaultStartCondition = c.defaultIndex;
    // The console is emptied for each case, so a case only sees its own message. Block converts
    // again after DefaultStartCondition is set.
    console.str("");
    std::vector<std::string> expected = {"StartNodes", "Begin"};
    expected.insert(expected.end(), c.cases.begin(), c.cases.end());
    expected.push_back("End");
    EXPECT_EQ(Block("StartNodes", "End"), expected);
    EXPECT_EQ(console.str(), c.console);
  }
}

TEST_F(Converter, NoNodesAndNoStartConditionsLeaveTheStartBlockEmpty) {
  // The fixture's dialogue has no nodes at all, and the block still gets its Begin and End lines.
  EXPECT_EQ(Block("StartNodes", "End"), (std::vector<std::string>{"StartNodes", "Begin", "End"}));
}

TEST_F(Converter, NoVariablesAndNoTimedEventsWriteNothing) {
  b.Node("A", "a");
  std::vector<std::string> lines = Lines();
  // The first line that is exactly "End" closes the start block. With no variables and no events,
  // the dialogue block follows after a single empty line.
  auto at = std::find(lines.begin(), lines.end(), "End");
  ASSERT_NE(at, lines.end());
  EXPECT_EQ(std::vector<std::string>(at, at + 4), (std::vector<std::string>{"End", "", "dialogue:", "begin"}));
}

// Each case sets the node's two texts and expects one NPC line. A pipe closes one string and opens
// the next, ${name} joins the variable, and <PC> joins dude_name. A CR LF becomes \n, and the
// female text follows "female:". A percent sign is copied as it is.
TEST_F(Converter, NpcLines) {
  struct Case {
    const char* npc;
    const char* female;
    const char* line;
  } cases[] = {
      {"", "", "     NPC: \"\";"},
      {"Hi.", "", "     NPC: \"Hi.\";"},
      {"${name} waves.", "", "     NPC: name+\" waves.\";"},
      {"<PC>", "", "     NPC: dude_name+\"\";"},
      {"Say \"a\"|b", "", "     NPC: \"Say \\\"a\\\"\"+\"b\";"},
      {"One\r\nTwo", "Three\r\nFour", "     NPC: \"One\\nTwo\" female: \"Three\\nFour\";"},
      {"Hi ${x}", "${y} hi", "     NPC: \"Hi \"+x+\"\" female: y+\" hi\";"},
      {"${x}!", "Lady.", "     NPC: x+\"!\" female: \"Lady.\";"},
      {"${x}!", "${y}!", "     NPC: x+\"!\" female: y+\"!\";"},
      {"50% off", "", "     NPC: \"50% off\";"},
  };
  zor::TNode& node = b.Node("A", "");
  // Defines the variables that the cases' texts name.
  for (const char* name : {"name", "x", "y"}) b.Variable(name, 0, -1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.npc);
    node.NPCText = c.npc;
    node.NPCFemaleText = c.female;
    EXPECT_EQ(LinesStarting("     NPC: "), std::vector<std::string>{c.line});
  }
}

// Each case writes one option of node A and expects its single Player line. "done" maps to Node999
// and "combat" to Node998, but "Done" is kept as a node name. Blanks in names become "_", and a
// pipe in a player text is plain text. Gender 3 adds no condition. In an option's condition, link
// 0 joins with a blank, 1 and 2 with "and" and "or", and 7 with nothing.
TEST_F(Converter, PlayerLines) {
  struct Case {
    const char* text;
    const char* link;
    int32_t gender;
    std::vector<std::pair<const char*, int32_t>> conditions;
    const char* notes;
    const char* line;
  } cases[] = {
      {"Hi.", "Node2", 0, {}, "", "    Player [int=4] [reaction=NEUTRAL]: \"Hi.\", Goto=>Node2;"},
      {"Hi ${x}", "done", 0, {}, "", "    Player [int=4] [reaction=NEUTRAL]: \"Hi \"+x+\"\", Goto=>Node999;"},
      {"a|b <PC>", "combat", 0, {}, "",
       "    Player [int=4] [reaction=NEUTRAL]: \"a|b \"+dude_name+\"\", Goto=>Node998;"},
      {"{a}", "Done", 0, {}, "", "    Player [int=4] [reaction=NEUTRAL]: \"{a}\", Goto=>Done;"},
      {"Say \"x\"\r\nok", "N", 0, {}, "", "    Player [int=4] [reaction=NEUTRAL]: \"Say \\\"x\\\"\\nok\", Goto=>N;"},
      // Backslashes are doubled; a text that ends in one gets a second closing quote, since a
      // quote after backslashes does not close a DDF string.
      {"a\\b\\", "N", 0, {}, "c:\\x\\",
       "    Player [int=4] [reaction=NEUTRAL]: \"a\\\\b\\\\\"\", Goto=>N notes \"c:\\\\x\\\\\"\";"},
      // A lone LF may stand in a DDF string.
      {"a\nb", "N", 0, {}, "", "    Player [int=4] [reaction=NEUTRAL]: \"a\nb\", Goto=>N;"},
      // A brace that closes no variable is text.
      {"a } b ${", "N", 0, {}, "", "    Player [int=4] [reaction=NEUTRAL]: \"a } b ${\", Goto=>N;"},
      {"${ my var }!", "N", 0, {}, "", "    Player [int=4] [reaction=NEUTRAL]: \"\"+ my_var +\"!\", Goto=>N;"},
      {"x", "my node", 0, {}, "", "    Player [int=4] [reaction=NEUTRAL]: \"x\", Goto=>my_node;"},
      {"F", "N", 2, {}, "", "    Player [int=4] [reaction=NEUTRAL] condition: (dude_is_female): \"F\", Goto=>N;"},
      {"M", "N", 1, {}, "", "    Player [int=4] [reaction=NEUTRAL] condition: (dude_is_male): \"M\", Goto=>N;"},
      {"G", "N", 3, {}, "", "    Player [int=4] [reaction=NEUTRAL]: \"G\", Goto=>N;"},
      {"F", "N", 2, {{"a", 1}, {"b", 0}}, "",
       "    Player [int=4] [reaction=NEUTRAL] condition: (a) and (b) and (dude_is_female): \"F\", Goto=>N;"},
      {"C", "N", 0, {{"a", 0}, {"b", 2}, {"c", 7}, {"d", 1}}, "",
       "    Player [int=4] [reaction=NEUTRAL] condition: (a) (b) or (c)(d): \"C\", Goto=>N;"},
      {"P", "N", 0, {{"money > 50%", 0}}, "100% sure",
       "    Player [int=4] [reaction=NEUTRAL] condition: (money > 50%): \"P\", Goto=>N notes \"100% sure\";"},
  };
  zor::TNode& node = b.Node("A", "");
  // The link targets and variables the cases name are defined, since a name the script lacks is
  // refused.
  for (const char* target : {"Node2", "Done", "N", "my node"}) b.Node(target, "");
  for (const char* name : {"x", "my var"}) b.Variable(name, 0, -1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Clearing the count drops the previous case's option, so only the option added next is
    // written.
    node.OptionCount = 0;
    zor::TOption& opt = DialogBuilder::Option(node, c.text, c.link, 0, c.gender, c.notes);
    for (auto& [ssl, link] : c.conditions) DialogBuilder::Condition(opt, ssl, link);
    EXPECT_EQ(LinesStarting("    Player "), std::vector<std::string>{c.line});
  }
}

// What no DDF text can hold ends the conversion with a message that names it.
TEST_F(Converter, RefusesTextsThatDdfCannotHold) {
  struct Case {
    std::function<void(DialogBuilder&)> make;
    const char* message;
  } cases[] = {
      {[](DialogBuilder& d) { DialogBuilder::Option(d.Node("A", ""), "a\rb", "A", 0); },
       "A player text holds a line break (a lone CR) that DDF text cannot carry."},
      {[](DialogBuilder& d) { d.Node("A", "x\x1ay"); }, "The NPC text of node A holds a control character (code 26)"},
      {[](DialogBuilder& d) { d.Node("1st", "x"); }, "Node name \"1st\" cannot be written as a DDF identifier."},
      {[](DialogBuilder& d) { d.Node("End", "x"); }, "The node \"End\" cannot be a name in the script: end is a reserved word"},
      {[](DialogBuilder& d) { DialogBuilder::Option(d.Node("A", ""), "a", "", 0); },
       "Link target \"\" cannot be written as a DDF identifier."},
      {[](DialogBuilder& d) { d.Node("A", "Hi ${}"); }, "Variable name in a text \"\" cannot"},
      {[](DialogBuilder& d) {
         d.Dialog().NPCName = "";
         d.Node("A", "x");
       },
       "The script identifier of the NPC name \"\" cannot be written as a DDF identifier."},
  };
  // Each case builds a fresh dialogue, so one case's faulty text does not reach the next. The file
  // name is the fixture's, inside the temporary folder.
  for (const Case& c : cases) {
    DialogBuilder d;
    d.Dialog().NPCName = "Ann";
    d.Dialog().FileName = b.Dialog().FileName;
    // A conversion that returns counts as a failure. Otherwise the TextError message must contain
    // the expected part.
    c.make(d);
    try {
      ConvertDialogToDdf(d.Dialog(), console);
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const platform::TextError& e) {
      EXPECT_THAT(e.what(), ::testing::HasSubstr(c.message));
    }
  }
}

// The text goes to its file as it is made; a fault found after much of it was written (a
// temporary holds more than one piece) leaves the file that was there, and no part of the new one.
TEST_F(Converter, AFaultLateInTheTextLeavesTheOldFile) {
  // The old file's content is the marker: it must survive the failed conversion.
  const std::string ddf = platform::ChangeFileExt(b.Dialog().FileName.Str(), ".ddf");
  platform::WriteFileBytes(ddf, "old");
  const std::string text(400, 'a');
  // 300 nodes of 400 characters each put well over 100000 characters of text before the faulty
  // node.
  for (int i = 0; i < 300; ++i) b.Node(("N" + std::to_string(i)).c_str(), text.c_str());
  b.Node("Last", "a lone\rCR");
  EXPECT_THROW(ConvertDialogToDdf(b.Dialog(), console), platform::TextError);
  EXPECT_EQ(platform::ReadFileBytes(ddf), "old");
  const std::filesystem::path folder = std::filesystem::path(ddf).parent_path();
  std::vector<std::string> names;
  // Only npc.ddf may remain in the folder, so no temporary or partial file is left beside it.
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"npc.ddf"});
  // A name that the script lacks is found once the whole text is written: the same.
  b.Dialog().NodeCount -= 1;
  DialogBuilder::Option(*b.Dialog().Nodes[0], "go", "Nowhere", 0);
  EXPECT_THROW(ConvertDialogToDdf(b.Dialog(), console), platform::TextError);
  EXPECT_EQ(platform::ReadFileBytes(ddf), "old");
}

// A step as large as a 32-bit number allows: the second node's start number would pass
// 2147483647, which the conversion refuses instead of wrapping.
TEST_F(Converter, StartNumbersThatPassTheRangeAreRefused) {
  // The first node still gets 200. A second node would need 200 plus 2147483647, which is past the
  // 32-bit range.
  DdfOutputSettings.MsgStep = 2147483647;
  b.Node("A", "a");
  EXPECT_EQ(LinesStarting("     StartNum"), std::vector<std::string>{"     StartNum=200;"});
  b.Node("B", "b");
  EXPECT_THROW(ConvertDialogToDdf(b.Dialog(), console), platform::TextError);
  // A step below the numbers a node needs never moves the next node down.
  DdfOutputSettings.MsgStep = -2147483647;
  b.Node("C", "c");
  EXPECT_EQ(LinesStarting("     StartNum"),
            (std::vector<std::string>{"     StartNum=200;", "     StartNum=201;", "     StartNum=202;"}));
}

// Intelligence is written as set, even 1, 10 or -3, and the reaction follows the option's fourth
// argument.
TEST_F(Converter, ReactionAndIntelligence) {
  zor::TNode& node = b.Node("A", "");
  b.Node("X", "");
  DialogBuilder::Option(node, "n", "X", 0).Intelligence = 1;
  DialogBuilder::Option(node, "g", "X", 1).Intelligence = 10;
  DialogBuilder::Option(node, "b", "X", 2).Intelligence = -3;
  EXPECT_EQ(LinesStarting("    Player "), (std::vector<std::string>{
                                              "    Player [int=1] [reaction=NEUTRAL]: \"n\", Goto=>X;",
                                              "    Player [int=10] [reaction=GOOD]: \"g\", Goto=>X;",
                                              "    Player [int=-3] [reaction=BAD]: \"b\", Goto=>X;",
                                          }));
}

// Floats F1 and F2 hold 3 and 12 texts. With step 10, F1 at 200 moves on by 10 to 210, and F2 by
// 12 to 222. With step 0, every item moves on only by its own count: 200, 203, 215, 216.
TEST_F(Converter, StartNumbers) {
  struct Case {
    int32_t msgStep;
    std::vector<std::string> numbers;
  } cases[] = {
      {10, {"  StartNum=200;", "  StartNum=210;", "     StartNum=222;", "     StartNum=232;"}},
      // Each node still takes the numbers its texts need.
      {0, {"  StartNum=200;", "  StartNum=203;", "     StartNum=215;", "     StartNum=216;"}},
      {12, {"  StartNum=200;", "  StartNum=212;", "     StartNum=224;", "     StartNum=236;"}},
  };
  b.Float("F1", "", {"a", "b", "c"});
  b.Float("F2", "", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"});
  b.Node("A", "a");
  b.Node("B", "b");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.msgStep);
    DdfOutputSettings.MsgStep = c.msgStep;
    std::vector<std::string> found;
    // Float lines are indented by two blanks and node lines by five, so all lines holding
    // "StartNum=" are taken in file order.
    for (const std::string& line : Lines())
      if (line.find("StartNum=") != std::string::npos) found.push_back(line);
    EXPECT_EQ(found, c.numbers);
  }
}

// A node takes the larger of the step and the number of DDF strings its lines hold: every joined
// variable or player name closes one string and opens the next, a pipe in an NPC text too, and
// a text that opens with a variable has no first string.
TEST_F(Converter, NodesWithMoreTextsThanTheStepMoveTheNextNodeOn) {
  // Node A holds 12 strings: 2 and 2 in its NPC texts, and 1, 2, 2, 1, 1, 1 in its options. With
  // step 10 B is therefore at 212, not 210, and C at 222. Steps 0 and -5 move B only by the node's
  // own count, so C lands right after B.
  zor::TNode& a = b.Node("A", "${v} one|two", "three <PC>");  // 2 + 2
  for (const char* text : {"o1", "o2 ${x}", "${y}", "p|q", "o3", "o4"})  // 1 + 2 + 2 + 1 + 1 + 1
    DialogBuilder::Option(a, text, "B");
  b.Node("B", "b");
  b.Node("C", "c");
  for (const char* name : {"v", "x", "y"}) b.Variable(name, 0, -1);
  struct Case {
    int32_t msgStep;
    std::vector<std::string> numbers;
  } cases[] = {
      {10, {"     StartNum=200;", "     StartNum=212;", "     StartNum=222;"}},
      {12, {"     StartNum=200;", "     StartNum=212;", "     StartNum=224;"}},
      {13, {"     StartNum=200;", "     StartNum=213;", "     StartNum=226;"}},
      {0, {"     StartNum=200;", "     StartNum=212;", "     StartNum=213;"}},
      {-5, {"     StartNum=200;", "     StartNum=212;", "     StartNum=213;"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.msgStep);
    DdfOutputSettings.MsgStep = c.msgStep;
    EXPECT_EQ(LinesStarting("     StartNum="), c.numbers);
  }
}

// A float node without texts: DDF has none, so it is left out with a warning when nothing leads
// to it (its numbers stay reserved); anything that names it would call a missing procedure.
TEST_F(Converter, FloatNodesWithoutTexts) {
  // Idle has no texts and nothing names it, so it is left out with a warning. It still keeps 200
  // to 209, which puts Chat at 210 and A at 220.
  b.Float("Idle", "", {});
  b.Float("Chat", "", {"x"});
  zor::TNode& a = b.Node("A", "a");
  DialogBuilder::Option(a, "Bye.", "done");
  EXPECT_EQ(LinesStarting("  StartNum="), (std::vector<std::string>{"  StartNum=210;"}));
  EXPECT_EQ(LinesStarting("     StartNum="), (std::vector<std::string>{"     StartNum=220;"}));
  EXPECT_EQ(LinesStarting("  Idle"), std::vector<std::string>{});
  EXPECT_THAT(console.str(),
              ::testing::HasSubstr("Warning: float node Idle has no texts and nothing leads to it; it is left out.\n"));

  // Each case adds one reference to Idle in a different place, and the expected message names that
  // place. The references spell it "IDLE" and "idle" too, so the match ignores case.
  struct Case {
    std::function<void(DialogBuilder&)> make;
    const char* what;
  } cases[] = {
      {[](DialogBuilder& d) { d.Start("Idle", {}); }, "a start condition"},
      {[](DialogBuilder& d) { d.Start("A", {{"is_idle(Idle)", 0}}); }, "the code of a start condition"},
      {[](DialogBuilder& d) { DialogBuilder::Option(*d.Dialog().Nodes[0], "Wait.", "IDLE"); }, "an option of node A"},
      {[](DialogBuilder& d) {
         DialogBuilder::Condition(DialogBuilder::Option(*d.Dialog().Nodes[0], "Wait.", "A"), "idle > 0", 0);
       },
       "the condition of an option of node A"},
      {[](DialogBuilder& d) { DialogBuilder::SkillCheck(*d.Dialog().Nodes[0], "Nap", 9, 0, "A", "Idle"); },
       "skill check Nap"},
      {[](DialogBuilder& d) { d.Dialog().Nodes[0]->CustomCode = "x := 1;\r\ncall Idle;\r\n"; },
       "the custom code of node A"},
      {[](DialogBuilder& d) { d.CustomProc("Sleep", "call idle;", 0); }, "procedure Sleep"},
      {[](DialogBuilder& d) { d.TimedEvent("snore", 1, {"x := 1;", "call Idle;"}); }, "timed event snore"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DialogBuilder d;
    d.Dialog().NPCName = "Ann";
    d.Dialog().FileName = b.Dialog().FileName;
    // Every case gets the same empty float and node A, so the case's own reference is the only
    // thing that differs.
    d.Float("Idle", "", {});
    d.Node("A", "a");
    c.make(d);
    try {
      ConvertDialogToDdf(d.Dialog(), console);
      ADD_FAILURE() << "no error";
    } catch (const platform::TextError& e) {
      EXPECT_EQ(e.what(), "Float node Idle has no texts, but " + std::string(c.what) + " names it: give it a text.");
    }
  }
  // A name that only holds the float node's name as a part of a word is no reference.
  b.TimedEvent("snore", 1, {"call Idler; x := Idle_count;"});
  EXPECT_NO_THROW(ConvertDialogToDdf(b.Dialog(), console));
}

// The .ddf name replaces only the last extension, so "a.b.zor" gives "a.b.ddf", and a dot in a
// folder name is no extension. Quotes are removed from the folders, and an empty folder gives the
// bare name. A folder that already ends in a backslash gets no second separator, and every
// backslash is doubled.
TEST_F(Converter, OutputNames) {
  struct Case {
    std::string fileName;  // below the temp folder
    std::string sslPath, msgPath;
    std::string ddfName, scrLine, msgLine;
  } cases[] = {
      {"npc.zor", "s", "m", "npc.ddf", "SCROutputName = \"s" + J + "npc.ssl\"", "MSGOutputName = \"m" + J + "npc.msg\""},
      {"npc", "s", "m", "npc.ddf", "SCROutputName = \"s" + J + "npc.ssl\"", "MSGOutputName = \"m" + J + "npc.msg\""},
      {"sub.d/npc", "s", "m", "sub.d/npc.ddf", "SCROutputName = \"s" + J + "npc.ssl\"", "MSGOutputName = \"m" + J + "npc.msg\""},
      // An empty folder is the current one.
      {"a.b.zor", "", "", "a.b.ddf", "SCROutputName = \"a.b.ssl\"", "MSGOutputName = \"a.b.msg\""},
      {"npc.zor", "\"\"", "", "npc.ddf", "SCROutputName = \"npc.ssl\"", "MSGOutputName = \"npc.msg\""},
      {"npc.zor", "\"q\"uoted", "m\"", "npc.ddf", "SCROutputName = \"quoted" + J + "npc.ssl\"",
       "MSGOutputName = \"m" + J + "npc.msg\""},
      // The DDF reader resolves backslash escapes: a backslash is written doubled.
      {"new.zor", "C:\\fo2\\scripts\\", "C:\\fo2\\text", "new.ddf", "SCROutputName = \"C:\\\\fo2\\\\scripts\\\\new.ssl\"",
       "MSGOutputName = \"C:\\\\fo2\\\\text" + J + "new.msg\""},
  };
  // The "sub.d" case needs this folder to exist, or its .ddf file could not be written.
  std::filesystem::create_directory(dir / "sub.d");
  b.Node("A", "a");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileName);
    b.Dialog().FileName = dir / c.fileName;
    DdfOutputSettings.DefaultSSLPath = c.sslPath;
    DdfOutputSettings.DefaultMSGPath = c.msgPath;
    // The returned name must be the .ddf file in the case's own folder.
    EXPECT_EQ(ConvertDialogToDdf(b.Dialog(), console), dir / c.ddfName);
    EXPECT_EQ(LinesStarting("SCROutputName"), std::vector<std::string>{c.scrLine});
    EXPECT_EQ(LinesStarting("MSGOutputName"), std::vector<std::string>{c.msgLine});
  }
}

// Every name the dialogue gives the script is checked against the others, the template's own
// and the script language's words, as the dialogue wrote it; on a clash no DDF text is written.
TEST_F(Converter, ScriptNamesThatClashAreRefused) {
  using Build = std::function<void(DialogBuilder&)>;
  // A null part means the dialogue must convert. Otherwise the conversion must be refused with a
  // message containing part, and no names.ddf may be left.
  struct Case {
    const char* name;
    Build build;
    const char* part;  // of the message; null: converted
  };
  // Node names are compared ignoring case. Timed events are macros and only clash in their exact
  // spelling. A local variable becomes the macro LVAR_<name>. Names are also checked against the
  // template's own procedure and macro, against reserved words, and against what code names,
  // skipping comments and strings.
  const Case cases[] = {
      {"float node and node", [](DialogBuilder& d) { d.Float("Idle", "", {"a"}); d.Node("idle", "x"); },
       "The float node \"Idle\" and the node \"idle\""},
      {"two skill checks", [](DialogBuilder& d) {
         DialogBuilder::SkillCheck(d.Node("A", "x"), "Check 1", 1, 0, "A", "A");
         DialogBuilder::SkillCheck(d.Node("B", "x"), "Check-1", 1, 0, "A", "A");
       }, "The skill check \"Check 1\" (Check_1 in the script) and the skill check \"Check-1\""},
      {"procedure and variable", [](DialogBuilder& d) {
         d.Node("A", "x");
         d.CustomProc("Helper", "x;", 0);
         d.Variable("HELPER", 0, -1);
       }, "The procedure \"Helper\" and the variable \"HELPER\""},
      {"timed event", [](DialogBuilder& d) { d.Node("A", "x"); d.TimedEvent("while", 1, {"x;"}); },
       "The timed event \"while\" cannot be a name in the script: while is a reserved word"},
      {"template procedure", [](DialogBuilder& d) { d.Node("Start", "x"); },
       "the script template defines the procedure start itself"},
      {"template macro", [](DialogBuilder& d) { d.Node("A", "x"); d.Variable("Herebefore", 3, -1); },
       "The local variable \"Herebefore\" (LVAR_Herebefore in the script) cannot be a name in the script: the "
       "script template defines the macro LVAR_Herebefore itself."},
      // A procedure of no node is not written, so it meets nothing.
      {"procedure of no node", [](DialogBuilder& d) { d.Node("A", "x"); d.CustomProc("a", "x;", 5); }, nullptr},
      // A local variable is the macro LVAR_<name>, with case: the preprocessor leaves lvar_v alone.
      {"local and plain variable", [](DialogBuilder& d) {
         d.Node("A", "x");
         d.Variable("v", 3, -1);
         d.Variable("lvar_v", 0, -1);
       }, nullptr},
      {"local variable and node of its macro's spelling", [](DialogBuilder& d) {
         d.Node("LVAR_v", "x");
         d.Variable("v", 3, -1);
       }, "The node \"LVAR_v\" cannot be a name in the script: the local variable \"v\" (LVAR_v in the script) is a "
          "macro of that name, which the preprocessor puts in its place."},
      // A timed event is a macro: only a name of its very spelling meets it.
      {"timed event and node in another case", [](DialogBuilder& d) {
         d.Node("tick", "x");
         d.TimedEvent("Tick", 1, {"x;"});
       }, nullptr},
      {"timed event and node", [](DialogBuilder& d) {
         d.Node("Tick", "x");
         d.TimedEvent("Tick", 1, {"x;"});
       }, "The node \"Tick\" cannot be a name in the script: the timed event \"Tick\" is a macro of that name"},
      {"timed event in a built-in's own spelling", [](DialogBuilder& d) { d.Node("A", "x"); d.TimedEvent("floor", 1, {"x;"}); },
       "The timed event \"floor\" cannot be a name in the script: floor is a reserved word of the script language, "
       "which the definition would replace wherever the script uses it."},
      {"timed events in other spellings of words", [](DialogBuilder& d) {
         d.Node("A", "x");
         d.TimedEvent("Floor", 1, {"x;"});
         d.TimedEvent("Local_Var", 2, {"x;"});
       }, nullptr},
      // Comments and strings of code hold no names; a word of code that the script cannot spell
      // names nothing.
      {"a renamed node in a comment of code", [](DialogBuilder& d) {
         d.Node("Fr\xe5ga", "x");
         d.CustomProc("Helper", "/* Fr\xe5ga */ give_exp_points(1); // Fr\xe5ga", 0);
       }, nullptr},
      {"a word of code the script cannot spell", [](DialogBuilder& d) {
         d.Node("A", "x");
         d.Variable("Fr\xe5ga", 0, -1);
         d.CustomProc("Helper", "set_local_var(LVAR_Fr\xe5ga, 1);", 0);
       }, "The code of procedure \"Helper\" writes LVAR_Fr\xe5ga, which no name of the script can be"},
      // A name that DDF reads as a keyword is written so that it reads as a name.
      {"names that are DDF keywords", [](DialogBuilder& d) {
         d.Node("Player", "x");
         d.Node("Notes", "y");
         d.CustomProc("Code", "x;", 0);
         d.Variable("Interval", 0, -1);
         d.Variable("EndCase", 3, -1);
         d.TimedEvent("Variable", 1, {"x;"});
       }, nullptr},
      {"timed event that the template uses", [](DialogBuilder& d) { d.Node("A", "x"); d.TimedEvent("start", 1, {"x;"}); },
       "The timed event \"start\" cannot be a name in the script: the script template defines the procedure start itself."},
  };
  const std::string tpl = dir / "t.tpl";
  // The template defines the macro LVAR_Herebefore and the procedure start. The cases about the
  // template's own names clash with exactly these two.
  platform::WriteFileBytes(tpl, "#define LVAR_Herebefore (0)\r\nprocedure start;\r\n##NODEHEADERS##\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DialogBuilder d;
    d.Dialog().FileName = dir / "names.zor";
    d.Dialog().NPCName = "Joe";
    c.build(d);
    // Set after the build and before each conversion, so every case reads the template written
    // above.
    DdfOutputSettings.ScriptTemplatePath = tpl;
    // Removed first, so the FileExists check below proves that a refused conversion wrote no file.
    std::filesystem::remove(dir / "names.ddf");
    if (!c.part) {
      EXPECT_NO_THROW(ConvertDialogToDdf(d.Dialog(), console));
      continue;
    }
    try {
      ConvertDialogToDdf(d.Dialog(), console);
      ADD_FAILURE() << "converted";
    } catch (const platform::TextError& e) {
      EXPECT_NE(std::string(e.what()).find(c.part), std::string::npos) << e.what();
    }
    EXPECT_FALSE(platform::FileExists(dir / "names.ddf"));
  }
}

// The script identifier: the NPC name with a to z in capitals and every character that no script
// name holds (a blank, a letter above 127) as "_".
TEST_F(Converter, ScriptTemplateAndScriptId) {
  // The blank and the byte above 127 each become "_", which gives the doubled underscore in
  // BIG__L_SMITH. Letters a to z become capitals.
  b.Dialog().NPCName = "big \xe4l smith";
  DdfOutputSettings.ScriptTemplatePath = "C:\\zor\\ssltemplates\\normal.ssl";
  b.Node("A", "a");
  // The backslashes of the template path are written doubled inside the DDF string.
  EXPECT_EQ(LinesStarting("ScriptTemplate"),
            std::vector<std::string>{"ScriptTemplate = \"C:\\\\zor\\\\ssltemplates\\\\normal.ssl\""});
  EXPECT_EQ(LinesStarting("ScriptID"), std::vector<std::string>{"ScriptID = BIG__L_SMITH"});
}

// Header and description texts are escaped like every other DDF string: a quote or line break in
// them cannot end the string early.
TEST_F(Converter, HeaderTextsAreEscaped) {
  // "Den\r\nWest\\" ends in a backslash. In the DDF string it is doubled and followed by a second
  // closing quote, so the string cannot end early.
  zor::TDialog& d = b.Dialog();
  d.NPCName = "Joe \"J\"";
  d.Location = "Den\r\nWest\\";
  d.Description = "Says \"hi\"\r\nloud";
  d.UnknownDesc = "a\r\nb";
  d.KnownDesc = "\"k\"";
  d.DetailedDesc = "x\r\n";
  b.Node("A", "a");
  EXPECT_EQ(Block("NPCName = \"Joe \\\"J\\\"\"", "end;"),
            (std::vector<std::string>{"NPCName = \"Joe \\\"J\\\"\"", "Description = \"Says \\\"hi\\\"\\nloud\"",
                                      "Location = \"Den\\nWest\\\\\"\"", "", "descproc", "begin;",
                                      "unknown = \"a\\nb\"", "known = \"\\\"k\\\"\"", "detailed = \"x\\n\"",
                                      "end;"}));
  // The comment block keeps the texts as they are, line breaks included.
  EXPECT_EQ(Block("NPC: Joe \"J\"", "description: Says \"hi\""),
            (std::vector<std::string>{"NPC: Joe \"J\"", "Location: Den", "West\\", "description: Says \"hi\""}));
}

// Value kind 2 is a double, written in plain notation with at least one decimal: 0.00001,
// -2500000000000000.0 and 3.0. Scope 3 gives local and scope 1 gives import. "odd" has value kind
// 5 and is absent from the expected block.
TEST_F(Converter, VariableLines) {
  b.Variable("plain", 0, -1);
  b.Variable("count", 3, 1).Value.SetInteger(42);
  b.Variable("name", 1, 0).Value.SetText("Joe \"J\"");
  b.Variable("tiny", 0, 2).Value.SetDouble(0.00001);
  b.Variable("huge", 0, 2).Value.SetDouble(-2.5e15);
  b.Variable("whole", 0, 2).Value.SetDouble(3.0);
  b.Variable("odd", 0, 5);
  b.Node("A", "a");
  // An empty last marker stops the block at the blank line that follows the variable lines.
  EXPECT_EQ(Block("/* Variable definitions */", ""), (std::vector<std::string>{
                                                         "/* Variable definitions */",
                                                         "variable plain;",
                                                         "variable local count = 42;",
                                                         "variable import name = \"Joe \\\"J\\\"\";",
                                                         "variable tiny = 0.00001;",
                                                         "variable huge = -2500000000000000.0;",
                                                         "variable whole = 3.0;",
                                                         "",
                                                     }));
}

// A locale whose decimal separator is a comma.
struct CommaDecimal : std::numpunct<char> {
  // The only change from the classic locale: a comma as the decimal point.
  char do_decimal_point() const override { return ','; }
};

TEST_F(Converter, FloatValuesUseAPointWhateverTheLocale) {
  // The new locale owns the facet made with new. The locale that was global before is kept, so it
  // can be restored.
  std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
  b.Variable("rate", 0, 2).Value.SetDouble(-0.25);
  b.Node("A", "a");
  std::vector<std::string> lines = LinesStarting("variable");
  // The previous locale is back before the check, so a failing expectation still leaves the next
  // tests with the usual decimal point.
  std::locale::global(previous);
  EXPECT_EQ(lines, std::vector<std::string>{"variable rate = -0.25;"});
}

// Node A's notes go on its name line, escaped. Procedure ForB, attached to index 1, is written
// between B's StartNum line and its begin. Its code has no final CR LF and still gives two
// strings. Index -1 is written nowhere.
TEST_F(Converter, NodeNotesAndCustomProceduresOfOtherNodes) {
  b.Node("A", "a", "", "say \"x\"");
  b.Node("B", "b");
  b.CustomProc("ForB", "x;\r\ny;", 1);
  b.CustomProc("Nowhere", "z;\r\n", -1);
  EXPECT_EQ(Block("     A: notes \"say \\\"x\\\"\"", "    end"),
            (std::vector<std::string>{"     A: notes \"say \\\"x\\\"\"", "     StartNum=200;", "    begin", "",
                                      "     NPC: \"a\";", "    end"}));
  EXPECT_EQ(Block("     B: ", "    begin"), (std::vector<std::string>{"     B: ", "     StartNum=210;",
                                                                       "add_new_proc ForB {", "  \"x;\",",
                                                                       "  \"y;\"", "}", "    begin"}));
}

// Every code line but the last ends in a comma. The fixture leaves DefaultEvent unset, which gives
// default_event=0. The event number -1 is written as it is.
TEST_F(Converter, TimedEventLastCodeLineHasNoComma) {
  zor::TTimedEvent& event = b.TimedEvent("T", -1, {"a;", "b;", "c;"});
  event.IsRandomInterval = true;
  event.IntervalMin = 5;
  event.IntervalMax = 9;
  b.Node("A", "a");
  EXPECT_EQ(Block("timed_events_block", "  end"),
            (std::vector<std::string>{"timed_events_block", "default_event=0;", "begin", "    time_event T=-1;",
                                      "    interval 5 - 9;", "    code", "       begin", "      \"a;\",",
                                      "      \"b;\",", "      \"c;\"", "        end", "  end"}));
}

// The second text must equal the first, so start numbers or other state from one call do not carry
// over into the next.
TEST_F(Converter, ASecondConversionStartsAfresh) {
  b.Float("F", "", {"x"});
  b.Node("A", "a");
  std::string first = Convert();
  EXPECT_EQ(Convert(), first);
}

TEST_F(Converter, UnwritableFileRaisesFileError) {
  // The folder "missing" does not exist inside the temporary folder, so the .ddf file cannot be
  // written there.
  b.Dialog().FileName = dir / "missing/npc.zor";
  b.Node("A", "a");
  EXPECT_THROW(ConvertDialogToDdf(b.Dialog(), console), platform::FileError);
}

// Only 1 to 18 map to a field name. 0, 19 and -1 all give an empty string.
TEST(SkillNumberToField, Words) {
  EXPECT_EQ(SkillNumberToField(0), "");
  EXPECT_EQ(SkillNumberToField(1), "CHECK_FIELD_SKILL_SMALLGUNS");
  EXPECT_EQ(SkillNumberToField(10), "CHECK_FIELD_SKILL_LOCKPICK");
  EXPECT_EQ(SkillNumberToField(18), "CHECK_FIELD_SKILL_OUTDOORSMAN");
  EXPECT_EQ(SkillNumberToField(19), "");
  EXPECT_EQ(SkillNumberToField(-1), "");
}

// An item's Link decides how it joins the next item: 1 gives " and ", 2 gives " or ", and any
// other value adds nothing. The last item's link is never used.
TEST(StartConditionText, JoinsItemsByTheirLinks) {
  struct Case {
    std::vector<std::pair<const char*, int32_t>> items;
    const char* text;
  } cases[] = {
      {{}, ""},
      {{{"a", 1}}, "(a)"},
      {{{"a", 1}, {"b", 2}, {"c", 0}}, "(a) and (b) or (c)"},
      {{{"a", 0}, {"b", 0}}, "(a)(b)"},
      {{{"a", 3}, {"b", -1}}, "(a)(b)"},
  };
  for (const Case& c : cases) {
    // Value-initialized, so the Items slots that the cases leave unused start out null.
    zor::TStartCondition entry{};
    // Sized once and never resized, so the pointers stored in entry.Items stay valid while
    // StartConditionText reads them.
    std::vector<zor::cond_data> items(c.items.size());
    for (size_t i = 0; i < c.items.size(); ++i) {
      items[i].SSL = c.items[i].first;
      items[i].Link = c.items[i].second;
      entry.Items[i] = &items[i];
    }
    // Only the first ItemCount slots are taken as items.
    entry.ItemCount = static_cast<int32_t>(items.size());
    EXPECT_EQ(StartConditionText(entry), c.text);
  }
}

}  // namespace
}  // namespace compiler
