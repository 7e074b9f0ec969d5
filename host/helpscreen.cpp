/*
 * Shows help pages: a fixed-layout window whose read-only rich-text control shows a page read from
 * the help folder, a lookup that maps a help button to a page through an ini file, and a list that
 * owns the windows made on request. HelpFolder resolves the folder from HelpFolderName or the
 * executable's folder, and every page path is built on it. HelpButtonClick reads the owner's
 * section from the main section, takes either the section's own HelpFile and Caption or the
 * Button<i> keys of the entry FindHelpButtonIndex picks, and shows the page in Form28 only when
 * Form28 is set. CreateHelpWindow and FreeHelpWindows share one function-local vector that owns
 * every window they make.
 */
#include "host/helpscreen.h"

#include <vector>

#include "host/debuglog.h"
#include "platform/convert.h"
#include "platform/exepath.h"
#include "platform/files.h"
#include "platform/opener.h"

namespace host {

std::string HelpFolderName;
TForm28* Form28 = nullptr;

namespace {

// A function-local static, built on first use; FreeHelpWindows empties it but it is never
// destroyed early.
std::vector<std::unique_ptr<TForm28>>& HelpWindows() {
  static std::vector<std::unique_ptr<TForm28>> windows;
  return windows;
}

// An integer key; a missing or malformed value reads as fallback, as the ini routines do.
int32_t ReadInteger(const platform::IniFile& ini, const std::string& section, const std::string& key,
                    int32_t fallback) {
  int32_t value = fallback;
  // Whatever TryStrToInt leaves in value on failure is dropped, and fallback is returned instead.
  return platform::TryStrToInt(ini.ReadString(section, key, ""), value) ? value : fallback;
}

// For example, ButtonKey(3, "Parent") gives "Button3Parent" and ButtonKey(-1, "HelpFile") gives
// "Button-1HelpFile".
std::string ButtonKey(int index, const char* what) { return "Button" + std::to_string(index) + what; }

}  // namespace

// Only the last character is checked, so "/x/help" becomes "/x/help/", while "/x/help/" and a name
// ending in '\\' come back unchanged.
std::string HelpFolder() {
  if (!HelpFolderName.empty()) {
    const char last = HelpFolderName.back();
    return last == '/' || last == '\\' ? HelpFolderName : HelpFolderName + "/";
  }
  return platform::ExecutableFolder() + "helpdata/";
}

// Sizes, border, colour and controls are all fixed here, and FormCreate runs last, once every
// control exists.
TForm28::TForm28(void* owner) : Form("Form28", "Help window"), Owner(owner) {
  ClientWidth = 520;
  ClientHeight = 344;
  Position = ui::FormPosition::OwnerCenter;
  Border = ui::FormBorder::Single;
  BorderIcons = false;  // "Close" is the only way out
  Color = 0xF0FBFF;     // cream
  ui::Control& title = Add(ui::ControlKind::Label, "Label1", "ZOR Dialogue Tool Online Help System v1.0");
  title.Bold = true;
  title.Alignment = ui::Align::Center;
  ui::Control& page = Add(ui::ControlKind::RichEdit, "Memo1");
  page.ReadOnly = true;
  // The handlers capture this and forward to the member handlers, so a link or "Close" acts on
  // this window only.
  page.OnURLClick = [this](const std::string& link) { Memo1URLClick(link); };
  Add(ui::ControlKind::Button, "Button1", "Close").OnClick = [this] { Button1Click(); };
  // The title centred along the top, the page below it, "Close" centred below the page.
  LayOut({
      {"Label1", {19, 8, 481, 16}},
      {"Memo1", {7, 30, 505, 265}},
      {"Button1", {222, 308, 75, 25}},
  });
  FormCreate();
}

void TForm28::DisplayHelp(const std::string& Caption, const std::string& HelpFile) {
  // The caption and the log line come before the read, so a page that fails still leaves the new
  // caption and its log line.
  this->Caption = Caption;
  const std::string path = HelpFolder() + HelpFile;
  DebugLog("Loading help: " + path, kMainAppSender);
  // Read first, so that a page that fails leaves the old one shown.
  std::string page = platform::ReadFileBytes(platform::NativePath(path));
  (*this)["Memo1"].Text = std::move(page);
}

// The link text goes to the platform opener unchanged, with the verb "open".
void TForm28::Memo1URLClick(const std::string& URLText) { platform::OpenDocument("open", URLText); }

// "Close" only hides the window; its owner destroys it.
void TForm28::Button1Click() { Hide(); }

void TForm28::FormCreate() {}

// Scans entries 1..Count without stopping, so a later match overwrites an earlier one, and the
// comparison is exact, so case counts. With Button1Parent=Panel1 and Button3Parent=Panel1, parent
// "Panel1" gives 3. A Count that is 0, missing or malformed runs no round and gives -1.
int FindHelpButtonIndex(const platform::IniFile& HelpDataIni, const std::string& section,
                        const std::string& parent) {
  const int32_t count = ReadInteger(HelpDataIni, section, "Count", 0);
  int result = -1;
  for (int32_t i = 1; i <= count; ++i)
    if (HelpDataIni.ReadString(section, ButtonKey(i, "Parent"), "") == parent) result = i;
  return result;
}

void HelpButtonClick(const HelpButtonSender& Sender) {
  // The ini file is opened on each click, so changes to it show from the next click.
  const platform::IniFile HelpDataIni(platform::NativePath(HelpFolder() + kHelpDataIniName));
  const std::string section = HelpDataIni.ReadString(kHelpMainSection, Sender.OwnerName, "");
  // An owner without an entry in the main section returns here, before anything is logged.
  if (section.empty()) return;
  const bool multiple = ReadInteger(HelpDataIni, section, "MultipleButtons", 0) != 0;
  DebugLog("Finding help in section: " + section, kMainAppSender);
  std::string file, caption;
  if (multiple) {
    // When no entry matches, i is -1 and the keys "Button-1HelpFile" and "Button-1Caption" are
    // read.
    const int i = FindHelpButtonIndex(HelpDataIni, section, Sender.ParentName);
    file = HelpDataIni.ReadString(section, ButtonKey(i, "HelpFile"), "");
    caption = HelpDataIni.ReadString(section, ButtonKey(i, "Caption"), "");
  } else {
    file = HelpDataIni.ReadString(section, "HelpFile", "");
    caption = HelpDataIni.ReadString(section, "Caption", "");
  }
  if (!Form28) return;
  // Shown before the page is loaded, so a page that cannot be read leaves the window shown.
  Form28->Show();
  Form28->DisplayHelp(caption, file);
}

// emplace_back returns the new unique_ptr, and the form it points at keeps its address when the
// vector grows.
TForm28& CreateHelpWindow(void* owner) { return *HelpWindows().emplace_back(std::make_unique<TForm28>(owner)); }

void FreeHelpWindows() {
  // Last made first, as an owner frees its components.
  while (!HelpWindows().empty()) HelpWindows().pop_back();
}

size_t HelpWindowCount() { return HelpWindows().size(); }

}  // namespace host
