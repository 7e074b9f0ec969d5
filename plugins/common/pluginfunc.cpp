/*
 * Holds the plug-in side's shared helpers. They keep the editor's window and skin in ui::App,
 * build the paths of files under the editor's plugins folder, check that the loading program
 * exports the host functions, and read length-prefixed host results as text.
 */
#include "plugins/common/pluginfunc.h"

#include "platform/library.h"

namespace pluginfunc {

void SetApplicationHandle(ui::WindowHandle AppHandle, void* HostSkinManager) {
  ui::App().OwnerHandle = AppHandle;
  ui::App().HostSkinManager = HostSkinManager;
}

std::string PluginFile(const std::string& basepath, const std::string& fileName) {
  return basepath + "\\plugins\\" + fileName;
}

// Every missing name is gathered into one message, for example "GetDLGNew, SendDebugMSG".
bool HostOffers(const std::string& caption, std::initializer_list<const char*> imports) {
  std::string missing;
  for (const char* name : imports) {
    if (platform::FindProgramExport(name)) continue;
    missing += (missing.empty() ? "" : ", ") + std::string(name);
  }
  if (missing.empty()) return true;
  ui::ReportFailure(caption, "The host program offers no function " + missing + ".");
  return false;
}

std::string HostText(void(ZOR_STDCALL* get)(uint8_t* Result)) {
  // The buffer is zero-filled, so its length byte reads 0 and the text is empty when get writes
  // nothing.
  uint8_t buffer[platform::kShortStringSize] = {};
  get(buffer);
  return ShortStringText(buffer);
}

}  // namespace pluginfunc
