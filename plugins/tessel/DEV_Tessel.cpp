// DEV_Tessel: writes the project source of a new plug-in from the project template. It imports
// nothing from the host.
#include "plugins/common/pluginfunc.h"
#include "plugins/tessel/plgwind.h"

ZOR_EXPORT void ZOR_STDCALL GetPluginName(uint8_t* Result) { pluginfunc::StoreShortString(Result, "ZOR Tessel"); }

ZOR_EXPORT void ZOR_STDCALL GetPluginDescription(uint8_t* Result) {
  pluginfunc::StoreShortString(Result, "Plugin to generate a dpr file for a new plugin.");
}

ZOR_EXPORT bool ZOR_STDCALL CanAddToMenu() { return true; }

ZOR_EXPORT void ZOR_STDCALL GetInterfaceVersion(uint8_t* Result) { pluginfunc::StoreShortString(Result, "0.25"); }

ZOR_EXPORT void ZOR_STDCALL SetApplicationHandle(ui::WindowHandle AppHandle, void* HostSkinManager) {
  pluginfunc::SetApplicationHandle(AppHandle, HostSkinManager);
}

ZOR_EXPORT void ZOR_STDCALL RunPlugin(const uint8_t* basepath) {
  pluginfunc::EntryPoint("DEV_Tessel", {}, [&] { tessel::RunPluginWindow(pluginfunc::ShortStringText(basepath)); });
}

// The dialog is modal and gone when RunPlugin returns: nothing to close.
ZOR_EXPORT void ZOR_STDCALL PluginClose() {}
