// The output settings dialog on its own: its controls, the start-node choice, "Clear All" and OK.
#include "plugins/export/exportcfg.h"

#include <gtest/gtest.h>

#include "host/zormain.h"
#include "zor/testdialog.h"

namespace osprey {
namespace {

using platform::MsgResult;

// Routes message boxes to the scripted user and installs a dialogue of three nodes whose NPC texts
// are "First.", "Second." and "Third."; TearDown checks that every scripted step was used.
class TForm1Test : public ::testing::Test {
 protected:
  void SetUp() override {
    user_.Clear();
    // The previous responder is kept so that TearDown can restore it.
    previous_ = platform::SetMessageBoxResponder([](const platform::MessageBoxRequest& box) { return ui::TheUser().AnswerBox(box); });
    zor::DialogBuilder d;
    d.Node("Node1", "First.");
    d.Node("Node2", "Second.");
    d.Node("Node3", "Third.");
    // Set before any form is built, so FormShow sees these nodes.
    ExportedDialog = host::CopyDialogOldFormat(d.Dialog());
  }
  void TearDown() override {
    EXPECT_EQ(user_.Pending(), 0u);
    user_.Clear();
    platform::SetMessageBoxResponder(previous_);
    // Cleared so that no later test reads this copy.
    ExportedDialog = nullptr;
  }
  ui::User& user_ = ui::TheUser();
  platform::MessageBoxResponder previous_;
};

TEST_F(TForm1Test, ControlsAndDefaults) {
  TForm1 f;
  EXPECT_EQ(f.Caption, "Script Exporter - Output Settings");
  EXPECT_EQ(f.ClientWidth, 738);
  EXPECT_EQ(f.ClientHeight, 496);
  EXPECT_EQ(f["LMDFileOpenEdit1"].Filter, "SSL Files (*.ssl)|*.ssl");
  EXPECT_EQ(f["LMDFileOpenEdit2"].Filter, "MSG Files (*.msg)|*.msg");
  EXPECT_EQ(f["LMDFileOpenEdit3"].Label, "Script Template");
  EXPECT_EQ(f["Edit4"].Label, "Script ID\r\nConstant");
  EXPECT_EQ(f["Memo3"].Label, "Detailed (glance desc.)");
  EXPECT_TRUE(f["CheckBox1"].Checked);
  EXPECT_EQ(f["CheckBox1"].Caption, "Output script (SSL && MSG) directly");
  EXPECT_EQ(f["Edit5"].Text, "10");
  EXPECT_EQ(f["UpDown1"].Position, 10);
  EXPECT_EQ(f["UpDown1"].Max, 200);
  EXPECT_TRUE(f["Label13"].Bold);
  EXPECT_EQ(f["Button4"].Caption, "Clear All");
}

// Selecting index 2 fires ComboBox1Click and shows "Third.", but typing "Node1" into the combo's
// text does not, so Label13 keeps "Third.".
TEST_F(TForm1Test, StartNodeChoiceShowsTheNodesText) {
  TForm1 f;
  user_.Inspect([](ui::Form& form) {
         EXPECT_EQ(form["ComboBox1"].Items, (std::vector<std::string>{"Node1", "Node2", "Node3"}));
         EXPECT_EQ(form["Label13"].Caption, "First.");
       })
      .Select("ComboBox1", 2)
      .Inspect([](ui::Form& form) { EXPECT_EQ(form["Label13"].Caption, "Third."); })
      .Type("ComboBox1", "Node1")
      .Inspect([](ui::Form& form) { EXPECT_EQ(form["Label13"].Caption, "Third."); })
      .Click("Button2");
  // The scripted steps run inside ShowModal, and Button2 ends it with Cancel.
  EXPECT_EQ(f.ShowModal(), ui::Result::Cancel);
}

TEST_F(TForm1Test, ClearAllAsksForTheTemplateAndOkRefusesAnEmptyOne) {
  TForm1 f;
  f["LMDFileOpenEdit1"].Text = "a.ssl";
  SetFileName(f["LMDFileOpenEdit3"], "/my templates/t.ssl");
  EXPECT_EQ(f["LMDFileOpenEdit3"].Text, "\"/my templates/t.ssl\"");
  EXPECT_EQ(FileNameOf(f["LMDFileOpenEdit3"]), "/my templates/t.ssl");
  // Three boxes arise in order: the first Clear All question (Yes keeps the quoted template), the
  // second (No clears it), then OK on the empty template, which gives the error box; after "t.ssl"
  // is typed, the second OK closes the form.
  user_.Type("Edit1", "Bert")
      .Inspect([](ui::Form&) { EXPECT_EQ(CurrentNPC, "Bert"); })
      .Click("Button4")
      .Answer(MsgResult::Yes)
      .Inspect([](ui::Form& form) {
        EXPECT_EQ(form["LMDFileOpenEdit1"].Text, "");
        EXPECT_EQ(form["LMDFileOpenEdit3"].Text, "\"/my templates/t.ssl\"");
        EXPECT_EQ(form["Edit1"].Text, "");
        EXPECT_EQ(CurrentNPC, "");
      })
      .Click("Button4")
      .Answer(MsgResult::No)
      .Click("Button1")
      .Answer(MsgResult::Ok)
      .Type("LMDFileOpenEdit3", "t.ssl")
      .Click("Button1");
  EXPECT_EQ(f.ShowModal(), ui::Result::Ok);
  // The second question, Boxes[1], is counted but not inspected.
  ASSERT_EQ(user_.Boxes.size(), 3u);
  EXPECT_EQ(user_.Boxes[0].text, "Do you wish to keep the current script template setting?");
  EXPECT_EQ(user_.Boxes[0].buttons, platform::MsgButtons::YesNo);
  EXPECT_EQ(user_.Boxes[2].text, "No script template specified!");
  EXPECT_EQ(user_.Boxes[2].icon, platform::MsgIcon::Error);
}

// With no nodes the combo stays empty at index -1 and Label13 stays blank; OK still succeeds once
// a template is typed.
TEST_F(TForm1Test, EmptyDialogueLeavesTheChoiceEmpty) {
  zor::DialogBuilder d;
  ExportedDialog = host::CopyDialogOldFormat(d.Dialog());
  TForm1 f;
  user_.Inspect([](ui::Form& form) {
         EXPECT_TRUE(form["ComboBox1"].Items.empty());
         EXPECT_EQ(form["ComboBox1"].ItemIndex, -1);
         EXPECT_EQ(form["Label13"].Caption, "");
       })
      .Type("LMDFileOpenEdit3", "t.ssl")
      .Click("Button1");
  EXPECT_EQ(f.ShowModal(), ui::Result::Ok);
}

TEST_F(TForm1Test, EveryControlHasItsOwnPlaceInsideItsGroup) {
  TForm1 f;
  EXPECT_EQ(ui::LayoutProblems(f), std::vector<std::string>{});
  EXPECT_EQ(f["LMDFileOpenEdit1"].Group, "GroupBox1");
  EXPECT_EQ(f["GroupBox1"].Caption, "Output filenames");
  EXPECT_EQ(f["Memo3"].Group, "GroupBox3");
  EXPECT_EQ(f["GroupBox3"].Caption, "Descriptions");
  EXPECT_EQ(f.Border, ui::FormBorder::Dialog);
  EXPECT_EQ(f.FontName, "Tahoma");
  EXPECT_EQ(f.FontHeight, -11);
}

}  // namespace
}  // namespace osprey
