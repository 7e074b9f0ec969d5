// Export_Osprey as the editor loads it: its entry points, and an export driven by the user.
#include <gtest/gtest.h>

#include <map>

#include "platform/strings.h"
#include "platform/testsupport.h"

#include "ddf/test_support.h"
#include "ddf/testmsgloader.h"
#include "host/zormain.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "plugins/common/testhost.h"
#include "zor/testdialog.h"

namespace osprey {
namespace {

using platform::MsgResult;
using plugins::test::TestHost;
using Strings = std::vector<std::string>;

// Each test gets its own base folder; the editor's ini and current dialogue that the plug-in reads
// are set here and by LoadGuard before a TestHost runs the export.
class ExportOspreyTest : public plugins::test::PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    // The four folders the export touches: scripts and text for the default outputs, dlg for the
    // dialogue and the DDF file beside it, plugins for export.cfg.
    WriteFile("scripts/.keep", "");
    WriteFile("text/.keep", "");
    WriteFile("dlg/.keep", "");
    WriteFile("plugins/.keep", "");
    // The plug-in asks the host for its SSL and MSG folders, and these keys answer it; so the
    // dialog offers Path("scripts/guard.ssl") and Path("text/guard.msg").
    editorIni_ = platform::IniFile::FromText("[Global Config]\r\nDefaultSSLPath=" + Path("scripts") +
                                             "\r\nDefaultMSGPath=" + Path("text") + "\r\n");
    // The host keeps only this pointer, so the fixture's member must outlive every RunPlugin call
    // of a test.
    host::EditorIni = &editorIni_;
  }
  // A guard with two nodes, as the editor holds it.
  void LoadGuard(const char* notes = "First meeting.\r\nHe is \"grumpy\".") {
    zor::HeldDialogBuilder d;
    zor::TDialog& dlg = d.Dialog();
    dlg.FileName = Path("dlg/guard.zor");
    dlg.NPCName = "Gate Guard";
    dlg.Description = "A tired guard.";
    dlg.Location = "Den";
    dlg.UnknownDesc = "You see a guard.";
    dlg.KnownDesc = "You see Bert.";
    dlg.DetailedDesc = "Bert, tired.";
    // The ${dude_name} and the notes with a line break and quotes test the joining and escaping:
    // kGuardDdf expects "Halt, "+dude_name+"!" and the notes with \n and \".
    zor::TNode& n1 = d.Node("Node001", "Halt, ${dude_name}!", "Halt, lady!", notes);
    // The numbers are reaction and gender: 1,0 gives reaction=GOOD with no condition; 2,1 gives
    // BAD with dude_is_male; 0,2 gives NEUTRAL with dude_is_female.
    d.Option(n1, "A friend.", "Node002", 1, 0, "");
    // "done" is written as Node999 and "combat" as Node998; the % in the notes must come through
    // the formatting unchanged.
    d.Option(n1, "Bye.", "done", 2, 1, "100% sure");
    zor::TNode& n2 = d.Node("Node002", "Pass.");
    d.Option(n2, "Die!", "combat", 0, 2, "");
    // The plug-in exports whatever dialogue is held here; the last test sets its fields directly
    // instead.
    zor::CurrentDialog = dlg;
  }
  // A file below the base folder as the plug-in names it: joined with the system's separator.
  std::string Path(const std::string& relative) const {
    // With a backslash separator, "dlg/guard.zor" becomes basepath_\dlg\guard.zor, the same text
    // the plug-in builds, so whole strings can be compared.
    return basepath_ + platform::testing::Sep() + platform::ReplaceAll(relative, "/", platform::testing::Sep());
  }

  platform::IniFile editorIni_;
};

// Node001 starts at 200 and Node002 at 210: its five texts (two from the joined variable, the
// female text, two options) fit in the increment of 10. DefaultNode is Node002 because the test
// picks the second entry.
const char* const kGuardDdf =
    "/*\r\n"
    "\r\n"
    " Intermediate DDF File\r\n"
    " Exported by ZOR Dialogue tool Script Export plugin.\r\n"
    "\r\n"
    "NPC: Gate Guard\r\n"
    "Location: Den\r\n"
    "description: A tired guard.\r\n"
    "\r\n"
    "*/\r\n"
    "\r\n"
    "MSGOutputName = \"@/text/guard.msg\"\r\n"
    "SCROutputName = \"@/scripts/guard.ssl\"\r\n"
    "ScriptTemplate = \"@/tpl/template.tpl\"\r\n"
    "ScriptID = GUARD\r\n"
    "NPCName = \"Gate Guard\"\r\n"
    "Description = \"A tired guard.\"\r\n"
    "Location = \"Den\"\r\n"
    "\r\n"
    "descproc\r\n"
    "begin;\r\n"
    "unknown = \"You see a guard.\"\r\n"
    "known = \"You see Bert.\"\r\n"
    "detailed = \"Bert, tired.\"\r\n"
    "end;\r\n"
    "\r\n"
    "StartNodes\r\n"
    "Begin\r\n"
    "DefaultNode: Node002\r\n"
    "End\r\n"
    "\r\n"
    "dialogue:\r\n"
    "begin\r\n"
    "     Node001: notes \"First meeting.\\nHe is \\\"grumpy\\\".\"\r\n"
    "     StartNum=200;\r\n"
    "    begin\r\n"
    "     NPC: \"Halt, \"+dude_name+\"!\" female: \"Halt, lady!\";\r\n"
    "    Player [int=4] [reaction=GOOD]: \"A friend.\", Goto=>Node002;\r\n"
    "    Player [int=4] [reaction=BAD] condition: dude_is_male: \"Bye.\", Goto=>Node999 notes \"100% sure\";\r\n"
    "    end\r\n"
    "     Node002: \r\n"
    "     StartNum=210;\r\n"
    "    begin\r\n"
    "     NPC: \"Pass.\";\r\n"
    "    Player [int=4] [reaction=NEUTRAL] condition: dude_is_female: \"Die!\", Goto=>Node998;\r\n"
    "    end\r\n"
    "end\r\n";

// The text with each "@/a/b" (up to a quote or a line end) made the file below base as the
// plug-in names it, joined with the system's separator; in DDF text a backslash is doubled.
std::string WithBase(std::string text, const std::string& base, bool ddf = false) {
  for (size_t at = 0; (at = text.find('@', at)) != std::string::npos;) {
    // A path ends at a closing quote in the DDF text or at the CR of an ini line.
    const size_t end = text.find_first_of("\"\r", at);
    std::string path = base + platform::ReplaceAll(text.substr(at + 1, end - at - 1), "/", platform::testing::Sep());
    // Only the base and separators can hold backslashes, and DDF strings escape them, so each is
    // doubled.
    if (ddf) path = platform::ReplaceAll(path, "\\", "\\\\");
    text.replace(at, end - at, path);
    // Skipping past the inserted path keeps an '@' inside the base from being replaced again.
    at += path.size();
  }
  return text;
}

TEST_F(ExportOspreyTest, EntryPointsAndTheirValues) {
  // TestHost loads the built plug-in library; the checks below go through its exported functions.
  TestHost plugin(ZOR_PLUGIN_FILE_export_osprey);
  EXPECT_EQ(plugin.ExportedEntryPoints(), (Strings{"RunPlugin", "GetPluginName", "GetPluginDescription", "CanAddToMenu"}));
  EXPECT_EQ(plugin.GetPluginName(), "Dialogue -> SSL + MSG");
  EXPECT_EQ(plugin.GetPluginDescription(), "This plugin exports the final dialogue.");
  EXPECT_TRUE(plugin.CanAddToMenu());
}

TEST_F(ExportOspreyTest, DialogIsFilledFromTheDialogueAndCancelWritesNothing) {
  LoadGuard();
  TestHost plugin(ZOR_PLUGIN_FILE_export_osprey);
  user_
      .Inspect([this](ui::Form& f) {
        EXPECT_EQ(f.Caption, "Script Exporter - Output Settings");
        EXPECT_TRUE(f.Modal());
        EXPECT_EQ(f["LMDFileOpenEdit1"].Text, Path("scripts/guard.ssl"));
        EXPECT_EQ(f["LMDFileOpenEdit2"].Text, Path("text/guard.msg"));
        // No export.cfg exists yet, so the template and the script ID start empty and Process DDF
        // falls back to "1", which checks CheckBox1.
        EXPECT_EQ(f["LMDFileOpenEdit3"].Text, "");
        EXPECT_EQ(f["Edit1"].Text, "Gate Guard");
        EXPECT_EQ(f["Edit4"].Text, "");
        EXPECT_EQ(f["Memo3"].Text, "Bert, tired.");
        EXPECT_TRUE(f["CheckBox1"].Checked);
        EXPECT_EQ(f["ComboBox1"].Items, (Strings{"Node001", "Node002"}));
        // The label shows the start node's text as the editor holds it, with the variable not
        // joined.
        EXPECT_EQ(f["Label13"].Caption, "Halt, ${dude_name}!");
      })
      .Click("Button2");
  // The first run is cancelled with Button2, the second by closing the dialog; neither may save
  // settings, write a DDF file or show a message.
  plugin.RunPlugin(basepath_);
  user_.Close();
  plugin.RunPlugin(basepath_);
  EXPECT_FALSE(platform::FileExists(Path("plugins/export.cfg")));
  EXPECT_FALSE(platform::FileExists(Path("dlg/guard.ddf")));
  EXPECT_TRUE(user_.Boxes.empty());
}

TEST_F(ExportOspreyTest, ExportWithoutCompileWritesTheDdfTextAndTheSettings) {
  LoadGuard();
  TestHost plugin(ZOR_PLUGIN_FILE_export_osprey);
  // Clicking CheckBox1 clears it, so the export stops after writing the DDF file and shows one
  // message box, which Answer confirms.
  user_.Type("LMDFileOpenEdit3", Path("tpl/template.tpl"))
      .Type("Edit4", "GUARD")
      .Select("ComboBox1", 1)
      .Click("CheckBox1")
      .Click("Button1")
      .Answer(MsgResult::Ok);
  plugin.RunPlugin(basepath_);
  const std::string ddf = Path("dlg/guard.ddf");
  EXPECT_EQ(platform::ReadFileBytes(ddf), WithBase(kGuardDdf, basepath_, true));
  ASSERT_EQ(user_.Boxes.size(), 1u);
  EXPECT_EQ(user_.Boxes[0].text, "A DDF file was exported to " + ddf +
                                     "\r\n\r\nIt can be compiled with the Harrow.EXE commandline application");
  // SSL Path and MSG Path are the output folders with their trailing separator; Script Template is
  // the edit's text as typed.
  EXPECT_EQ(platform::ReadFileBytes(Path("plugins/export.cfg")),
            WithBase("[DDF Exporter]\r\n"
                     "Script Template=@/tpl/template.tpl\r\n"
                     "SSL Path=@/scripts/\r\n"
                     "MSG Path=@/text/\r\n"
                     "Process DDF=0\r\n"
                     "Current NPC=Gate Guard\r\n"
                     "\r\n"
                     "[DDF Descriptions - Gate Guard]\r\n"
                     "Unknown=You see a guard.\r\n"
                     "Known=You see Bert.\r\n"
                     "Detailed=Bert, tired.\r\n"
                     "NPC Name=Gate Guard\r\n"
                     "Description=A tired guard.\r\n"
                     "Location=Den\r\n"
                     "Script ID=GUARD\r\n"
                     "\r\n"
                     "[DDF Settings - Gate Guard]\r\n"
                     "MSG Output name=@/text/guard.msg\r\n"
                     "SSL Output name=@/scripts/guard.ssl\r\n"
                     "Template=@/tpl/template.tpl\r\n"
                     "\r\n",
                     basepath_));

  // The next run takes the template, the script ID and the check box from the settings.
  user_.Clear();
  // The second run reads the template from the Gate Guard settings section, the script ID from its
  // descriptions section and the check box from Process DDF=0.
  user_
      .Inspect([this](ui::Form& f) {
        EXPECT_EQ(f["LMDFileOpenEdit3"].Text, Path("tpl/template.tpl"));
        EXPECT_EQ(f["Edit4"].Text, "GUARD");
        EXPECT_FALSE(f["CheckBox1"].Checked);
      })
      .Click("Button2");
  plugin.RunPlugin(basepath_);
}

TEST_F(ExportOspreyTest, CompileWritesMessagesAndScriptAndRemovesTheDdfFile) {
  // The compile writes error.log to the working folder and names it in its message, so this test's
  // folder keeps both apart from other tests.
  ddf::test::TTempFolder cwd;
  LoadGuard("First meeting.\r\nHe is grumpy.");
  WriteFile("tpl/template.tpl", platform::ReadFileBytes(ZOR_SOURCE_DIR "/plugins/export/testdata/template.tpl"));
  TestHost plugin(ZOR_PLUGIN_FILE_export_osprey);
  // CheckBox1 stays checked, so the DDF text is compiled and then deleted on success.
  user_.Type("LMDFileOpenEdit3", Path("tpl/template.tpl")).Type("Edit4", "GUARD").Click("Button1").Answer(MsgResult::Ok);
  plugin.RunPlugin(basepath_);
  ASSERT_EQ(user_.Boxes.size(), 1u);
  EXPECT_EQ(user_.Boxes[0].text, "Dialogue for NPC 'Gate Guard'\r\nsuccessfully exported!\r\n\r\nSSL filename: " +
                                     Path("scripts/guard.ssl") + "\r\nDLG filename: " + Path("text/guard.msg"));
  EXPECT_FALSE(platform::FileExists(Path("dlg/guard.ddf")));
  EXPECT_FALSE(platform::FileExists(cwd.Path() + "/error.log")) << platform::ReadFileBytes(cwd.Path() + "/error.log");
  const std::string msg = platform::ReadFileBytes(Path("text/guard.msg"));
  // As the game loads it: whole, each number once.
  const ddf::test::TMsgLoad load = ddf::test::LoadMsgAsGame(msg);
  ASSERT_TRUE(load.Loaded()) << load.Failure << "\n" << msg;
  EXPECT_EQ(load.RepeatedNumbers(), std::vector<int32_t>{}) << msg;
  // The descriptions take 100 to 102; Node001 takes 200 "Halt, " and 201 "!" (the variable splits
  // the text), 202 the female text, 203 and 204 its options; Node002 takes 210 and 211.
  EXPECT_EQ(load.Texts(), (std::map<int32_t, std::string>{{100, "You see a guard."}, {101, "You see Bert."},
                                                          {102, "Bert, tired."}, {200, "Halt, "}, {201, "!"},
                                                          {202, "Halt, lady!"}, {203, "A friend."}, {204, "Bye."},
                                                          {210, "Pass."}, {211, "Die!"}}))
      << msg;
  const std::string ssl = platform::ReadFileBytes(Path("scripts/guard.ssl"));
  EXPECT_NE(ssl.find("procedure Node001"), std::string::npos) << ssl;
  EXPECT_NE(ssl.find("Gate Guard at Den"), std::string::npos) << ssl;
}

TEST_F(ExportOspreyTest, CompileErrorsKeepTheDdfFileAndWriteErrorLog) {
  ddf::test::TTempFolder cwd;
  WriteFile("tpl/template.tpl", platform::ReadFileBytes(ZOR_SOURCE_DIR "/plugins/export/testdata/template.tpl"));
  // No nodes are loaded, so the start node choice is empty and the DDF text has an empty dialogue.
  zor::CurrentDialog.FileName = Path("dlg/empty.zor");
  zor::CurrentDialog.NPCName = "Nobody";
  TestHost plugin(ZOR_PLUGIN_FILE_export_osprey);
  user_.Type("LMDFileOpenEdit3", Path("tpl/template.tpl"))
      .Inspect([](ui::Form& f) {
        EXPECT_TRUE(f["ComboBox1"].Items.empty());
        EXPECT_EQ(f["Label13"].Caption, "");
      })
      .Click("Button1")
      .Answer(MsgResult::Ok);
  plugin.RunPlugin(basepath_);
  const std::string ddf = platform::ReadFileBytes(Path("dlg/empty.ddf"));
  // An empty DefaultNode is written as it stands, which makes the compile fail.
  EXPECT_NE(ddf.find("\r\nDefaultNode: \r\nEnd\r\n\r\ndialogue:\r\nbegin\r\nend\r\n"), std::string::npos) << ddf;
  ASSERT_EQ(user_.Boxes.size(), 1u);
  // A failed compile keeps the DDF file, shows a warning and writes the compiler's listing to
  // error.log in the working folder.
  EXPECT_EQ(user_.Boxes[0].icon, platform::MsgIcon::Warning);
  EXPECT_EQ(user_.Boxes[0].text,
            "Errors found in the temporary DDF script!\r\nList file is located at " + cwd.Path() +
                platform::testing::Sep() + "error.log");
  const std::string log = platform::ReadFileBytes(cwd.Path() + "/error.log");
  EXPECT_NE(log.find("expected"), std::string::npos) << log;
}

}  // namespace
}  // namespace osprey
