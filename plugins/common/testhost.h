#pragma once
// The editor's part in tests of a plug-in: TestHost loads a plug-in library, offers it the host
// interface (the test program links host/ and exports it) and the user of ui/, and calls its entry
// points in the order of the plug-in contract: load, SetApplicationHandle where exported, then the
// queries and RunPlugin, PluginUpdate, PluginClose as the test asks.
//
//   class MyPluginTest : public plugins::test::PluginTest {};
//   TEST_F(MyPluginTest, Runs) {
//     plugins::test::TestHost host(ZOR_PLUGIN_FILE_my_plugin);   // zor_plugin_test() defines it
//     EXPECT_EQ(host.GetPluginName(), "My plugin");
//     user_.Type("Edit1", "x").Click("Button1");                  // what the user will do
//     host.RunPlugin(basepath_);
//   }
// A test program of this kind is declared with zor_plugin_test() (plugins/CMakeLists.txt).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/library.h"
#include "ui/forms.h"

namespace plugins::test {

class TestHost {
 public:
  // Loads the library and calls SetApplicationHandle when it exports it; std::runtime_error when
  // the library cannot be loaded.
  explicit TestHost(const std::string& path);
  ~TestHost();
  TestHost(const TestHost&) = delete;
  TestHost& operator=(const TestHost&) = delete;

  bool Exports(const std::string& entry) const;
  // Required entry points that the library lacks, and every entry point it exports.
  std::vector<std::string> MissingRequiredEntryPoints() const;
  std::vector<std::string> ExportedEntryPoints() const;

  // Queries: each hands the plug-in a fresh 256-byte buffer and fails the test when the plug-in
  // writes past it. The text of the length-prefixed result.
  std::string GetPluginName();
  std::string GetPluginDescription();
  std::string GetInterfaceVersion();
  std::string GetKeyShortCut();
  bool CanAddToMenu();

  // Hands basepath as a length-prefixed string and fails the test when the plug-in writes to it.
  void RunPlugin(const std::string& basepath);
  void PluginConfig(const std::string& basepath);
  void PluginUpdate();
  void PluginClose();
  void DebugIntercept(const std::string& msg);

  // What SetApplicationHandle was given: the test program's application window and skin.
  static ui::WindowHandle AppHandle();
  static void* SkinManager();
  // The entry points called so far, in order.
  const std::vector<std::string>& Calls() const { return calls_; }

 private:
  template <typename Fn>
  Fn Entry(const char* name);
  std::string Query(const char* name);
  void WithBasepath(const char* name, const std::string& basepath);

  std::string path_;
  platform::LibraryHandle handle_ = nullptr;
  std::vector<std::string> calls_;
};

// Fixture for plug-in tests: the host's state emptied, a fixed clock, a temporary base folder
// (basepath_, without a trailing separator) that also takes "debug.log", message boxes answered by
// the user, and the user's queue empty. At the end every queued action must have been used.
class PluginTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes a file below basepath_ (its folders created) and returns its path.
  std::string WriteFile(const std::string& relative, const std::string& bytes);

  std::string basepath_;
  ui::User& user_ = ui::TheUser();

 private:
  std::function<std::string()> previousClock_;
};

}  // namespace plugins::test
