// A plug-in loaded by a program that offers no host functions: RunPlugin names what is missing
// (on the console, since no test drives the user there) and returns; the program goes on.
// POSIX only: on Windows a plug-in imports its host functions from "zordlg.exe", so the system
// binds them when it loads the library, and a program without them cannot load it at all.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/testsupport.h"
#include "platform/files.h"
#include "platform/process.h"

namespace {

namespace fs = std::filesystem;

TEST(EntryPoint, APluginWithoutItsHostFunctionsReportsAndReturns) {
  struct Case {
    const char* plugin;
    std::string report;  // on stderr; empty when the plug-in needs no host function
  };
  const Case cases[] = {
      {ZOR_PLUGIN_FILE_net_pelican, "[Net_Pelican] The host program offers no function GetDLGNew, SendDebugMSG.\n"},
      {ZOR_PLUGIN_FILE_utility_marlin,
       "[Utility_Marlin] The host program offers no function GetDLGNew, ExecuteScriptLines, SendDebugMSG.\n"},
      {ZOR_PLUGIN_FILE_export_osprey,
       "[Export_Osprey] The host program offers no function GetDLG, GetSSLPath, GetMSGPath.\n"},
  };
  std::string pattern = (fs::temp_directory_path() / "zor_barehost_XXXXXX").string();
  ASSERT_NE(platform::testing::MakeTempFolder(pattern.data()), nullptr);
  const std::string folder = pattern;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plugin);
    const std::string out = folder + "/out", err = folder + "/err";
    // The shell is the test's own: both output streams into files of its folder.
    const std::string command = std::string("'") + ZOR_BAREHOST + "' '" + c.plugin + "' '" + folder + "' >'" + out +
                                "' 2>'" + err + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(platform::ReadFileBytes(out), "RunPlugin returned\n");
    EXPECT_EQ(platform::ReadFileBytes(err), c.report);
  }
  fs::remove_all(folder);
}

}  // namespace
