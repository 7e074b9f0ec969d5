/*
 * Keeps the fixed table of registered plug-ins and hands the host's debug lines to them.
 * RegisterExternalPlugin fills the next free slot and raises RegisteredPluginCount only after its
 * own log lines and confirmation box have gone out. SendToDebugIntercepts walks the counted slots
 * and calls the DebugIntercept export of each plug-in whose module is loaded under its file name.
 * DateTimeFromUnixTime turns the module file's times into day-count date-times for the record.
 */
#include "host/pluginreg.h"

#include <optional>

#include "host/debuglog.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/library.h"
#include "platform/msgbox.h"

namespace host {

std::array<std::unique_ptr<TPluginRec>, MaxRegisteredPlugins> RegisteredPlugins;
int32_t RegisteredPluginCount = 0;

namespace {

// The entry point found by the last lookup; used only right after it.
DebugInterceptProc lastIntercept = nullptr;

const char* kCaption = "zormake";

}  // namespace

// For example, 0 seconds in UTC gives 25569.0, and 129600 seconds gives 25570.5. Under EST5 the
// offset of -18000 seconds gives 25569 - 5/24. When the offset cannot be found the result is 0,
// the same as for a missing file.
TDateTime DateTimeFromUnixTime(int64_t seconds) {
  const std::optional<int64_t> offset = platform::LocalTimeOffset(seconds);
  if (!offset) return 0;
  // 25569 days lie between 30 December 1899 and 1 January 1970.
  return 25569.0 + static_cast<double>(seconds + *offset) / 86400.0;
}

void SendToDebugIntercepts(const std::string& msg) {
  // The count is read on every round: a plug-in may register another one from inside its intercept.
  for (int32_t i = 0; i < RegisteredPluginCount && i < MaxRegisteredPlugins; ++i) {
    const TPluginRec* plugin = RegisteredPlugins[i].get();
    if (!plugin) continue;
    // Only the file name is looked up, so a module registered with a full path is found by its
    // base name; a module that is not loaded is skipped.
    platform::LibraryHandle module = platform::FindLoadedLibrary(platform::ExtractFileName(plugin->ModuleName));
    if (!module) continue;
    lastIntercept = platform::FindLibraryFunction<DebugInterceptProc>(module, "DebugIntercept");
    if (lastIntercept) lastIntercept(msg.c_str());
  }
}

bool RegisterExternalPlugin(const std::string& ModuleName, const std::string& Description,
                            const std::string& ExtraInfo, const std::string& PluginName) {
  DebugLog("Starting external register process received from " + ModuleName, kMainAppSender);
  // A negative count is refused too, so the write to RegisteredPlugins below always stays inside
  // the table.
  if (RegisteredPluginCount < 0 || RegisteredPluginCount >= MaxRegisteredPlugins) {
    // The table is fixed; a further plug-in is turned away rather than written past its end.
    DebugLog("Refused to register " + ModuleName + ": the plugin table is full.", kMainAppSender);
    platform::ShowMessageBox(
        platform::Format("Plugin \"%s\" (%s) was not registered: at most %d plugins can be registered.",
                         {ModuleName, Description, MaxRegisteredPlugins}),
        kCaption, platform::MsgIcon::Warning, platform::MsgButtons::Ok);
    return false;
  }
  auto record = std::make_unique<TPluginRec>();
  record->ModuleName = ModuleName;
  // Keeps the first 255 characters; a shorter name stays unchanged.
  record->PluginName = PluginName.substr(0, 255);
  record->Description = Description;
  record->ExtraInfo = ExtraInfo;
  platform::FileInfo info = platform::GetFileInfo(ModuleName);
  // When the file is missing, both times stay 0.
  if (info.exists) {
    record->LastWriteTime = DateTimeFromUnixTime(info.modified);
    record->CreationTime = DateTimeFromUnixTime(info.changed);
  }
  // The slot is filled before the count rises, so the line below and the box go out while the new
  // plug-in is not yet counted.
  RegisteredPlugins[RegisteredPluginCount] = std::move(record);
  DebugLog("Registered " + ModuleName + " as a non-visible plugin.", kMainAppSender);
  platform::ShowMessageBox("Plugin \"" + ModuleName + "\" (" + Description + ") registered.", kCaption,
                           platform::MsgIcon::None, platform::MsgButtons::Ok);
  ++RegisteredPluginCount;
  return true;
}

// Also clears lastIntercept, so no entry point found earlier remains after the table is emptied.
void ClearRegisteredPlugins() {
  for (auto& entry : RegisteredPlugins) entry.reset();
  RegisteredPluginCount = 0;
  lastIntercept = nullptr;
}

}  // namespace host
