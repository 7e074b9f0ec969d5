/*
 * Drives a plug-in library from the host side for tests. TestHost loads the library on
 * construction and hands SetApplicationHandle the test program's application handle and a
 * skin-manager address. Each entry-point call then records its name in calls_ and resolves the
 * export by name. Queries and basepath calls go through GuardedBuffer, so writes past 256 bytes,
 * or any write to basepath, fail the test. PluginTest gives each test a temporary base folder, a
 * fixed clock and message boxes answered by the shared user, and in TearDown undoes these and
 * checks that every queued action was used.
 */
#include "plugins/common/testhost.h"

#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "host/hosttest.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/shortstring.h"
#include "plugins/common/pluginfunc.h"
#include "platform/testsupport.h"

// The user that every library loaded by the test program shares (ui::TheUser).
ZOR_EXPORT ui::User* ZorUiUser() { return &ui::OwnUser(); }

namespace plugins::test {

namespace {

// The editor's skin manager as the plug-ins see it: an address they keep and never touch.
struct SkinManagerStandIn {
  // Only its address matters: SkinManager returns it, and tests compare it with what the plug-in
  // received.
  char unused = 0;
} skinManager;

// A length-prefixed buffer with guard bytes behind its 256 bytes.
struct GuardedBuffer {
  static constexpr uint8_t kFill = 0xAA;
  // The first half is the buffer the plug-in sees; the second half, filled with kFill, shows
  // writes past it.
  uint8_t bytes[2 * platform::kShortStringSize];
  GuardedBuffer() { std::memset(bytes, kFill, sizeof bytes); }
  bool GuardIntact() const {
    for (size_t i = platform::kShortStringSize; i < sizeof bytes; ++i)
      if (bytes[i] != kFill) return false;
    return true;
  }
};

}  // namespace

TestHost::TestHost(const std::string& path) : path_(path), handle_(platform::LoadLibraryFile(path)) {
  // The error names the path and the loader's reason.
  if (!handle_) throw std::runtime_error("cannot load " + path + ": " + platform::LastLibraryError());
  calls_.push_back("load");
  // SetApplicationHandle is optional, so it is called only when exported.
  if (Exports("SetApplicationHandle")) {
    calls_.push_back("SetApplicationHandle");
    Entry<pluginfunc::SetApplicationHandleProc>("SetApplicationHandle")(AppHandle(), SkinManager());
  }
}

// Copying is deleted, so each load is matched by exactly one unload.
TestHost::~TestHost() { platform::UnloadLibrary(handle_); }

bool TestHost::Exports(const std::string& entry) const {
  return platform::FindLibraryExport(handle_, entry) != nullptr;
}

std::vector<std::string> TestHost::MissingRequiredEntryPoints() const {
  std::vector<std::string> missing;
  for (const char* name : pluginfunc::kRequiredEntryPoints)
    if (!Exports(name)) missing.push_back(name);
  return missing;
}

std::vector<std::string> TestHost::ExportedEntryPoints() const {
  std::vector<std::string> found;
  for (const char* name : pluginfunc::kRequiredEntryPoints)
    if (Exports(name)) found.push_back(name);
  for (const char* name : pluginfunc::kOptionalEntryPoints)
    if (Exports(name)) found.push_back(name);
  return found;
}

template <typename Fn>
Fn TestHost::Entry(const char* name) {
  // Each call resolves its entry afresh; a missing export throws std::runtime_error naming the
  // library path and the entry.
  auto fn = platform::FindLibraryFunction<Fn>(handle_, name);
  if (!fn) throw std::runtime_error(path_ + " exports no " + name);
  return fn;
}

std::string TestHost::Query(const char* name) {
  // The name is recorded before the call, so it appears in Calls even when Entry throws.
  calls_.push_back(name);
  GuardedBuffer buffer;
  // All four queries share the one-buffer signature, so one function type serves them all.
  Entry<pluginfunc::GetPluginNameProc>(name)(buffer.bytes);
  // EXPECT rather than ASSERT, so the text is still returned and compared.
  EXPECT_TRUE(buffer.GuardIntact()) << name << " wrote past its 256-byte buffer";
  return platform::ShortStringText(buffer.bytes);
}

std::string TestHost::GetPluginName() { return Query("GetPluginName"); }
std::string TestHost::GetPluginDescription() { return Query("GetPluginDescription"); }
std::string TestHost::GetInterfaceVersion() { return Query("GetInterfaceVersion"); }
std::string TestHost::GetKeyShortCut() { return Query("GetKeyShortCut"); }

bool TestHost::CanAddToMenu() {
  calls_.push_back("CanAddToMenu");
  return Entry<pluginfunc::CanAddToMenuProc>("CanAddToMenu")();
}

void TestHost::WithBasepath(const char* name, const std::string& basepath) {
  calls_.push_back(name);
  GuardedBuffer buffer;
  platform::StoreShortString(buffer.bytes, basepath);
  // The snapshot covers all 512 bytes, so a change to the string, to its unused tail or to the
  // guard bytes fails the test.
  const GuardedBuffer before = buffer;
  // PluginConfig shares RunPlugin's signature.
  Entry<pluginfunc::RunPluginProc>(name)(buffer.bytes);
  EXPECT_EQ(std::memcmp(before.bytes, buffer.bytes, sizeof buffer.bytes), 0) << name << " wrote to basepath";
}

void TestHost::RunPlugin(const std::string& basepath) { WithBasepath("RunPlugin", basepath); }
void TestHost::PluginConfig(const std::string& basepath) { WithBasepath("PluginConfig", basepath); }

void TestHost::PluginUpdate() {
  calls_.push_back("PluginUpdate");
  Entry<pluginfunc::PluginUpdateProc>("PluginUpdate")();
}

void TestHost::PluginClose() {
  calls_.push_back("PluginClose");
  Entry<pluginfunc::PluginCloseProc>("PluginClose")();
}

void TestHost::DebugIntercept(const std::string& msg) {
  calls_.push_back("DebugIntercept");
  Entry<pluginfunc::DebugInterceptProc>("DebugIntercept")(msg.c_str());
}

ui::WindowHandle TestHost::AppHandle() { return ui::App().Handle(); }
void* TestHost::SkinManager() { return &skinManager; }

// --- PluginTest

void PluginTest::SetUp() {
  // MakeTempFolder replaces the XXXXXX in place, which is why basepath_ is taken from pattern
  // afterwards; a null result stops SetUp.
  std::string pattern = (std::filesystem::temp_directory_path() / "zor-plugin-XXXXXX").string();
  ASSERT_NE(platform::testing::MakeTempFolder(pattern.data()), nullptr);
  basepath_ = pattern;
  host::test::ResetHostState();
  host::DebugLogFileName = basepath_ + "/debug.log";
  // Every log stamp becomes kStamp, which the tests' expected lines rely on; the previous source
  // is kept for TearDown.
  previousClock_ = platform::SetDateTimeSource([] { return std::string(host::test::kStamp); });
  // Message boxes raised by a plug-in are answered by the shared user's queued Answer actions.
  platform::SetMessageBoxResponder([](const platform::MessageBoxRequest& box) { return ui::TheUser().AnswerBox(box); });
  // user_ is shared by every test and library, so queue and log from earlier tests are dropped.
  user_.Clear();
}

void PluginTest::TearDown() {
  EXPECT_EQ(user_.Pending(), 0u) << "queued user actions were not used";
  user_.Clear();
  host::test::ResetHostState();
  platform::SetDateTimeSource(previousClock_);
  // The error_code overload keeps a failed removal from throwing out of TearDown.
  std::error_code ignored;
  std::filesystem::remove_all(basepath_, ignored);
}

std::string PluginTest::WriteFile(const std::string& relative, const std::string& bytes) {
  // For example, "plugins/export.cfg" becomes basepath_/plugins/export.cfg, and its plugins folder
  // is created first.
  const std::filesystem::path path = std::filesystem::path(basepath_) / relative;
  std::filesystem::create_directories(path.parent_path());
  platform::WriteFileBytes(path.string(), bytes);
  return path.string();
}

}  // namespace plugins::test
