// Net_Pelican: uploads the dialogue file open in the editor to the team's FTP server, or removes
// it there. It imports GetDLGNew and SendDebugMSG from the host.
#include "plugins/common/pluginfunc.h"
#include "plugins/pelican/ftpwnd.h"

ZOR_EXPORT void ZOR_STDCALL GetPluginName(uint8_t* Result) {
  pluginfunc::StoreShortString(Result, "Upload dialogue to ZOR server...");
}

ZOR_EXPORT void ZOR_STDCALL GetPluginDescription(uint8_t* Result) {
  pluginfunc::StoreShortString(Result,
                               "This plugin is exclusively made for the ZOR team for uploading their dialogue files "
                               "to the ftp server. It should make things less painful for those without knowledge "
                               "on how to operate FTP clients.");
}

ZOR_EXPORT bool ZOR_STDCALL CanAddToMenu() { return true; }

ZOR_EXPORT void ZOR_STDCALL GetInterfaceVersion(uint8_t* Result) { pluginfunc::StoreShortString(Result, "0.25"); }

ZOR_EXPORT void ZOR_STDCALL GetKeyShortCut(uint8_t* Result) { pluginfunc::StoreShortString(Result, ""); }

ZOR_EXPORT void ZOR_STDCALL SetApplicationHandle(ui::WindowHandle AppHandle, void* HostSkinManager) {
  pluginfunc::SetApplicationHandle(AppHandle, HostSkinManager);
}

ZOR_EXPORT void ZOR_STDCALL RunPlugin(const uint8_t* basepath) {
  pluginfunc::EntryPoint("Net_Pelican", {"GetDLGNew", "SendDebugMSG"},
                         [&] { pelican::RunUploadWindow(pluginfunc::ShortStringText(basepath)); });
}

// The editor is closing; the upload window stays until its user closes it.
ZOR_EXPORT void ZOR_STDCALL PluginClose() {}
