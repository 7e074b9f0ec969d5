// Utility_Marlin: finds player options whose notes announce a skill check that was never built
// and turns them into skill checks through the editor's script engine. It imports GetDLGNew,
// ExecuteScriptLines and SendDebugMSG from the editor.
#include "plugins/common/pluginfunc.h"
#include "plugins/marlin/Utility_Marlin.h"

ZOR_EXPORT void ZOR_STDCALL GetPluginName(uint8_t* Result) { pluginfunc::StoreShortString(Result, "Marlin"); }

ZOR_EXPORT void ZOR_STDCALL GetPluginDescription(uint8_t* Result) {
  pluginfunc::StoreShortString(Result, "A quicker way to add skill checks to existing player options");
}

ZOR_EXPORT bool ZOR_STDCALL CanAddToMenu() { return true; }

ZOR_EXPORT void ZOR_STDCALL GetInterfaceVersion(uint8_t* Result) { pluginfunc::StoreShortString(Result, "0.25"); }

ZOR_EXPORT void ZOR_STDCALL GetKeyShortCut(uint8_t* Result) { pluginfunc::StoreShortString(Result, "Alt+W"); }

ZOR_EXPORT void ZOR_STDCALL SetApplicationHandle(ui::WindowHandle AppHandle, void* HostSkinManager) {
  pluginfunc::SetApplicationHandle(AppHandle, HostSkinManager);
}

// The base folder is taken as the contract hands it and not needed.
namespace {

const char* const kCaption = "Utility_Marlin";
constexpr std::initializer_list<const char*> kImports = {"GetDLGNew", "ExecuteScriptLines", "SendDebugMSG"};

}  // namespace

ZOR_EXPORT void ZOR_STDCALL RunPlugin(const uint8_t* basepath) {
  const std::string unused = pluginfunc::ShortStringText(basepath);
  pluginfunc::EntryPoint(kCaption, kImports, [] { marlin::RunScanner(); });
}

ZOR_EXPORT void ZOR_STDCALL PluginUpdate() {
  pluginfunc::EntryPoint(kCaption, kImports, [] { marlin::UpdateScanner(); });
}

ZOR_EXPORT void ZOR_STDCALL PluginClose() { ui::AtBoundary(kCaption, [] { marlin::CloseScanner(); }); }
