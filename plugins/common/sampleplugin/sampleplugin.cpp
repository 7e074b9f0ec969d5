// A plug-in built for the tests only, the way every plug-in is built: the base unit, a window on
// ui/, and host functions bound by name. RunPlugin keeps a modeless window open in its own message
// loop until it is hidden; "Hello" shows what it reads from the host in a message box; "Dialog"
// opens a modal dialog from the window.
#include <memory>
#include <string>

#include "plugins/common/pluginfunc.h"

namespace {

class TSampleWindow : public ui::Form {
 public:
  TSampleWindow() : Form("SampleWindow", "Sample window") {
    Position = ui::FormPosition::ScreenCenter;
    Add(ui::ControlKind::Label, "Label1");
    Add(ui::ControlKind::Edit, "Edit1").Label = "Message:";
    Add(ui::ControlKind::Button, "Button1", "Hello").OnClick = [this] { Button1Click(); };
    Add(ui::ControlKind::Button, "Button2", "Dialog").OnClick = [this] { Button2Click(); };
    Add(ui::ControlKind::Button, "Button3", "Close").OnClick = [this] { Hide(); };
    OnDestroy = [] { pluginfunc::SendDebugMSG("sample window destroyed"); };
  }
  void ShowSnapshot() { (*this)["Label1"].Caption = pluginfunc::GetDLGNew()->NPCName.Str(); }
  void Button1Click() {
    pluginfunc::SendDebugMSG((*this)["Edit1"].Text.c_str());
    const auto answer = platform::ShowMessageBox("NPC " + (*this)["Label1"].Caption + " in " + basepath, "Sample",
                                                 platform::MsgIcon::Question, platform::MsgButtons::YesNo);
    (*this)["Edit1"].Text = answer == platform::MsgResult::Yes ? "yes" : "no";
  }
  void Button2Click() {
    ui::Form dialog("SampleDialog", "Sample dialog");
    dialog.Add(ui::ControlKind::Button, "Button1", "OK").ModalResult = ui::Result::Ok;
    (*this)["Label1"].Caption = dialog.ShowModal() == ui::Result::Ok ? "dialog OK" : "dialog cancelled";
  }
  std::string basepath;
};

TSampleWindow* Window = nullptr;

}  // namespace

ZOR_EXPORT void ZOR_STDCALL GetPluginName(uint8_t* Result) { pluginfunc::StoreShortString(Result, "Sample"); }
ZOR_EXPORT void ZOR_STDCALL GetPluginDescription(uint8_t* Result) {
  pluginfunc::StoreShortString(Result, std::string(300, 'd'));  // longer than a result can hold
}
ZOR_EXPORT bool ZOR_STDCALL CanAddToMenu() { return true; }
ZOR_EXPORT void ZOR_STDCALL GetInterfaceVersion(uint8_t* Result) { pluginfunc::StoreShortString(Result, "0.25"); }
ZOR_EXPORT void ZOR_STDCALL GetKeyShortCut(uint8_t* Result) { pluginfunc::StoreShortString(Result, ""); }

ZOR_EXPORT void ZOR_STDCALL SetApplicationHandle(ui::WindowHandle AppHandle, void* HostSkinManager) {
  pluginfunc::SetApplicationHandle(AppHandle, HostSkinManager);
}

ZOR_EXPORT void ZOR_STDCALL RunPlugin(const uint8_t* basepath) {
  auto& window = static_cast<TSampleWindow&>(ui::App().Own(std::make_unique<TSampleWindow>()));
  Window = &window;
  window.basepath = pluginfunc::ShortStringText(basepath);
  window.Show();
  window.ShowSnapshot();
  while (window.Visible()) ui::App().ProcessMessages();
  pluginfunc::SendDebugMSG("FormAfterClose");
}

ZOR_EXPORT void ZOR_STDCALL PluginUpdate() {
  if (Window) Window->ShowSnapshot();
}

ZOR_EXPORT void ZOR_STDCALL PluginClose() {
  if (Window) Window->Close();
}

// Frees the windows, as unloading the library would.
ZOR_EXPORT void SampleFreeWindows() {
  Window = nullptr;
  ui::App().FreeOwnedForms();
}
