// A plug-in library loaded at run time binds the host interface by name from this program, which
// links and exports it exactly as zormake does.
#include <gtest/gtest.h>

#include <filesystem>

#include <cstdio>

#include "host/hosttest.h"
#include "platform/files.h"
#include "platform/library.h"
#include "platform/opener.h"
#include "ui/forms.h"

namespace host {
namespace {

using test::HostTest;

// One loaded test plug-in and its test exports.
class LoadedPlugin {
 public:
  // The path is kept as the system names the loaded file ('\\' on Windows).
  explicit LoadedPlugin(const std::string& path)
      : path_(std::filesystem::path(path).make_preferred().string()), handle_(platform::LoadLibraryFile(path)) {
    // ADD_FAILURE records a failure without stopping, so construction goes on to Reset.
    if (!handle_) ADD_FAILURE() << path << ": " << platform::LastLibraryError();
    // Reset drops what the plug-in had recorded, as the later a.Reset() and b.Reset() calls show
    // by clearing earlier intercepted lines.
    Reset();
  }
  ~LoadedPlugin() { Unload(); }
  void Unload() {
    platform::UnloadLibrary(handle_);
    handle_ = nullptr;
  }

  const std::string& Path() const { return path_; }
  void Reset() { Call<void (*)()>("TestPluginReset")(); }
  int BindHost() { return Call<int (*)()>("TestPluginBindHost")(); }
  void Register(const char* description) {
    Call<void (*)(const char*, const char*)>("TestPluginRegister")(description, "Test plugin");
  }
  void SendDebug(const char* msg) { Call<void (*)(const char*)>("TestPluginSendDebug")(msg); }
  // The returned C string is copied into a std::string at once.
  std::string Text(const char* entry) { return Call<const char* (*)()>(entry)(); }
  std::string Intercepted() { return Text("TestPluginIntercepted"); }
  void Help(void* owner, const char* file, const char* caption) {
    Call<void (*)(void*, const char*, const char*)>("TestPluginHelp")(owner, file, caption);
  }
  void HelpDeInit() { Call<void (*)()>("TestPluginHelpDeInit")(); }

 private:
  // The export is looked up on every call and a missing one throws a runtime_error naming it, so a
  // null pointer is never called.
  template <typename Fn>
  Fn Call(const char* name) {
    Fn fn = platform::FindLibraryFunction<Fn>(handle_, name);
    if (!fn) throw std::runtime_error(std::string("test plug-in lacks ") + name);
    return fn;
  }
  std::string path_;
  platform::LibraryHandle handle_;
};

class HostExportsTest : public HostTest {};

TEST_F(HostExportsTest, PluginBindsEveryHostFunctionByName) {
  LoadedPlugin plugin(ZOR_TESTPLUGIN_A);
  EXPECT_EQ(plugin.BindHost(), 17);
  // 11 is the character count of "0.26.0-beta".
  EXPECT_EQ(plugin.Text("TestPluginProgramVer"), "length 11: 0.26.0-beta");
}

TEST_F(HostExportsTest, RegisteredPluginReceivesTheHostsLinesButNotPluginLines) {
  LoadedPlugin plugin(ZOR_TESTPLUGIN_A);
  ASSERT_EQ(plugin.BindHost(), 17);
  plugin.Register("Demo");
  ASSERT_EQ(RegisteredPluginCount, 1);
  // The module name is the loaded file's own path, which is why Path() keeps the system's
  // separators.
  EXPECT_EQ(RegisteredPlugins[0]->ModuleName, plugin.Path());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Plugin \"" + plugin.Path() + "\" (Demo) registered.");
  // Counted only after its own registration lines: it saw none of them.
  EXPECT_EQ(plugin.Intercepted(), "");

  // Only the line sent with kMainAppSender reaches the intercept; "mainapp", kPluginSender and the
  // plug-in's own line are logged but not handed on.
  plugin.SendDebug("plugin line");
  DebugLog("host line", kMainAppSender);
  DebugLog("other case", "mainapp");
  DebugLog("plugin sender", kPluginSender);
  EXPECT_EQ(plugin.Intercepted(), "host line\n");
  // "Received external reg!" is logged before RegisterExternalPlugin's two lines, and every line
  // sent, whatever its sender, lands in the log in order.
  EXPECT_EQ(Log(), LogOf({"Received external reg!", "Starting external register process received from " + plugin.Path(),
                          "Registered " + plugin.Path() + " as a non-visible plugin.", "plugin line", "host line",
                          "other case", "plugin sender"}));
}

TEST_F(HostExportsTest, ThirdRegistrationReachesOnlyTheTwoBeforeIt) {
  LoadedPlugin a(ZOR_TESTPLUGIN_A), b(ZOR_TESTPLUGIN_B), c(ZOR_TESTPLUGIN_C);
  for (LoadedPlugin* p : {&a, &b, &c}) ASSERT_EQ(p->BindHost(), 17);
  a.Register("first");
  b.Register("second");
  // Resetting a and b after their own registrations leaves only what c's registration sends them.
  a.Reset();
  b.Reset();
  c.Register("third");
  // All three of c's registration lines reach a and b, because c is counted only after they are
  // logged.
  const std::string lines = "Received external reg!\nStarting external register process received from " + c.Path() +
                            "\nRegistered " + c.Path() + " as a non-visible plugin.\n";
  EXPECT_EQ(a.Intercepted(), lines);
  EXPECT_EQ(b.Intercepted(), lines);
  EXPECT_EQ(c.Intercepted(), "");

  // Once counted, c receives host lines too, while a keeps adding to what it had.
  DebugLog("to all", kMainAppSender);
  EXPECT_EQ(a.Intercepted(), lines + "to all\n");
  EXPECT_EQ(c.Intercepted(), "to all\n");
}

TEST_F(HostExportsTest, UnloadedPluginIsSkipped) {
  LoadedPlugin a(ZOR_TESTPLUGIN_A), b(ZOR_TESTPLUGIN_B);
  a.BindHost();
  b.BindHost();
  a.Register("first");
  b.Register("second");
  // Its table entry stays, but the module is no longer loaded, so SendToDebugIntercepts skips it
  // and still reaches b.
  a.Unload();
  b.Reset();
  DebugLog("after unload", kMainAppSender);
  EXPECT_EQ(b.Intercepted(), "after unload\n");
}

TEST_F(HostExportsTest, PluginReadsBothSnapshotsInPlace) {
  zor::TDialog& d = zor::CurrentDialog;
  d.NPCName = "Harold";
  for (const char* name : {"Node001", "Node002"}) {
    // Each record is made with NewRecordAt, filled, and only then counted with CountRecord: two
    // nodes, each with two options.
    zor::TNode* node = zor::NewRecordAt(d.Nodes, d.NodeCount);
    node->Name = name;
    node->NPCText = std::string(name) + " text";
    node->Notes = "n";
    for (const char* link : {"Node002", "done"}) {
      zor::TOption* option = zor::NewRecordAt(node->Options, node->OptionCount);
      option->PlayerText = "Say";
      option->LinkTo = link;
      option->Reaction = 1;
      option->Gender = 2;
      option->Intelligence = 4;
      zor::CountRecord(node->Options, node->OptionCount);
    }
    zor::CountRecord(d.Nodes, d.NodeCount);
  }

  LoadedPlugin plugin(ZOR_TESTPLUGIN_A);
  ASSERT_EQ(plugin.BindHost(), 17);
  EXPECT_EQ(plugin.Text("TestPluginDescribeDLG"),
            "dialog Harold nodes 2\n"
            " node Node001|Node001 text||n options 2\n"
            "  option Say|Node002|0|1|2|4|\n"
            "  option Say|done|0|1|2|4|\n"
            "  null options 511\n"
            " node Node002|Node002 text||n options 2\n"
            "  option Say|Node002|0|1|2|4|\n"
            "  option Say|done|0|1|2|4|\n"
            "  null options 511\n"
            "null nodes 511\n");

  // Addresses are formatted with %p so that they can be compared with the plug-in's printed
  // description.
  auto pointer = [](const void* p) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%p", p);
    return std::string(buffer);
  };
  // The host's nodes in the plug-ins' layout, which every copy shares.
  const zor::dialog& layout = zor::PluginLayout(d);
  const std::string nodes = " nodes 2\n node " + pointer(layout.Nodes[0]) + " Node001 options 2 first link Node002\n" +
                            " node " + pointer(layout.Nodes[1]) + " Node002 options 2 first link Node002\n";
  std::string first = plugin.Text("TestPluginDescribeDLGNew");
  std::string second = plugin.Text("TestPluginDescribeDLGNew");
  // Each call makes a new record, so the text before " nodes" differs, yet both point at the same
  // host nodes.
  EXPECT_NE(first, second);  // two records ...
  EXPECT_EQ(first.substr(first.find(" nodes")), nodes);  // ... sharing the host's nodes
  EXPECT_EQ(second.substr(second.find(" nodes")), nodes);
}

// A plug-in's help button: a window per call, each with its page; a link goes to the opener;
// "Close" hides the window; HelpSystemDeInit leaves them all to their owners.
TEST_F(HostExportsTest, PluginOpensHelpWindowsThroughTheHost) {
  ui::User& user = ui::TheUser();
  user.Clear();
  std::vector<platform::OpenRequest> opened;
  // Open requests are recorded instead of reaching the system opener.
  platform::OpenHandler previous = platform::SetOpenHandler([&](const platform::OpenRequest& r) { opened.push_back(r); });
  const std::string folder = std::string(ZOR_SOURCE_DIR) + "/host/testdata/helpdata/";
  HelpFolderName = folder;
  // Used only as two distinct owner addresses.
  int ownerA = 0, ownerB = 0;

  LoadedPlugin plugin(ZOR_TESTPLUGIN_A);
  ASSERT_EQ(plugin.BindHost(), 17);
  plugin.Help(&ownerA, "page_one.rtf", "First help");
  // HelpWindow is the window the latest HelpSystem call made.
  TForm28* first = HelpWindow;
  ASSERT_NE(first, nullptr);
  plugin.Help(&ownerB, "page_two.rtf", "Second help");
  TForm28* second = HelpWindow;
  ASSERT_NE(second, first);
  // Each call makes a further window, kept by the host.
  EXPECT_EQ(HelpWindowCount(), 2u);
  EXPECT_EQ(first->Owner, &ownerA);
  EXPECT_EQ(second->Owner, &ownerB);
  EXPECT_EQ(first->Caption, "First help");
  EXPECT_EQ((*first)["Memo1"].Text, platform::ReadFileBytes(folder + "page_one.rtf"));
  EXPECT_EQ(second->Caption, "Second help");
  EXPECT_EQ((*second)["Memo1"].Text, platform::ReadFileBytes(folder + "page_two.rtf"));
  EXPECT_EQ(Log(), LogOf({"Loading help: " + folder + "page_one.rtf", "Loading help: " + folder + "page_two.rtf"}));

  // The second window is on top: close it, then follow the first one's link and close that.
  user.Click("Button1").ClickLink("Memo1", "http://one.example/").Click("Button1");
  while (user.Pending()) ui::App().ProcessMessages();
  // Restored before the asserts, so that a failed ASSERT cannot leave the recording handler in
  // place.
  platform::SetOpenHandler(previous);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].verb, "open");
  EXPECT_EQ(opened[0].target, "http://one.example/");
  EXPECT_FALSE(first->Visible());
  EXPECT_FALSE(second->Visible());
  // "Close" only hides each window; FreeHelpWindows in ResetHostState destroys them at TearDown.
  EXPECT_EQ(HelpWindowCount(), 2u);  // hidden, not destroyed

  plugin.HelpDeInit();
  // HelpDeInit leaves HelpWindow, both windows and the count as they were, and shows no box.
  EXPECT_EQ(HelpWindow, second);
  EXPECT_EQ(HelpWindowCount(), 2u);
  EXPECT_TRUE(boxes_.empty());
  // Cleared so that no scripted action carries over into a later test.
  user.Clear();
}

// A page that cannot be read does not throw into the plug-in: an error box says why and the
// window stays shown under its caption.
TEST_F(HostExportsTest, HelpSystemReportsAMissingPageInABox) {
  // folder_ has no trailing slash, so HelpFolder adds "/", as the logged path shows.
  HelpFolderName = folder_;
  LoadedPlugin plugin(ZOR_TESTPLUGIN_A);
  ASSERT_EQ(plugin.BindHost(), 17);
  plugin.Help(nullptr, "absent.rtf", "Nothing here");
  ASSERT_NE(HelpWindow, nullptr);
  EXPECT_TRUE(HelpWindow->Visible());
  EXPECT_EQ(HelpWindow->Caption, "Nothing here");
  // The window is new and had no page before, so Memo1 stays empty after the failed read.
  EXPECT_EQ((*HelpWindow)["Memo1"].Text, "");
  ASSERT_EQ(boxes_.size(), 1u);
  // The box takes the help caption, and its text names the file that could not be read.
  EXPECT_EQ(boxes_[0].caption, "Nothing here");
  EXPECT_NE(boxes_[0].text.find("absent.rtf"), std::string::npos) << boxes_[0].text;
  EXPECT_EQ(Log(), LogOf({"Loading help: " + folder_ + "/absent.rtf"}));
}

}  // namespace
}  // namespace host
