// The plug-in contract from both sides: a plug-in library loaded by the test host, its entry
// points, its windows pumped by the shared user, and the host functions bound by name.
#include "plugins/common/pluginfunc.h"

#include <gtest/gtest.h>

#include "host/debuglog.h"
#include "host/hosttest.h"
#include "host/zormain.h"
#include "platform/files.h"
#include "plugins/common/testhost.h"

namespace plugins::test {
namespace {

using platform::MsgResult;
using Strings = std::vector<std::string>;

class PluginContractTest : public PluginTest {
 protected:
  // Returns an empty string when the plug-in has logged nothing and no log file exists, so a test
  // that expects no log lines can compare against "".
  std::string DebugLogText() const {
    return platform::FileExists(host::DebugLogFileName) ? platform::ReadFileBytes(host::DebugLogFileName) : "";
  }
  // Builds one debug-log entry the way the host writes it: the fixed stamp that PluginTest::SetUp
  // installs as the clock, then ": ", the message and CRLF. For example, Line("hi") is kStamp + ":
  // hi\r\n".
  static std::string Line(const std::string& msg) { return std::string(host::test::kStamp) + ": " + msg + "\r\n"; }
};

TEST_F(PluginContractTest, EntryPointsAnswerTheQueriesWithTheirConstants) {
  TestHost plugin(ZOR_PLUGIN_FILE_zor_sampleplugin);
  EXPECT_EQ(plugin.MissingRequiredEntryPoints(), Strings{});
  // ExportedEntryPoints lists the required names first and then the optional ones, each in the
  // order of its table, so this expected order follows those tables and not the library.
  EXPECT_EQ(plugin.ExportedEntryPoints(),
            (Strings{"RunPlugin", "GetPluginName", "GetPluginDescription", "CanAddToMenu", "GetInterfaceVersion",
                     "SetApplicationHandle", "GetKeyShortCut", "PluginUpdate", "PluginClose"}));
  // Two rounds show that a second call returns the same value.
  for (int round = 0; round < 2; ++round) {  // constants: the same on every call
    EXPECT_EQ(plugin.GetPluginName(), "Sample");
    // The plug-in stores 300 characters, but a length-prefixed result holds only 255. Query also
    // checks that nothing was written past the 256-byte buffer.
    EXPECT_EQ(plugin.GetPluginDescription(), std::string(255, 'd'));
    EXPECT_EQ(plugin.GetInterfaceVersion(), "0.25");
    EXPECT_EQ(plugin.GetKeyShortCut(), "");
    EXPECT_TRUE(plugin.CanAddToMenu());
  }
  // The constructor records "load" and then "SetApplicationHandle", so the first query is the
  // third call.
  EXPECT_EQ(Strings(plugin.Calls().begin(), plugin.Calls().begin() + 3),
            (Strings{"load", "SetApplicationHandle", "GetPluginName"}));
}

TEST_F(PluginContractTest, OwnMessageLoopRunsTheWindowUntilItIsHidden) {
  // Label1 shows this name once RunPlugin calls ShowSnapshot after Show.
  zor::CurrentDialog.NPCName = "Harold";
  TestHost plugin(ZOR_PLUGIN_FILE_zor_sampleplugin);
  // The queued actions are used in order while RunPlugin's message loop runs. Answer(No) answers
  // the message box that Hello opens, so Edit1 becomes "no". Button3 hides the window and ends the
  // loop.
  user_.Inspect([](ui::Form& window) {
         // The window belongs to the test program's application and skin.
         EXPECT_EQ(window.OwnerHandle, TestHost::AppHandle());
         EXPECT_EQ(window.SkinManager, TestHost::SkinManager());
         EXPECT_EQ(window.Caption, "Sample window");
         EXPECT_EQ(window["Label1"].Caption, "Harold");
       })
      .Type("Edit1", "hi")
      .Click("Button1")
      .Answer(MsgResult::No)
      .Inspect([](ui::Form& window) { EXPECT_EQ(window["Edit1"].Text, "no"); })
      .Click("Button2")
      .Click("Button1")  // OK of the modal dialog
      .Inspect([](ui::Form& window) { EXPECT_EQ(window["Label1"].Caption, "dialog OK"); })
      .Click("Button3");
  plugin.RunPlugin(basepath_);
  // Only Hello opens a box, and its buttons are Yes and No.
  ASSERT_EQ(user_.Boxes.size(), 1u);
  EXPECT_EQ(user_.Boxes[0].buttons, platform::MsgButtons::YesNo);
  EXPECT_EQ(user_.Log, (Strings{"show SampleWindow", "box Sample: NPC Harold in " + basepath_, "show SampleDialog",
                                "hide SampleDialog", "hide SampleWindow"}));
  // Hello logs the text of Edit1 ("hi"), and RunPlugin logs FormAfterClose after its loop ends.
  // Hiding the window does not destroy it, so no "destroyed" line appears.
  EXPECT_EQ(DebugLogText(), Line("hi") + Line("FormAfterClose"));
}

TEST_F(PluginContractTest, UpdateAndCloseReachTheWindowWhileRunPluginWaits) {
  zor::CurrentDialog.NPCName = "Harold";
  TestHost plugin(ZOR_PLUGIN_FILE_zor_sampleplugin);
  // No window exists before the first RunPlugin of this load, so both calls must do nothing.
  plugin.PluginUpdate();  // no window yet: nothing
  plugin.PluginClose();
  // Runs inside RunPlugin's loop, so PluginUpdate reaches the open window and re-reads the name;
  // the next inspection sees "Bess".
  user_.Inspect([&](ui::Form&) {
         zor::CurrentDialog.NPCName = "Bess";
         plugin.PluginUpdate();
       })
      .Inspect([](ui::Form& window) { EXPECT_EQ(window["Label1"].Caption, "Bess"); })
      .Inspect([&](ui::Form&) { plugin.PluginClose(); });
  plugin.RunPlugin(basepath_);
  EXPECT_EQ(user_.Log, (Strings{"show SampleWindow", "hide SampleWindow"}));

  // A second run creates a new window; the first stays allocated until the windows are freed.
  user_.Click("Button3");
  plugin.RunPlugin(basepath_);
  // Loading the already loaded library yields the same copy, so SampleFreeWindows frees both
  // windows of this test. That is why the two "destroyed" lines come after both FormAfterClose
  // lines.
  platform::FindLibraryFunction<void (*)()>(platform::LoadLibraryFile(ZOR_PLUGIN_FILE_zor_sampleplugin),
                                            "SampleFreeWindows")();
  EXPECT_EQ(DebugLogText(), Line("FormAfterClose") + Line("FormAfterClose") + Line("sample window destroyed") +
                                Line("sample window destroyed"));
  // Releases the extra load taken just above.
  platform::UnloadLibrary(platform::FindLoadedLibrary("SamplePlugin.so"));
}

TEST_F(PluginContractTest, WaitingWithoutUserActionsFailsTheRunWithAClearError) {
  TestHost plugin(ZOR_PLUGIN_FILE_zor_sampleplugin);
  // No action hides the window, so the user's queue runs dry while RunPlugin still waits. Type is
  // used, so TearDown finds nothing pending.
  user_.Type("Edit1", "only this");
  try {
    plugin.RunPlugin(basepath_);
    FAIL() << "RunPlugin returned";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "form SampleWindow (\"Sample window\") waits for a user action, but none is left");
  }
}

TEST_F(PluginContractTest, HostFunctionsAreBoundByNameFromTheProgram) {
  // This test program exports the host interface, so the base unit binds it here too.
  zor::CurrentDialog.NPCName = "Harold";
  // GetDLGNew returns the host's current dialogue, so the name set just above is visible through
  // it.
  EXPECT_EQ(pluginfunc::GetDLGNew()->NPCName, "Harold");
  EXPECT_EQ(pluginfunc::HostText(pluginfunc::GetProgramVer), "0.26.0-beta");
  uint8_t name[platform::kShortStringSize];
  pluginfunc::StoreShortString(name, "Node002");
  // Each node is appended at index NodeCount, and CountRecord follows before the next append.
  zor::TNode* node = zor::NewRecordAt(zor::CurrentDialog.Nodes, zor::CurrentDialog.NodeCount);
  node->Name = "Node001";
  zor::CountRecord(zor::CurrentDialog.Nodes, zor::CurrentDialog.NodeCount);
  node = zor::NewRecordAt(zor::CurrentDialog.Nodes, zor::CurrentDialog.NodeCount);
  node->Name = "Node002";
  zor::CountRecord(zor::CurrentDialog.Nodes, zor::CurrentDialog.NodeCount);
  host::DialogueLoaded = true;  // as in the editor
  pluginfunc::SetCurrentNode(name);
  // The node is chosen by name, so the second node becomes current, not the first.
  EXPECT_EQ(pluginfunc::HostText(pluginfunc::GetCurrentNode), "Node002");
}

// PluginFile always joins with backslashes, even after a base path with forward slashes.
TEST(PluginFileTest, AppendsThePluginsFolderWithoutAnotherSeparator) {
  EXPECT_EQ(pluginfunc::PluginFile("C:\\Games\\zor", "export.cfg"), "C:\\Games\\zor\\plugins\\export.cfg");
  EXPECT_EQ(pluginfunc::PluginFile("/opt/zor", "Plugintemplate.txt"), "/opt/zor\\plugins\\Plugintemplate.txt");
}

}  // namespace
}  // namespace plugins::test
