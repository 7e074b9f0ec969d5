// Export_Osprey: exports the editor's dialogue as DDF text and compiles it into the game's
// message file and script source. It carries the older plug-in unit: no SetApplicationHandle.
#include "plugins/common/pluginfunc.h"
#include "plugins/export/ddfexport.h"

ZOR_EXPORT void ZOR_STDCALL GetPluginName(uint8_t* Result) { pluginfunc::StoreShortString(Result, "Dialogue -> SSL + MSG"); }

ZOR_EXPORT void ZOR_STDCALL GetPluginDescription(uint8_t* Result) {
  pluginfunc::StoreShortString(Result, "This plugin exports the final dialogue.");
}

ZOR_EXPORT bool ZOR_STDCALL CanAddToMenu() { return true; }

ZOR_EXPORT void ZOR_STDCALL RunPlugin(const uint8_t* basepath) {
  pluginfunc::EntryPoint("Export_Osprey", {"GetDLG", "GetSSLPath", "GetMSGPath"},
                         [&] { osprey::RunExport(pluginfunc::ShortStringText(basepath)); });
}
