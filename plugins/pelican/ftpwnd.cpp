#include "plugins/pelican/ftpwnd.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "platform/ini.h"
#include "plugins/common/pluginfunc.h"

namespace pelican {

Tform1* UploadForm = nullptr;
zor::dialog* UploadSnapshot = nullptr;
std::string InfoTemplate;
std::string UploadUrl;

namespace {

// A progress bar counts in int; a file too big for it shows as full.
int ProgressValue(int64_t value) {
  return static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The snapshot's texts, copied: its counted texts belong to the host.
struct SnapshotTexts {
  std::string FileName, NPCName, Location, Description;
  int32_t NodeCount = 0;
};

SnapshotTexts ReadSnapshot(const zor::dialog* dlg) {
  SnapshotTexts s;
  if (!dlg) return s;
  s.FileName = dlg->FileName.Str();
  s.NPCName = dlg->NPCName.Str();
  s.Location = dlg->Location.Str();
  s.Description = dlg->Description.Str();
  s.NodeCount = dlg->NodeCount;
  return s;
}

}  // namespace

Tform1::Tform1(PelicanSettings settings)
    : Form("form1", "Upload current dialogue"), uploader_(std::move(settings), *this) {
  using ui::ControlKind;
  ui::Control& info = Add(ControlKind::Label, "JvMarkupLabel1", kInfoTemplate);
  info.Markup = true;
  ui::Control& status = Add(ControlKind::Label, "Label1");
  status.Height = 26;  // two lines of text, whatever the client says
  status.WordWrap = true;
  Add(ControlKind::ProgressBar, "ProgressBar1");
  Add(ControlKind::Label, "Label2", "Folder to upload the file to:").Bold = true;
  ui::Control& folders = Add(ControlKind::ComboBox, "ComboBox1");
  folders.Items = uploader_.Settings().UploadFolders;
  if (!folders.Items.empty()) {
    folders.ItemIndex = 0;
    folders.Text = folders.Items.front();
  }
  folders.OnClick = [this] { ComboBox1Click(); };
  Add(ControlKind::Label, "Label3", "URL:").Bold = true;
  ui::Control& url = Add(ControlKind::Memo, "Memo1");
  url.ReadOnly = true;  // shows the address to copy, nothing to edit
  url.Borderless = true;
  Add(ControlKind::Button, "Button2", "Upload").OnClick = [this] { Button2Click(); };
  Add(ControlKind::Button, "Button3", "Remove File").OnClick = [this] { Button3Click(); };
  Add(ControlKind::Button, "Button1", "Close").OnClick = [this] { Button1Click(); };
  OnDestroy = [] { FormDestroy(); };
  ClientWidth = 440;
  ClientHeight = 302;
  Border = ui::FormBorder::Single;
  Position = ui::FormPosition::ScreenCenter;
  // The dialogue's information, the client's status and progress, the folder and the address,
  // the buttons along the bottom.
  LayOut({
      {"JvMarkupLabel1", {8, 8, 424, 92}},
      {"Label1", {8, 106, 424, 26}},
      {"ProgressBar1", {8, 136, 424, 17}},
      {"Label2", {8, 163, 424, 13}},
      {"ComboBox1", {8, 180, 200, 21}},
      {"Label3", {8, 209, 424, 13}},
      {"Memo1", {8, 226, 424, 34}},
      {"Button2", {195, 269, 75, 25}},
      {"Button3", {276, 269, 75, 25}},
      {"Button1", {357, 269, 75, 25}},
  });
}

void Tform1::ShowDialogueInfo() {
  UploadSnapshot = pluginfunc::GetDLGNew();
  InfoTemplate = (*this)["JvMarkupLabel1"].Caption;
  uploader_.OpenDialogue(ReadSnapshot(UploadSnapshot).FileName, (*this)["ComboBox1"].Text);
  ShowFolderAndInfo();
}

void Tform1::ComboBox1Click() {
  uploader_.PickFolder((*this)["ComboBox1"].Text);
  ShowFolderAndInfo();
}

void Tform1::ShowFolderAndInfo() {
  const SnapshotTexts s = ReadSnapshot(UploadSnapshot);
  UploadUrl = uploader_.UploadUrl();
  (*this)["JvMarkupLabel1"].Caption =
      DialogueInfoText(InfoTemplate, s.FileName, s.NPCName, s.Location, s.Description, s.NodeCount);
  (*this)["Memo1"].Text = UploadUrl;
}

void Tform1::Button2Click() { uploader_.Upload(); }
void Tform1::Button3Click() { uploader_.Remove(); }
void Tform1::Button1Click() { Close(); }

void Tform1::FormDestroy() { pluginfunc::SendDebugMSG("Form destroys!"); }

// The window shows each step of a transfer while it runs.
void Tform1::ShowStatus(const std::string& text) {
  (*this)["Label1"].Caption = text;
  Repaint();
}

void Tform1::SetProgressMax(int64_t max) { (*this)["ProgressBar1"].Max = ProgressValue(max); }

void Tform1::SetProgressPosition(int64_t position) {
  (*this)["ProgressBar1"].Position = ProgressValue(position);
  Repaint();
}

void Tform1::SendDebug(const std::string& msg) { pluginfunc::SendDebugMSG(msg.c_str()); }

// While the client waits the editor's and this window's messages flow: the window repaints and
// takes clicks, and a click on Upload or Remove File is refused while a transfer runs.
void Tform1::Idle() { ui::App().DispatchPending(); }

void RunUploadWindow(const std::string& basepath) {
  auto window = std::make_unique<Tform1>(ReadPelicanSettings(platform::IniFile(PelicanSettingsPath(basepath))));
  UploadForm = window.get();
  struct Forget {
    ~Forget() { UploadForm = nullptr; }
  } forget;
  window->ShowDialogueInfo();
  window->Show();
  while (window->Visible()) ui::App().ProcessMessages();
}

}  // namespace pelican
