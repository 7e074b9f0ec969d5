// DEV_Tessel as the editor loads it: its entry points, and its dialog driven by the user.
#include <gtest/gtest.h>

#include <algorithm>

#include "plugins/tessel/plgwind.h"

#include "platform/files.h"
#include "platform/strings.h"
#include "plugins/common/testhost.h"

namespace tessel {
namespace {

using platform::MsgResult;
using plugins::test::TestHost;
using Strings = std::vector<std::string>;

// Each test scripts the user's actions on user_ before RunPlugin, which plays them against the
// modal dialog, then checks the files under basepath_ and the message boxes user_ recorded.
class DevTesselTest : public plugins::test::PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    // Tests that never call InstallTemplate leave no template below the base folder, which is how
    // the unreadable-template case is produced.
    shippedTemplate_ = platform::ReadFileBytes(ZOR_SOURCE_DIR "/share/plugins/Plugintemplate.txt");
  }
  // Button1Click reads the template through PluginFile(PluginBasePath, "Plugintemplate.txt"); this
  // relative path is where that lookup finds it.
  void InstallTemplate(const std::string& text) { WriteFile("plugins/Plugintemplate.txt", text); }
  // Tests expecting a saved project first create this folder by writing out/.keep; the cancel test
  // relies on the folder never appearing.
  std::string Output(const std::string& name) const { return basepath_ + "/out/" + name; }

  // Types file as the output name and clicks OK; answers the box that follows and cancels the
  // dialog, which must still be open then.
  void RunRefusedOk(const std::string& file) {
    // After the refused OK, the Inspect proves Button1Click returned without setting ModalResult,
    // and Button2, whose ModalResult is Cancel, ends the modal loop so RunPlugin returns.
    TestHost plugin(ZOR_PLUGIN_FILE_dev_tessel);
    user_.Type("output", Output(file))
        .Click("Button1")
        .Answer(MsgResult::Ok)
        .Inspect([](ui::Form& f) { EXPECT_TRUE(f.Visible()); })
        .Click("Button2");
    plugin.RunPlugin(basepath_);
  }

  std::string shippedTemplate_;
};

TEST_F(DevTesselTest, EntryPointsAndTheirValues) {
  TestHost plugin(ZOR_PLUGIN_FILE_dev_tessel);
  // Compared as vectors, so the order of the exported names matters as well as the set.
  EXPECT_EQ(plugin.ExportedEntryPoints(), (Strings{"RunPlugin", "GetPluginName", "GetPluginDescription", "CanAddToMenu",
                                                   "GetInterfaceVersion", "SetApplicationHandle", "PluginClose"}));
  EXPECT_EQ(plugin.GetPluginName(), "ZOR Tessel");
  EXPECT_EQ(plugin.GetPluginDescription(), "Plugin to generate a dpr file for a new plugin.");
  EXPECT_EQ(plugin.GetInterfaceVersion(), "0.25");
  EXPECT_TRUE(plugin.CanAddToMenu());
  plugin.PluginClose();  // before any window: nothing
}

TEST_F(DevTesselTest, DialogStartsEmptyAndCancelWritesNothing) {
  InstallTemplate(shippedTemplate_);
  TestHost plugin(ZOR_PLUGIN_FILE_dev_tessel);
  // The checks run before any typing; empty edits and unticked boxes hold because RunPluginWindow
  // builds a new Tplgwnd for each call.
  user_.Inspect([](ui::Form& f) {
         EXPECT_EQ(f.Caption, "Plugin helper");
         EXPECT_EQ(f.Position, ui::FormPosition::ScreenCenter);
         EXPECT_TRUE(f.Modal());
         EXPECT_EQ(f.OwnerHandle, TestHost::AppHandle());
         EXPECT_EQ(f["plgName"].Label, "Name for new plugin:");
         EXPECT_EQ(f["plgdesc"].Label, "Description\r\n(for source code comments)");
         EXPECT_EQ(f["plgdesc"].Kind, ui::ControlKind::Memo);
         EXPECT_EQ(f["appdesc"].Label, "Description\r\n(for application)");
         EXPECT_EQ(f["auth"].Label, "Author");
         EXPECT_EQ(f["JvHotKey1"].Label, "Shortcut");
         EXPECT_EQ(f["output"].Label, "Output project file");
         EXPECT_EQ(f["output"].Filter, "Delphi project files (*.dpr)|*.dpr");
         EXPECT_EQ(f["output"].DefaultExt, "dpr");
         EXPECT_EQ(f["CheckBox1"].Caption, "Plugin can be added to the Plugins-menu");
         EXPECT_EQ(f["CheckBox4"].Caption, "Allow plugin to receive debug messages from the host application");
         EXPECT_EQ(f["Button1"].Caption, "OK");
         EXPECT_EQ(f["Button2"].Caption, "Cancel");
         for (const char* box : {"CheckBox1", "CheckBox2", "CheckBox3", "CheckBox4", "CheckBox5"})
           EXPECT_FALSE(f[box].Checked) << box;
         for (const char* edit : {"plgName", "plgdesc", "appdesc", "auth", "JvHotKey1", "output"})
           EXPECT_EQ(f[edit].Text, "") << edit;
       })
      .Type("output", Output("Cancelled.dpr"))
      .Click("Button2");
  plugin.RunPlugin(basepath_);
  // Closing the window instead of pressing Cancel must also save nothing, and the second run
  // starts empty again.
  user_.Type("output", Output("Closed.dpr")).Close();
  plugin.RunPlugin(basepath_);  // each run has a dialog of its own
  // No run reached WriteFileBytes, or the out folder would exist.
  EXPECT_FALSE(platform::DirectoryExists(basepath_ + "/out"));
  EXPECT_EQ(user_.Log, (Strings{"show plgwnd", "hide plgwnd", "show plgwnd", "hide plgwnd"}));
}

TEST_F(DevTesselTest, OkWithoutOutputNameWarnsAndKeepsTheDialogOpen) {
  InstallTemplate(shippedTemplate_);
  // The folder exists so that the second OK can save into it.
  WriteFile("out/.keep", "");
  TestHost plugin(ZOR_PLUGIN_FILE_dev_tessel);
  // The first OK finds the output name empty and warns before the template is read; Answer
  // dismisses that box, then the name is typed and the second OK saves.
  user_.Type("plgName", "Heron")
      .Click("Button1")
      .Answer(MsgResult::Ok)
      .Inspect([](ui::Form& f) { EXPECT_TRUE(f.Visible()); })
      .Type("output", Output("Heron.dpr"))
      .Click("Button1");
  plugin.RunPlugin(basepath_);
  // Only one box, so the second OK passed both checks in Button1Click.
  ASSERT_EQ(user_.Boxes.size(), 1u);
  EXPECT_EQ(user_.Boxes[0].text, "Can't save plugin project if you have not specified an output filename!");
  EXPECT_EQ(user_.Boxes[0].icon, platform::MsgIcon::Warning);
  EXPECT_EQ(user_.Boxes[0].buttons, platform::MsgButtons::Ok);
  EXPECT_TRUE(platform::FileExists(Output("Heron.dpr")));
}

TEST_F(DevTesselTest, OkFillsTheShippedTemplateAndSavesTheProject) {
  InstallTemplate(shippedTemplate_);
  // The existing file is replaced as a whole; the byte comparison would fail if any of the older
  // text remained.
  WriteFile("out/MyPlug.dpr", "an older project, overwritten");
  TestHost plugin(ZOR_PLUGIN_FILE_dev_tessel);
  // The description mixes a real CR LF and a typed backslash-n; both become CR LF. CheckBox2,
  // CheckBox4 and CheckBox1 tick PluginUpdate, DebugIntercept and AddToMenu, so the config and
  // close snippets fill as empty.
  user_.Type("plgName", "My plugin")
      .Type("plgdesc", "Counts the nodes.\r\nSecond line\\nthird line")
      .Type("appdesc", "Counts nodes")
      .Type("auth", "Ann Author")
      .Click("CheckBox2")
      .Click("CheckBox4")
      .Click("CheckBox1")
      .Type("JvHotKey1", "Alt+W")
      .Type("output", Output("MyPlug.dpr"))
      .Click("Button1");
  plugin.RunPlugin(basepath_);
  EXPECT_EQ(platform::ReadFileBytes(Output("MyPlug.dpr")),
            platform::ReadFileBytes(ZOR_SOURCE_DIR "/plugins/tessel/testdata/MyPlug.dpr"));
  EXPECT_EQ(user_.Log, (Strings{"show plgwnd", "hide plgwnd"}));
}

// Each output name gives a project under that very name whose library line names an identifier,
// and the typed texts stand in it as typed, placeholders and all.
TEST_F(DevTesselTest, EveryOutputNameGivesALibraryIdentifierAndTheTextsAsTyped) {
  InstallTemplate(shippedTemplate_);
  WriteFile("out/.keep", "");
  // Traced through LibraryName: a space or a run of "; " becomes one "_", a byte outside ASCII
  // becomes "_", "1plug" gains "_" for its leading digit, "begin" is reserved, and "SysUtils" is a
  // linked unit, so each gains a leading "_".
  const struct {
    std::string file;
    std::string library;
  } cases[] = {
      {"My Plugin.dpr", "My_Plugin"},
      {"my-plugin.dpr", "my_plugin"},
      {"1plug.dpr", "_1plug"},
      {"begin.dpr", "_begin"},
      {"it's.dpr", "it_s"},
      {"Pl\xfcgin.dpr", "Pl_gin"},
      {"SysUtils.dpr", "_SysUtils"},
      {"X; procedure Injected; begin end; {.dpr", "X_procedure_Injected_begin_end_"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TestHost plugin(ZOR_PLUGIN_FILE_dev_tessel);
    // The typed texts contain placeholder names, which must come out unchanged because filled
    // values are never scanned again; CheckBox5 ticks PluginConfig, and the count of 1 shows the
    // typed "<insert_pluginconfig>" did not insert a second copy.
    user_.Type("plgName", "Name <author> <insert_pluginconfig>")
        .Type("plgdesc", "desc <libname> ends in \\")
        .Type("appdesc", "nApp <pluginappdesc>")
        .Type("auth", "Ann")
        .Click("CheckBox5")
        .Type("output", Output(c.file))
        .Click("Button1");
    plugin.RunPlugin(basepath_);
    ASSERT_TRUE(platform::FileExists(Output(c.file)));
    const auto lines = platform::SplitLines(platform::ReadFileBytes(Output(c.file)));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "library " + c.library + ";");
    const auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_TRUE(has("  Result := 'Name <author> <insert_pluginconfig>';"));
    EXPECT_TRUE(has("  Result := 'nApp <pluginappdesc>';"));
    // A trailing backslash in a typed text is not paired with any "n" that follows it, so no line
    // break is made.
    EXPECT_TRUE(has("  desc <libname> ends in \\"));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "procedure PluginConfig (basepath: shortstring); stdcall;"), 1);
  }
  // No warning for any name, so every case produced a library name.
  EXPECT_TRUE(user_.Boxes.empty());
}

TEST_F(DevTesselTest, AnOutputNameWithoutALibraryNameWarnsAndWritesNothing) {
  InstallTemplate(shippedTemplate_);
  WriteFile("out/.keep", "");
  // ".dpr" leaves an empty stem, and "---" yields only "_", so LibraryName returns "" and
  // Button1Click warns instead of saving.
  for (const std::string file : {".dpr", "---.dpr"}) {
    SCOPED_TRACE(file);
    user_.Boxes.clear();
    RunRefusedOk(file);
    ASSERT_EQ(user_.Boxes.size(), 1u);
    EXPECT_EQ(user_.Boxes[0].text, "Can't make a library name from the output filename \"" + file +
                                       "\": it needs a letter or a digit, and a name that is not a word of the language!");
    EXPECT_EQ(user_.Boxes[0].icon, platform::MsgIcon::Warning);
    EXPECT_FALSE(platform::FileExists(Output(file)));
  }
}

TEST_F(DevTesselTest, UnreadableTemplateIsShownInTheErrorBoxAndNothingIsSaved) {
  // With no template installed, reading it fails; the box must be an error naming the template
  // file, and the dialog must stay open.
  RunRefusedOk("MyPlug.dpr");
  ASSERT_EQ(user_.Boxes.size(), 1u);
  EXPECT_NE(user_.Boxes[0].text.find("Plugintemplate.txt"), std::string::npos) << user_.Boxes[0].text;
  EXPECT_EQ(user_.Boxes[0].icon, platform::MsgIcon::Error);
  EXPECT_FALSE(platform::FileExists(Output("MyPlug.dpr")));
}

TEST_F(DevTesselTest, BasepathWithBackslashesFindsTheTemplate) {
  // The template is found below the base folder however the editor spells it ('\' or '/').
  InstallTemplate("<libname>\n");
  WriteFile("out/.keep", "");
  TestHost plugin(ZOR_PLUGIN_FILE_dev_tessel);
  user_.Type("output", Output("A.dpr")).Click("Button1");
  // The base path is spelled with backslashes throughout, as a Windows host would pass it.
  std::string windowsStyle = basepath_;
  for (char& c : windowsStyle)
    if (c == '/') c = '\\';
  plugin.RunPlugin(windowsStyle);
  // The one-placeholder template gives just the library name, and its LF comes out as CR LF after
  // FillPluginTemplate's line rejoining.
  EXPECT_EQ(platform::ReadFileBytes(Output("A.dpr")), "A\r\n");
}

TEST(ProjectGeneratorWindow, EveryControlHasItsOwnPlace) {
  // Built directly, without a host, so only the constructor's controls and layout are checked.
  Tplgwnd window;
  EXPECT_EQ(ui::LayoutProblems(window), std::vector<std::string>{});
  EXPECT_TRUE(window["output"].SaveDialog);
}

}  // namespace
}  // namespace tessel
