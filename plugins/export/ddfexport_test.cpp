// The DDF text of an export: node blocks, option lines and the message counter.
#include "plugins/export/ddfexport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "ddf/test_support.h"
#include "host/zormain.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "plugins/export/DLGDef.h"
#include "zor/testdialog.h"

namespace osprey {
namespace {

using Strings = std::vector<std::string>;

zor::option_oldformat MakeOption(const char* text, const char* link, int32_t reaction, int32_t gender,
                                 const char* notes) {
  zor::option_oldformat opt{};
  opt.PlayerText = text;
  opt.LinkTo = link;
  opt.Reaction = reaction;
  opt.Gender = gender;
  opt.Intelligence = 7;
  opt.Notes = notes;
  return opt;
}

TEST(OptionLine, WritesReactionGenderTargetAndNotes) {
  struct Case {
    const char* text;
    const char* link;
    int32_t reaction, gender;
    const char* notes;
    const char* line;
  };
  const Case cases[] = {
      {"Hi.", "Node002", 0, 0, "", "    Player [int=7] [reaction=NEUTRAL]: \"Hi.\", Goto=>Node002;"},
      {"Bye.", "done", 1, 1, "", "    Player [int=7] [reaction=GOOD] condition: dude_is_male: \"Bye.\", Goto=>Node999;"},
      {"Die!", "combat", 2, 2, "", "    Player [int=7] [reaction=BAD] condition: dude_is_female: \"Die!\", Goto=>Node998;"},
      {"Odd.", "Done", 0, 5, "", "    Player [int=7] [reaction=NEUTRAL]: \"Odd.\", Goto=>Done;"},
      // A value outside 0 to 2 repeats the word of the option before.
      {"Again.", "Node1", 9, 0, "", "    Player [int=7] [reaction=NEUTRAL]: \"Again.\", Goto=>Node1;"},
      {"Sure.", "Node1", 1, 0, "100% \"sure\"\r\nreally",
       "    Player [int=7] [reaction=GOOD]: \"Sure.\", Goto=>Node1 notes \"100% \\\"sure\\\"\\nreally\";"},
      {"Still.", "Node1", -1, 0, "", "    Player [int=7] [reaction=GOOD]: \"Still.\", Goto=>Node1;"},
      // Braces are rewritten only in a text with a variable in it.
      {"a } b", "Node1", 0, 0, "", "    Player [int=7] [reaction=NEUTRAL]: \"a } b\", Goto=>Node1;"},
      {"I am ${dude_name}.", "Node1", 0, 0, "",
       "    Player [int=7] [reaction=NEUTRAL]: \"I am \"+dude_name+\".\", Goto=>Node1;"},
      // Player text is no pattern: a % in it comes through.
      {"50%d off", "Node1", 0, 0, "", "    Player [int=7] [reaction=NEUTRAL]: \"50%d off\", Goto=>Node1;"},
  };
  for (const Case& c : cases) {
    const zor::option_oldformat opt = MakeOption(c.text, c.link, c.reaction, c.gender, c.notes);
    EXPECT_EQ(OptionLine(opt), c.line) << c.text;
  }
}

TEST(JoinVariables, ClosesAndReopensTheString) {
  EXPECT_EQ(JoinVariables("Hello ${dude_name} there"), "Hello \"+dude_name+\" there");
  EXPECT_EQ(JoinVariables("plain"), "plain");
  // A brace that closes no variable is text, and so is a "${" that nothing closes.
  EXPECT_EQ(JoinVariables("only } brace"), "only } brace");
  EXPECT_EQ(JoinVariables("open ${ only"), "open ${ only");
  // The text around a variable is escaped; the name is made an identifier.
  EXPECT_EQ(JoinVariables("say \"${my var}\"\\"), "say \\\"\"+my_var+\"\\\"\\\\\"");
}

class BuildDdfLinesTest : public ::testing::Test {
 protected:
  // Nodes with 3, 0 and 5 options.
  zor::dialog_oldformat* ThreeNodes() {
    zor::DialogBuilder d;
    for (auto [name, count] : {std::pair{"A", 3}, {"B", 0}, {"C", 5}}) {
      zor::dlgnode& node = d.Node(name, "Text } here", "", "");
      for (int i = 0; i < count; ++i) d.Option(node, "x", "A");
    }
    return host::CopyDialogOldFormat(d.Dialog());
  }
  static Strings StartNums(const Strings& lines) {
    Strings nums;
    for (const std::string& line : lines)
      if (line.rfind("     StartNum=", 0) == 0) nums.push_back(line.substr(5));
    return nums;
  }
};

TEST_F(BuildDdfLinesTest, MessageCounterAdvancesByIncrementOrOptionCount) {
  zor::dialog_oldformat* dlg = ThreeNodes();
  TExportValues v;
  EXPECT_EQ(StartNums(BuildDdfLines(*dlg, v)), (Strings{"StartNum=200;", "StartNum=210;", "StartNum=220;"}));
  v.MsgIncrement = 0;
  EXPECT_EQ(StartNums(BuildDdfLines(*dlg, v)), (Strings{"StartNum=200;", "StartNum=204;", "StartNum=205;"}));
}

// A node with more texts than the increment moves the next node on by its text count, so that no
// two texts of the compiled dialogue share a number; joined variables split a text in two.
TEST_F(BuildDdfLinesTest, NodeWithMoreTextsThanTheIncrementKeepsItsNumbersToItself) {
  zor::DialogBuilder d;
  zor::dlgnode& full = d.Node("Full", "Halt.", "Stop, lady.", "");
  for (int i = 0; i < 9; ++i) d.Option(full, ("Answer " + std::to_string(i)).c_str(), "Next");
  zor::dlgnode& joined = d.Node("Joined", "Hi ${dude_name}!", "", "");
  for (int i = 0; i < 5; ++i) d.Option(joined, ("I am ${dude_name}, " + std::to_string(i)).c_str(), "Next");
  d.Node("Next", "Bye.", "", "");
  zor::dialog_oldformat* dlg = host::CopyDialogOldFormat(d.Dialog());
  TExportValues v;
  const Strings lines = BuildDdfLines(*dlg, v);
  EXPECT_EQ(StartNums(lines), (Strings{"StartNum=200;", "StartNum=211;", "StartNum=223;"}));
  v.MsgIncrement = 0;
  EXPECT_EQ(StartNums(BuildDdfLines(*dlg, v)), (Strings{"StartNum=200;", "StartNum=211;", "StartNum=223;"}));
  v.MsgIncrement = 15;
  EXPECT_EQ(StartNums(BuildDdfLines(*dlg, v)), (Strings{"StartNum=200;", "StartNum=215;", "StartNum=230;"}));

  // The compiled messages: every number once.
  ddf::test::TTempFolder tmp;
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  TDdfModel model;
  TDLGDef grammar{model};
  grammar.Scanner->SourceStream.Assign(text);
  platform::WriteFileBytes("t.tpl", "##NODEPROCS##");
  try {
    grammar.Execute();
  } catch (const std::exception&) {
    // The header names no output files; only the message table counts here.
  }
  std::set<int32_t> numbers;
  for (const ddf::msgdata& m : model.DdfMessages()) EXPECT_TRUE(numbers.insert(m.Number).second) << m.Number;
  // The three empty descriptions share one message; then 11, 8 and 1 texts of the nodes.
  EXPECT_EQ(numbers.size(), 1u + 11u + 8u + 1u) << text;
}

TEST_F(BuildDdfLinesTest, NodeBlockWithoutNotesOrFemaleText) {
  const Strings lines = BuildDdfLines(*ThreeNodes(), TExportValues{});
  ASSERT_GE(lines.size(), 38u);
  EXPECT_EQ(Strings(lines.begin() + 33, lines.begin() + 37),
            (Strings{"     A: ", "     StartNum=200;", "    begin", "     NPC: \"Text } here\";"}));
  EXPECT_EQ(lines.back(), "end");
}

TEST_F(BuildDdfLinesTest, HeaderValuesAreEscaped) {
  zor::DialogBuilder d;
  TExportValues v;
  v.NPCName = "Bob \"the\" %s";
  v.ScriptID = "SCRIPT_BOB";
  const Strings lines = BuildDdfLines(*host::CopyDialogOldFormat(d.Dialog()), v);
  ASSERT_EQ(lines.size(), 34u);
  EXPECT_EQ(lines[5], "NPC: Bob \"the\" %s");
  EXPECT_EQ(lines[14], "ScriptID = SCRIPT_BOB");
  EXPECT_EQ(lines[15], "NPCName = \"Bob \\\"the\\\" %s\"");
  EXPECT_EQ(lines[28], "DefaultNode: ");
  EXPECT_EQ(lines[33], "end");
}

// Node names become the script's procedures: names the script would take as one, or that meet
// a word it keeps, end the export as they end zormake's compile; letters above 127 become '_'.
TEST_F(BuildDdfLinesTest, NodeNamesAreCheckedAsScriptNames) {
  struct Case {
    std::vector<const char*> nodes;
    const char* message;  // a part of it; null: exported
  } cases[] = {
      {{"Re fuse", "Re-fuse"}, "The node \"Re fuse\" (Re_fuse in the script) and the node \"Re-fuse\""},
      {{"Greet", "GREET"}, "are one name in the script"},
      {{"while"}, "while is a reserved word of the script language"},
      {{"Random"}, "random is a built-in procedure"},
      {{"Doc\xc4", "Doc2"}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nodes.front());
    zor::DialogBuilder d;
    for (const char* name : c.nodes) d.Node(name, "Hi.", "", "");
    zor::dialog_oldformat* dlg = host::CopyDialogOldFormat(d.Dialog());
    if (!c.message) {
      const Strings lines = BuildDdfLines(*dlg, TExportValues{});
      EXPECT_NE(std::find(lines.begin(), lines.end(), "     Doc_: "), lines.end());
      continue;
    }
    try {
      BuildDdfLines(*dlg, TExportValues{});
      ADD_FAILURE() << "exported";
    } catch (const platform::TextError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace osprey
