// The real windows that the Windows backend makes from a form's data.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/testsupport.h"
#include "ui/forms.h"

namespace ui {
namespace {

// The form's window among this thread's own: other test programs on the same desktop show
// windows of the same class and caption.
struct FormSearch {
  const std::string* caption;
  HWND found;
};

BOOL CALLBACK MatchForm(HWND hwnd, LPARAM lparam) {
  auto& search = *reinterpret_cast<FormSearch*>(lparam);
  char cls[32] = {}, caption[256] = {};
  GetClassNameA(hwnd, cls, sizeof cls);
  GetWindowTextA(hwnd, caption, sizeof caption);
  if (std::string(cls) != "ZorUiForm" || *search.caption != caption) return TRUE;
  search.found = hwnd;
  return FALSE;
}

HWND WindowOf(const Form& form) {
  FormSearch search{&form.Caption, nullptr};
  EnumThreadWindows(GetCurrentThreadId(), MatchForm, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::string ClassOf(HWND hwnd) {
  char name[64] = {};
  GetClassNameA(hwnd, name, sizeof name);
  return name;
}

// The child window of the form that shows text, or the one of that class when text is empty.
HWND ChildShowing(HWND form, const std::string& cls, const std::string& text) {
  for (HWND child = GetWindow(form, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char shown[256] = {};
    GetWindowTextA(child, shown, sizeof shown);
    if (_stricmp(ClassOf(child).c_str(), cls.c_str()) == 0 && (text.empty() || text == shown)) return child;
  }
  return nullptr;
}

RECT PlaceIn(HWND form, HWND child) {
  RECT r;
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Sees each message box of this thread as it comes up, before a queued answer presses its button.
class WatchBoxes {
 public:
  WatchBoxes() {
    current_ = this;
    hook_ = SetWindowsHookExA(WH_CBT, Seen, nullptr, GetCurrentThreadId());
  }
  ~WatchBoxes() {
    UnhookWindowsHookEx(hook_);
    current_ = nullptr;
  }
  int Count = 0;          // boxes seen, each once however often it is activated
  HWND Owner = nullptr;  // of the last box, when it first came up

 private:
  // A box is activated again when a window of another program on the shared desktop took the
  // focus meanwhile, by then perhaps already without its owner: only its first activation counts.
  static LRESULT CALLBACK Seen(int code, WPARAM wparam, LPARAM lparam) {
    const HWND window = reinterpret_cast<HWND>(wparam);
    if (code == HCBT_ACTIVATE && current_ && ClassOf(window) == "#32770" &&
        std::find(current_->seen_.begin(), current_->seen_.end(), window) == current_->seen_.end()) {
      current_->seen_.push_back(window);
      ++current_->Count;
      current_->Owner = GetWindow(window, GW_OWNER);
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
  }
  static inline WatchBoxes* current_ = nullptr;
  HHOOK hook_ = nullptr;
  std::vector<HWND> seen_;
};

class WinFormsTest : public ::testing::Test {
 protected:
  void SetUp() override { user.Clear(); }
  void TearDown() override { user.Clear(); }
  User& user = TheUser();
};

// A fixed dialog with a labelled edit, a list, a shortcut and OK.
class TFixed : public Form {
 public:
  TFixed() : Form("Fixed", "Fixed dialog") {
    ClientWidth = 300;
    ClientHeight = 200;
    Border = FormBorder::Single;
    BorderIcons = false;
    Position = FormPosition::ScreenCenter;
    Add(ControlKind::Edit, "Edit1").Label = "Name:";
    Add(ControlKind::ListView, "List").Columns = {{"Node", 100}};
    Add(ControlKind::HotKey, "Keys");
    Add(ControlKind::Button, "OK", "OK").ModalResult = Result::Ok;
    LayOut({{"Edit1", {80, 8, 200, 21}, {8, 12, 60, 13}},
            {"List", {8, 37, 284, 100}},
            {"Keys", {8, 145, 120, 21}},
            {"OK", {217, 167, 75, 25}}});
  }
};

TEST_F(WinFormsTest, WindowHasTheFormsFrameClientAreaPlaceAndFont) {
  TFixed form;
  user.Inspect([](Form& f) {
        HWND hwnd = WindowOf(f);
        ASSERT_NE(hwnd, nullptr);
        RECT client;
        GetClientRect(hwnd, &client);
        EXPECT_EQ(client.right, 300);
        EXPECT_EQ(client.bottom, 200);
        const LONG style = GetWindowLongA(hwnd, GWL_STYLE);
        EXPECT_FALSE(style & WS_SYSMENU);  // no border icons: no close box
        EXPECT_FALSE(style & WS_THICKFRAME);
        RECT window, area;
        GetWindowRect(hwnd, &window);
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
        EXPECT_NEAR((window.left + window.right) / 2, (area.left + area.right) / 2, 1);
        EXPECT_NEAR((window.top + window.bottom) / 2, (area.top + area.bottom) / 2, 1);

        HWND ok = ChildShowing(hwnd, "Button", "OK");
        ASSERT_NE(ok, nullptr);
        const RECT place = PlaceIn(hwnd, ok);
        EXPECT_EQ(place.left, 217);
        EXPECT_EQ(place.top, 167);
        EXPECT_EQ(place.right - place.left, 75);
        LOGFONTA font{};
        GetObjectA(reinterpret_cast<HFONT>(SendMessageA(ok, WM_GETFONT, 0, 0)), sizeof font, &font);
        EXPECT_STREQ(font.lfFaceName, "Tahoma");
        EXPECT_EQ(font.lfHeight, -11);

        HWND label = ChildShowing(hwnd, "Static", "Name:");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(PlaceIn(hwnd, label).left, 8);
        EXPECT_NE(ChildShowing(hwnd, "Edit", ""), nullptr);
        EXPECT_NE(ChildShowing(hwnd, "SysListView32", ""), nullptr);
        EXPECT_NE(ChildShowing(hwnd, "msctls_hotkey32", ""), nullptr);
      })
      .Click("OK");
  EXPECT_EQ(form.ShowModal(), Result::Ok);
  EXPECT_FALSE(IsWindowVisible(WindowOf(form)));
}

TEST_F(WinFormsTest, ShortcutTypedIntoTheHotKeyControlReadsBackInItsTextForm) {
  TFixed form;
  user.Type("Keys", "Ctrl+Alt+F5")
      .Inspect([](Form& f) { EXPECT_EQ(ShownText(f, "Keys"), "Ctrl+Alt+F5"); })
      .Type("Keys", "Alt+W")
      .Click("OK");
  EXPECT_EQ(form.ShowModal(), Result::Ok);
  EXPECT_EQ(form["Keys"].Text, "Alt+W");

  TFixed again;
  user.Clear();
  user.Type("Keys", "Hyper+Q");
  try {
    again.ShowModal();
    FAIL() << "no failure";
  } catch (const UserError& e) {
    EXPECT_STREQ(e.what(), "cannot type \"Hyper+Q\" into Keys: it is no shortcut");
  }
}

TEST_F(WinFormsTest, ModalDialogDisablesTheWindowBeneathItUntilItCloses) {
  TFixed window;
  window.Caption = "Beneath";
  Form dialog("Dialog", "On top");
  dialog.Add(ControlKind::Button, "Close", "Close").ModalResult = Result::Ok;
  window["OK"].ModalResult = Result::None;
  window["OK"].OnClick = [&] { dialog.ShowModal(); };
  bool enabledDuring = true;
  user.Click("OK").Inspect([&](Form&) { enabledDuring = IsWindowEnabled(WindowOf(window)); }).Click("Close");
  window.Show();
  App().ProcessMessages();
  EXPECT_FALSE(enabledDuring);
  EXPECT_TRUE(IsWindowEnabled(WindowOf(window)));
  window.Hide();
}

TEST_F(WinFormsTest, QueuedAnswerPressesTheButtonOfARealMessageBoxOwnedByTheForm) {
  TFixed form;
  WatchBoxes watch;
  platform::MsgResult answer = platform::MsgResult::Ok;
  form["OK"].OnClick = [&] {
    answer = platform::ShowMessageBox("Sure?", "Fixed", platform::MsgIcon::Question, platform::MsgButtons::YesNo);
  };
  user.Click("OK").Answer(platform::MsgResult::No);
  EXPECT_EQ(form.ShowModal(), Result::Ok);
  EXPECT_EQ(answer, platform::MsgResult::No);
  EXPECT_EQ(watch.Count, 1);
  EXPECT_EQ(watch.Owner, WindowOf(form));
}

TEST_F(WinFormsTest, ApplicationWindowOfTheHostOwnsTheFormsAndTheirMessageBoxes) {
  // The editor's application window, as SetApplicationHandle hands it to a plug-in.
  HWND host = CreateWindowExA(0, "STATIC", "Host application", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                              nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(host, nullptr);
  App().OwnerHandle = reinterpret_cast<WindowHandle>(host);
  TFixed form;
  App().OwnerHandle = 0;
  WatchBoxes watch;
  HWND formOwner = nullptr;
  form["OK"].OnClick = [&] {
    formOwner = GetWindow(WindowOf(form), GW_OWNER);
    App().OwnerHandle = reinterpret_cast<WindowHandle>(host);
    platform::ShowMessageBox("Done.", "Fixed");
    App().OwnerHandle = 0;
  };
  user.Click("OK").Answer(platform::MsgResult::Ok);
  EXPECT_EQ(form.ShowModal(), Result::Ok);
  EXPECT_EQ(formOwner, host);
  EXPECT_EQ(watch.Owner, host);
  EXPECT_TRUE(IsWindowEnabled(host));  // given back when the dialog closed
  DestroyWindow(host);
}

// A form with a file edit for templates and a popup menu, as the plug-ins' windows have them.
class TFileAndMenu : public Form {
 public:
  TFileAndMenu() : Form("FileAndMenu", "Templates") {
    ClientWidth = 320;
    ClientHeight = 80;
    Border = FormBorder::Dialog;
    Position = FormPosition::ScreenCenter;
    Control& file = Add(ControlKind::FileEdit, "Template");
    file.Filter = "Script templates (*.tpl)|*.tpl|All files (*.*)|*.*";
    file.DefaultExt = "tpl";
    file.QuoteBlanks = true;
    Add(ControlKind::MenuItem, "Menu").OnClick = [this] { ++MenuOpened; };
    Add(ControlKind::MenuItem, "Add", "Add node").OnClick = [this] { ++AddClicked; };
    Add(ControlKind::MenuItem, "Remove", "Remove node").Enabled = false;
    Add(ControlKind::Button, "OK", "OK").ModalResult = Result::Ok;
    LayOut({{"Template", {8, 8, 304, 21}}, {"OK", {237, 47, 75, 25}}});
  }
  int MenuOpened = 0, AddClicked = 0;
};

// What the file dialog showed, and the name the hook typed into it before pressing its button.
struct FileDialogSeen {
  int count = 0;
  HWND dialog = nullptr;
  std::string typeShown, nameShown;
  std::string typeIn;
};
FileDialogSeen* fileDialog = nullptr;

// Runs once the dialog's own loop is going, when the dialog has filled its controls.
void CALLBACK ActInFileDialog(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  FileDialogSeen& seen = *fileDialog;
  const HWND dialog = seen.dialog;
  char text[MAX_PATH] = {};
  const HWND types = GetDlgItem(dialog, 0x470);  // the file type list
  const LRESULT at = SendMessageA(types, CB_GETCURSEL, 0, 0);
  if (at >= 0 && SendMessageA(types, CB_GETLBTEXTLEN, at, 0) < MAX_PATH) {
    SendMessageA(types, CB_GETLBTEXT, at, reinterpret_cast<LPARAM>(text));
    seen.typeShown = text;
  }
  // The file name: the combo box holding it in the Explorer-style dialog, else an edit.
  HWND name = GetDlgItem(dialog, 0x47c);
  if (!name) name = GetDlgItem(dialog, 0x480);
  GetWindowTextA(name, text, sizeof text);
  seen.nameShown = text;
  SetWindowTextA(name, seen.typeIn.c_str());
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

LRESULT CALLBACK ChooseInFileDialog(int code, WPARAM wparam, LPARAM lparam) {
  const HWND dialog = reinterpret_cast<HWND>(wparam);
  if (code == HCBT_ACTIVATE && fileDialog && !fileDialog->dialog && ClassOf(dialog) == "#32770") {
    ++fileDialog->count;
    fileDialog->dialog = dialog;
    SetTimer(nullptr, 0, 100, ActInFileDialog);
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

// The browse button of a file edit opens the system's file dialog with the control's filter,
// starting at the edit's file; the name chosen there, with the default extension added and put
// in quotes when it holds a blank, becomes the edit's text and reaches the form's data.
TEST_F(WinFormsTest, BrowseButtonOpensTheFileDialogWithTheFilterAndTakesTheChosenName) {
  std::string pattern = (std::filesystem::temp_directory_path() / "zor browse XXXXXX").string();
  ASSERT_NE(platform::testing::MakeTempFolder(pattern.data()), nullptr);
  const std::string folder = pattern;  // a blank in it: the chosen name comes back quoted
  std::FILE* chosen = std::fopen((folder + "\\chosen.tpl").c_str(), "w");
  ASSERT_NE(chosen, nullptr);
  std::fclose(chosen);
  TFileAndMenu form;
  form["Template"].Text = folder + "\\old.tpl";
  FileDialogSeen seen;
  seen.typeIn = folder + "\\chosen";
  fileDialog = &seen;
  HHOOK hook = SetWindowsHookExA(WH_CBT, ChooseInFileDialog, nullptr, GetCurrentThreadId());
  user.Inspect([](Form& f) { SendMessageA(ChildShowing(WindowOf(f), "Button", "..."), BM_CLICK, 0, 0); })
      .Click("OK");
  EXPECT_EQ(form.ShowModal(), Result::Ok);
  UnhookWindowsHookEx(hook);
  fileDialog = nullptr;
  std::filesystem::remove_all(folder);
  EXPECT_EQ(seen.count, 1);
  EXPECT_EQ(seen.typeShown, "Script templates (*.tpl)");
  EXPECT_NE(seen.nameShown.find("old.tpl"), std::string::npos) << seen.nameShown;
  EXPECT_EQ(form["Template"].Text, "\"" + folder + "\\chosen.tpl\"");
}

// What the popup menu showed; the hook picks its first entry with the keyboard.
struct MenuSeen {
  HWND popup = nullptr;
  std::vector<std::string> entries;
  std::vector<bool> enabled;
};
MenuSeen* menuSeen = nullptr;

// Runs in the menu's own loop once the menu is up.
void CALLBACK PickInMenu(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  MenuSeen& seen = *menuSeen;
  const HMENU menu = reinterpret_cast<HMENU>(SendMessageA(seen.popup, MN_GETHMENU, 0, 0));
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    char text[64] = {};
    GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
    seen.entries.push_back(text);
    seen.enabled.push_back(!(GetMenuState(menu, i, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED)));
  }
  PostMessageA(seen.popup, WM_KEYDOWN, VK_DOWN, 0);
  PostMessageA(seen.popup, WM_KEYDOWN, VK_RETURN, 0);
}

LRESULT CALLBACK SeeMenuWindow(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HCBT_CREATEWND && menuSeen && !menuSeen->popup &&
      ClassOf(reinterpret_cast<HWND>(wparam)) == "#32768") {
    menuSeen->popup = reinterpret_cast<HWND>(wparam);
    SetTimer(nullptr, 0, 100, PickInMenu);
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

// A right click on the form opens the real popup menu with the entries that have a caption (a
// disabled one greyed); the form hears of the opening first, and a chosen entry runs its handler.
TEST_F(WinFormsTest, RightClickShowsThePopupMenuAndAChosenEntryRunsItsHandler) {
  TFileAndMenu form;
  MenuSeen seen;
  menuSeen = &seen;
  HHOOK create = SetWindowsHookExA(WH_CBT, SeeMenuWindow, nullptr, GetCurrentThreadId());
  user.Inspect([](Form& f) {
        RECT r;
        GetWindowRect(WindowOf(f), &r);
        SendMessageA(WindowOf(f), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(WindowOf(f)),
                     MAKELPARAM(r.left + 40, r.top + 60));
      })
      .Click("OK");
  EXPECT_EQ(form.ShowModal(), Result::Ok);
  UnhookWindowsHookEx(create);
  menuSeen = nullptr;
  EXPECT_EQ(seen.entries, (std::vector<std::string>{"Add node", "Remove node"}));
  EXPECT_EQ(seen.enabled, (std::vector<bool>{true, false}));
  EXPECT_EQ(form.MenuOpened, 1);
  EXPECT_EQ(form.AddClicked, 1);
}

}  // namespace
}  // namespace ui
