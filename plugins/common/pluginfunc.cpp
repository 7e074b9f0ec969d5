#include "plugins/common/pluginfunc.h"

namespace pluginfunc {

void SetApplicationHandle(ui::WindowHandle AppHandle, void* HostSkinManager) {
  ui::App().OwnerHandle = AppHandle;
  ui::App().HostSkinManager = HostSkinManager;
}

std::string PluginFile(const std::string& basepath, const std::string& fileName) {
  return basepath + "\\plugins\\" + fileName;
}

std::string HostText(void(ZOR_STDCALL* get)(uint8_t* Result)) {
  uint8_t buffer[platform::kShortStringSize] = {};
  get(buffer);
  return ShortStringText(buffer);
}

}  // namespace pluginfunc
