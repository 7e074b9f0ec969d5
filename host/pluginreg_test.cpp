/*
 * Tests RegisterExternalPlugin through HostTest's recorded boxes and temporary log: what it logs,
 * stores and confirms, the zero times of a missing module file, refusal once all 36 slots are
 * full, and that a module that is not loaded is skipped quietly.
 */
#include "host/pluginreg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "host/hosttest.h"
#include "platform/files.h"

namespace host {
namespace {

using test::HostTest;

class PluginRegTest : public HostTest {};

TEST_F(PluginRegTest, RegistrationLogsStoresConfirmsAndCountsLast) {
  std::string module = folder_ + "/a.dll";
  // A real file, so GetFileInfo finds times to store.
  platform::WriteFileBytes(module, "module");
  EXPECT_TRUE(RegisterExternalPlugin(module, "Demo", "extra", "Demo plugin"));

  EXPECT_EQ(Log(), LogOf({"Starting external register process received from " + module,
                          "Registered " + module + " as a non-visible plugin."}));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Plugin \"" + module + "\" (Demo) registered.");
  EXPECT_EQ(boxes_[0].buttons, platform::MsgButtons::Ok);

  ASSERT_EQ(RegisteredPluginCount, 1);
  const TPluginRec& rec = *RegisteredPlugins[0];
  EXPECT_EQ(rec.ModuleName, module);
  EXPECT_EQ(rec.Description, "Demo");
  EXPECT_EQ(rec.ExtraInfo, "extra");
  EXPECT_EQ(rec.PluginName, "Demo plugin");
  platform::FileInfo info = platform::GetFileInfo(module);
  EXPECT_EQ(rec.LastWriteTime, DateTimeFromUnixTime(info.modified));
  EXPECT_EQ(rec.CreationTime, DateTimeFromUnixTime(info.changed));
  EXPECT_GT(rec.LastWriteTime, 45000.0);  // after 2023
}

TEST_F(PluginRegTest, ConfirmationOfAShortModuleName) {
  // The box quotes the module name exactly as given.
  RegisterExternalPlugin("a.dll", "Demo", "", "");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Plugin \"a.dll\" (Demo) registered.");
}

TEST_F(PluginRegTest, MissingModuleFileStillRegistersWithZeroTimes) {
  EXPECT_TRUE(RegisterExternalPlugin(folder_ + "/gone.dll", "", "", ""));
  ASSERT_EQ(RegisteredPluginCount, 1);
  EXPECT_EQ(RegisteredPlugins[0]->LastWriteTime, 0.0);
  EXPECT_EQ(RegisteredPlugins[0]->CreationTime, 0.0);
}

// Fills every slot first, then tries one more.
TEST_F(PluginRegTest, ThirtySeventhRegistrationIsRefusedAndNothingIsStored) {
  for (int i = 0; i < MaxRegisteredPlugins; ++i) {
    ASSERT_TRUE(RegisterExternalPlugin("p" + std::to_string(i) + ".dll", "d", "", ""));
  }
  ASSERT_EQ(RegisteredPluginCount, 36);
  // Clearing the boxes and saving the log leaves only the refusal's own effects to compare.
  boxes_.clear();
  const std::string before = Log();

  EXPECT_FALSE(RegisterExternalPlugin("late.dll", "Late", "", "late"));
  EXPECT_EQ(RegisteredPluginCount, 36);
  // The last slot still holds the 36th plug-in, so the refused one was never written.
  EXPECT_EQ(RegisteredPlugins[35]->ModuleName, "p35.dll");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Plugin \"late.dll\" (Late) was not registered: at most 36 plugins can be registered.");
  EXPECT_EQ(boxes_[0].icon, platform::MsgIcon::Warning);
  EXPECT_EQ(Log(), before + LogOf({"Starting external register process received from late.dll",
                                   "Refused to register late.dll: the plugin table is full."}));
}

TEST_F(PluginRegTest, ModulesThatAreNotLoadedAreSkippedSilently) {
  // The module is never loaded, so FindLoadedLibrary finds nothing and no intercept is called.
  RegisterExternalPlugin("zor-never-loaded.dll", "", "", "");
  boxes_.clear();
  EXPECT_NO_THROW(SendToDebugIntercepts("hello"));
  EXPECT_NO_THROW(DebugLog("hello", kMainAppSender));
  EXPECT_TRUE(boxes_.empty());
}

}  // namespace
}  // namespace host
