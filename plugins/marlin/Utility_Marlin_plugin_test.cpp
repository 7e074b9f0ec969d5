// Utility_Marlin as the editor loads it: its entry points, and the scanner window driven by the
// user, with the statements that reach the editor's script engine.
#include <gtest/gtest.h>

#include <memory>

#include "host/debuglog.h"
#include "host/hosttest.h"
#include "host/zormain.h"
#include "platform/files.h"
#include "plugins/common/testhost.h"
#include "zor/testdialog.h"

namespace marlin {
namespace {

using platform::MsgResult;
using plugins::test::TestHost;
using Strings = std::vector<std::string>;

// The editor's script engine: records every text it is handed to run.
class RecordingEngine : public host::ScriptEngine {
 public:
  // Each compiled text becomes a Program that appends that text to the engine's list when run, so
  // `executed` holds the statements in the order they were sent.
  class Program : public host::ScriptProgram {
   public:
    Program(Strings& executed, std::string text) : executed_(executed), text_(std::move(text)) {}
    void Execute() override { executed_.push_back(text_); }
    std::vector<std::string> Messages() const override { return {}; }

   private:
    // Refers to the engine's list, so a Program must not outlive the engine that compiled it.
    Strings& executed_;
    std::string text_;
  };
  std::unique_ptr<host::ScriptProgram> Compile(const std::string& text) override {
    return std::make_unique<Program>(executed, text);
  }
  Strings executed;
};

// Row 0's statement: "Lockpick" selects skill index 9, sent as 10; no difficulty word gives
// modifier 0; the option's link Node2 is the success node and "go to Node7" gives the failure
// node.
constexpr const char* kAddRow0 = "addskillcheck('Node1','SkillCheck_0_Node1',10,0,'Node2','Node7');";
constexpr const char* kSetRow0 = "SetOptionToSkillCheck('Node1',0, 'SkillCheck_0_Node1');";
// Sent after a single created skill check, and only once at the end of Generate All.
constexpr const char* kRefresh = "RequestPluginRefresh;";

// The editor with a dialogue loaded: Node1 holds two options whose notes announce a failed
// check (the second one's failure node does not exist) and one that does not.
class MarlinTest : public plugins::test::PluginTest {
 protected:
  // Node2, Node3 and Node7 exist but Node9 does not, so the second candidate's failure node is
  // unresolved. "Hello." has no notes and is not listed, so the rows carry option indices 0 and 2.
  void SetUp() override {
    PluginTest::SetUp();
    zor::TNode& start = d_.Node("Node1", "Who goes there?");
    d_.Option(start, "I pick the lock.", "Node2", 0, 0, "Lockpick check failed, go to Node7.");
    d_.Option(start, "Hello.", "Node2");
    d_.Option(start, "Let me talk.", "Node3", 0, 0, "Speech test failed, Hard, goes to Node9");
    for (const char* name : {"Node2", "Node3", "Node7"}) d_.Node(name, "");
    Load(d_);
    // Gives the plugin a main form whose script engine is the recording one.
    host::MainForm = &mainForm_;
  }
  void TearDown() override {
    // Cleared so no later test reaches a form bound to this fixture's engine.
    host::MainForm = nullptr;
    PluginTest::TearDown();
  }
  // The plugin scans whatever dialogue is current when it runs or updates, so a test may call this
  // before a run or from inside one.
  static void Load(zor::HeldDialogBuilder& d) { zor::CurrentDialog = d.Dialog(); }
  // An absent log file counts as empty, so tests can compare the whole log text.
  static std::string DebugLogText() {
    return platform::FileExists(host::DebugLogFileName) ? platform::ReadFileBytes(host::DebugLogFileName) : "";
  }
  // Builds the expected log text: each message after the stamp and ": ", ended by CRLF.
  static std::string Lines(const Strings& msgs) {
    std::string text;
    for (const std::string& msg : msgs) text += std::string(host::test::kStamp) + ": " + msg + "\r\n";
    return text;
  }
  // One cell from each list row, in row order.
  static Strings Column(const ui::Form& f, size_t column) {
    Strings cells;
    for (const auto& row : f["ListView1"].Rows) cells.push_back(row.at(column));
    return cells;
  }

  zor::HeldDialogBuilder d_;
  RecordingEngine engine_;
  host::TMainForm mainForm_{&engine_};
};

// The exported names must be exactly these nine, and the values must stay the same when asked a
// second time.
TEST_F(MarlinTest, EntryPointsAndTheirValues) {
  TestHost plugin(ZOR_PLUGIN_FILE_utility_marlin);
  EXPECT_EQ(plugin.ExportedEntryPoints(),
            (Strings{"RunPlugin", "GetPluginName", "GetPluginDescription", "CanAddToMenu", "GetInterfaceVersion",
                     "SetApplicationHandle", "GetKeyShortCut", "PluginUpdate", "PluginClose"}));
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(plugin.GetPluginName(), "Marlin");
    EXPECT_EQ(plugin.GetPluginDescription(), "A quicker way to add skill checks to existing player options");
    EXPECT_EQ(plugin.GetInterfaceVersion(), "0.25");
    EXPECT_EQ(plugin.GetKeyShortCut(), "Alt+W");
    EXPECT_TRUE(plugin.CanAddToMenu());
  }
  // Before any run there is no window, so update and close send no statements and write no log.
  plugin.PluginUpdate();  // no window yet: nothing
  plugin.PluginClose();
  EXPECT_TRUE(engine_.executed.empty());
  EXPECT_EQ(DebugLogText(), "");
}

// The scripted user acts while RunPlugin shows the window; clicking Close hides it, and RunPlugin
// then returns.
TEST_F(MarlinTest, ScanFillsTheWindowAndCloseEndsTheRun) {
  TestHost plugin(ZOR_PLUGIN_FILE_utility_marlin);
  user_.Inspect([](ui::Form& f) {
         EXPECT_EQ(f.Caption, "Skill check scanner");
         EXPECT_EQ(f.ClientWidth, 616);
         EXPECT_EQ(f.ClientHeight, 411);
         EXPECT_EQ(f.Position, ui::FormPosition::ScreenCenter);
         EXPECT_FALSE(f.Modal());
         EXPECT_EQ(f.OwnerHandle, TestHost::AppHandle());
         EXPECT_EQ(f.SkinManager, TestHost::SkinManager());
         const ui::Control& list = f["ListView1"];
         ASSERT_EQ(list.Columns.size(), 3u);
         EXPECT_EQ(list.Columns[0].Caption, "Node");
         EXPECT_EQ(list.Columns[0].Width, 120);
         EXPECT_EQ(list.Columns[1].Caption, "Option Index");
         EXPECT_EQ(list.Columns[1].Width, 90);
         EXPECT_EQ(list.Columns[2].Caption, "Notes");
         EXPECT_EQ(list.Columns[2].Width, 387);
         // Rows follow option order within the node, with the unlisted option 1 skipped.
         EXPECT_EQ(Column(f, 0), (Strings{"Node1", "Node1"}));
         EXPECT_EQ(Column(f, 1), (Strings{"0", "2"}));
         EXPECT_EQ(Column(f, 2), (Strings{"Lockpick check failed, go to Node7.", "Speech test failed, Hard, goes to Node9"}));
         // Nothing is selected yet, so the fields below the list stay empty.
         EXPECT_EQ(list.ItemIndex, -1);
         EXPECT_EQ(f["Label6"].Caption, "2 player options needing skill checks detected.");
         EXPECT_TRUE(f["Label6"].Bold);
         EXPECT_EQ(f["Memo2"].Label, "Player option text");
         EXPECT_EQ(f["Memo1"].Label, "Notes for the player option");
         EXPECT_EQ(f["Edit1"].Label, "Suggested failure node:");
         EXPECT_EQ(f["Edit2"].Label, "Suggested success node:");
         EXPECT_EQ(f["Edit3"].Label, "Suggested modifier:");
         EXPECT_EQ(f["Edit3"].Text, "0");
         EXPECT_EQ(f["UpDown1"].Associate, "Edit3");
         EXPECT_EQ(f["UpDown1"].Min, -999);
         EXPECT_EQ(f["UpDown1"].Max, 999);
         EXPECT_EQ(f["ComboBox1"].Label, "Suggested skill:");
         EXPECT_EQ(f["ComboBox1"].Items.size(), 18u);
         EXPECT_EQ(f["ComboBox1"].Items.front(), "Small Guns");
         EXPECT_EQ(f["ComboBox1"].Items.back(), "Outdoorsman");
         EXPECT_EQ(f["ComboBox1"].ItemIndex, -1);
         EXPECT_EQ(f["Button1"].Caption, "create skill check");
         EXPECT_EQ(f["Button2"].Caption, "Generate all");
         EXPECT_EQ(f["Button3"].Caption, "Close");
         EXPECT_EQ(f["Editplayeroption1"].Caption, "Edit player option");
         EXPECT_FALSE(f["Editplayeroption1"].Visible);
       })
      .Click("Button3");
  plugin.RunPlugin(basepath_);
  EXPECT_EQ(user_.Log, (Strings{"show Form1", "hide Form1"}));
  EXPECT_EQ(DebugLogText(), Lines({"FormAfterClose"}));
  EXPECT_TRUE(engine_.executed.empty());
}

// The first click has no selected row and sends nothing. The second sends the suggested values.
// The last sends the user's values: modifier -15, skill item 14 sent as 15, and success node
// Node3.
TEST_F(MarlinTest, ClickARowThenCreateItsSkillCheck) {
  TestHost plugin(ZOR_PLUGIN_FILE_utility_marlin);
  user_.Click("Button1")  // no row selected: nothing
      .Select("ListView1", 0)
      .Inspect([](ui::Form& f) {
        EXPECT_EQ(f["Memo1"].Text, "Lockpick check failed, go to Node7.");
        EXPECT_EQ(f["Memo2"].Text, "I pick the lock.");
        EXPECT_EQ(f["Edit1"].Text, "Node7");
        EXPECT_EQ(f["Edit2"].Text, "Node2");
        // Item 9 of the skill box is "Lockpick", the skill named in the notes.
        EXPECT_EQ(f["ComboBox1"].ItemIndex, 9);
        EXPECT_EQ(f["ComboBox1"].Text, "Lockpick");
        EXPECT_EQ(f["UpDown1"].Position, 0);
        EXPECT_EQ(f["Label6"].Caption, "Skill check parameters OK.");
      })
      .Click("Button1")
      // The user's own choices are what is sent.
      .Type("Edit3", "-15")
      .Select("ComboBox1", 14)
      .Type("Edit2", "Node3")
      .Click("Button1")
      .Close();
  plugin.RunPlugin(basepath_);
  EXPECT_EQ(engine_.executed,
            (Strings{kAddRow0, kSetRow0, kRefresh, "addskillcheck('Node1','SkillCheck_0_Node1',15,-15,'Node3','Node7');",
                     kSetRow0, kRefresh}));
  EXPECT_EQ(DebugLogText(), Lines({"FormAfterClose"}));
}

// Node9 is missing, so the first click brings a warning box and a debug line. After Node7 is typed
// the failure node resolves, but the empty success node brings the second box. Nothing is
// executed.
TEST_F(MarlinTest, UnresolvedFailureNodeOrEmptyFieldsSendNothing) {
  TestHost plugin(ZOR_PLUGIN_FILE_utility_marlin);
  user_.Select("ListView1", 1)
      .Inspect([](ui::Form& f) {
        EXPECT_EQ(f["Edit1"].Text, "Node9");
        EXPECT_EQ(f["ComboBox1"].Text, "Speech");
        // "Hard" in the notes sets the difficult modifier, -10.
        EXPECT_EQ(f["UpDown1"].Position, -10);
        EXPECT_EQ(f["Label6"].Caption, "Warning: Unresolved failure node Node9");
      })
      .Click("Button1")
      .Answer(MsgResult::Ok)
      .Type("Edit1", "Node7")
      .Type("Edit2", "")
      .Click("Button1")
      .Answer(MsgResult::Ok)
      .Click("Button3");
  plugin.RunPlugin(basepath_);
  EXPECT_TRUE(engine_.executed.empty());
  ASSERT_EQ(user_.Boxes.size(), 2u);
  EXPECT_EQ(user_.Boxes[0].text, "Warning: Unresolved failure node Node9!\r\n\r\nSkill check not generated.");
  EXPECT_EQ(user_.Boxes[0].icon, platform::MsgIcon::Warning);
  EXPECT_EQ(user_.Boxes[0].buttons, platform::MsgButtons::Ok);
  EXPECT_EQ(user_.Boxes[1].text, "Unable to generate skill check for Node1, some fields are empty or incorrect.");
  EXPECT_EQ(DebugLogText(), Lines({"Skipping Node1 due to an incorrect failure node link.", "FormAfterClose"}));
}

// Row 0 gets its two statements without a refresh. Row 1 stops on Node9 with one box. A single
// refresh follows, and the last row is left selected.
TEST_F(MarlinTest, GenerateAllGoesOnPastAFailedRowAndRefreshesOnce) {
  TestHost plugin(ZOR_PLUGIN_FILE_utility_marlin);
  user_.Click("Button2")
      .Answer(MsgResult::Ok)  // the second row's unresolved failure node
      .Inspect([](ui::Form& f) {
        EXPECT_EQ(f["ListView1"].ItemIndex, 1);
        EXPECT_EQ(f["Label6"].Caption, "Skill check generation complete.");
      })
      .Click("Button3");
  plugin.RunPlugin(basepath_);
  EXPECT_EQ(engine_.executed, (Strings{kAddRow0, kSetRow0, kRefresh}));
  ASSERT_EQ(user_.Boxes.size(), 1u);
  EXPECT_EQ(DebugLogText(), Lines({"Skipping Node1 due to an incorrect failure node link.", "FormAfterClose"}));
}

// With no candidates, Generate All still sends its closing refresh.
TEST_F(MarlinTest, GenerateAllOnAnEmptyListOnlyRefreshes) {
  zor::HeldDialogBuilder empty;
  empty.Node("Node1", "");
  Load(empty);
  TestHost plugin(ZOR_PLUGIN_FILE_utility_marlin);
  user_.Inspect([](ui::Form& f) {
         EXPECT_EQ(f["Label6"].Caption, "No potential skill check player options found.");
       })
      .Click("Button2")
      .Inspect([](ui::Form& f) { EXPECT_EQ(f["Label6"].Caption, "Skill check generation complete."); })
      .Click("Button3");
  plugin.RunPlugin(basepath_);
  EXPECT_EQ(engine_.executed, (Strings{kRefresh}));
}

// The popup item appears only once a row is selected. The edited notes name Sneak (skill number
// 9), Moderate (-5) and Node7, and these are re-suggested when the key is released.
TEST_F(MarlinTest, PopupEditsTheOptionAndEditedNotesChangeOnlyTheList) {
  TestHost plugin(ZOR_PLUGIN_FILE_utility_marlin);
  user_.Click("PopupMenu1")
      .Inspect([](ui::Form& f) { EXPECT_FALSE(f["Editplayeroption1"].Visible); })
      .Select("ListView1", 1)
      .Click("PopupMenu1")
      .Click("Editplayeroption1")
      .Type("Memo1", "Sneak check failed, Moderate, go to Node7. ")
      .ReleaseKey("Memo1", 32)
      .Inspect([](ui::Form& f) {
        EXPECT_EQ(f["ListView1"].Rows.at(1).at(2), "Sneak check failed, Moderate, go to Node7. ");
        EXPECT_EQ(f["ComboBox1"].Text, "Sneak");
        EXPECT_EQ(f["UpDown1"].Position, -5);
        EXPECT_EQ(f["Edit3"].Text, "-5");
        EXPECT_EQ(f["Edit1"].Text, "Node7");
        EXPECT_EQ(f["Label6"].Caption, "Skill check parameters OK.");
      })
      .Click("Button1")
      .Click("Button3");
  plugin.RunPlugin(basepath_);
  EXPECT_EQ(engine_.executed, (Strings{"EditPlayerOption('Node1',2);",
                                       "addskillcheck('Node1','SkillCheck_2_Node1',9,-5,'Node3','Node7');",
                                       "SetOptionToSkillCheck('Node1',2, 'SkillCheck_2_Node1');", kRefresh}));
  // The dialogue itself keeps its notes.
  EXPECT_EQ(zor::CurrentDialog.Nodes[0]->Options[2]->Notes.Str(), "Speech test failed, Hard, goes to Node9");
}

// PluginUpdate, called while the window runs, rescans the newly loaded dialogue. The list is
// replaced and the selection and fields are cleared, which drops the edited notes. PluginClose
// then hides the window, so RunPlugin returns.
TEST_F(MarlinTest, UpdateRescansAndCloseEndsTheRunFromInsideItsLoop) {
  TestHost plugin(ZOR_PLUGIN_FILE_utility_marlin);
  zor::HeldDialogBuilder changed;
  zor::TNode& node = changed.Node("Node4", "");
  changed.Option(node, "Fix it.", "Node4", 0, 0, "repair check failed");
  user_.Select("ListView1", 0)
      .Type("Memo1", "edited, check failed")
      .ReleaseKey("Memo1", 0)
      .Inspect([&](ui::Form&) {
        Load(changed);
        plugin.PluginUpdate();
      })
      .Inspect([](ui::Form& f) {
        EXPECT_EQ(Column(f, 0), Strings{"Node4"});
        EXPECT_EQ(Column(f, 2), Strings{"repair check failed"});
        EXPECT_EQ(f["ListView1"].ItemIndex, -1);
        EXPECT_EQ(f["Memo1"].Text, "");
        EXPECT_EQ(f["Label6"].Caption, "1 player options needing skill checks detected.");
      })
      .Inspect([&](ui::Form&) { plugin.PluginClose(); });
  plugin.RunPlugin(basepath_);
  EXPECT_EQ(user_.Log, (Strings{"show Form1", "hide Form1"}));
  plugin.PluginClose();  // the hidden window stays hidden
  EXPECT_EQ(user_.Log, (Strings{"show Form1", "hide Form1"}));
  EXPECT_EQ(DebugLogText(), Lines({"FormAfterClose"}));
}

// Each run shows a new Form1. Unloading the plugin at the end of the block destroys both forms, so
// two destroy messages follow the two close messages.
TEST_F(MarlinTest, EachRunMakesANewWindowAndUnloadingDestroysThemAll) {
  {
    TestHost plugin(ZOR_PLUGIN_FILE_utility_marlin);
    user_.Click("Button3");
    plugin.RunPlugin(basepath_);
    user_.Close();
    plugin.RunPlugin(basepath_);
    EXPECT_EQ(user_.Log, (Strings{"show Form1", "hide Form1", "show Form1", "hide Form1"}));
  }
  EXPECT_EQ(DebugLogText(),
            Lines({"FormAfterClose", "FormAfterClose", "Form destroying...", "Form destroying..."}));
}

}  // namespace
}  // namespace marlin
