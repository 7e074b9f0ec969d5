// The Windows backend: each form is a real window of standard and common controls, made from the
// controls' data when the form is first shown. The data stays what handlers read and write: a
// notification from a control copies what the control now holds into its data and runs the
// handler; afterwards every change the handlers made to the data is written to the controls.
// Writing to a control suppresses the notifications it sends back.
//
// A test's queued actions are played as the messages that the person's input sends: a click as
// the control's click message (BM_CLICK, the menu command, the list's NM_CLICK), typing as its
// new text and its change notification, a choice as its selection and its notification, a key
// release as WM_KEYUP to the control, the close box as WM_CLOSE. Message boxes are real message
// boxes; in a test the queued answer presses the box's button as soon as the box is up.
//
// Exceptions never cross the system's window procedures: a handler's failure is shown in the
// error box; a UserError is kept and raised again when the message that caused it returns into
// our own loop.
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <richedit.h>
#include <windowsx.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <utility>

#include "ui/backend.h"

namespace ui {

namespace {

using K = ControlKind;

constexpr int kFirstId = 100;       // control i has the id kFirstId + i
constexpr int kFirstBrowseId = 20000;  // the browse button of file edit i: kFirstBrowseId + i
constexpr int kBrowseWidth = 22;
constexpr int kComboDropHeight = 200;
const char kFormClass[] = "ZorUiForm";
const char kOldProc[] = "ZorUiOldProc";

// Looked up once, from the address of this very function, so it names the module that holds this
// code. The reference count is left unchanged, so nothing needs freeing. Every class and window
// made here uses it as its instance.
HINSTANCE Module() {
  static const HINSTANCE module = [] {
    HMODULE m = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&Module), &m);
    return m;
  }();
  return module;
}

// What a control shows, as last written to it or read from it.
struct Shown {
  // False until the first SyncControl of the control finishes; while it is false, every property
  // is written whatever the other fields hold.
  bool known = false;
  std::string Caption, Text;
  bool Checked = false;
  std::vector<std::string> Items;
  std::vector<std::vector<std::string>> Rows;
  // Besides -1 for no selection, SyncItems and SyncRows set -2 after rewriting the list. That
  // value differs from any data index of -1 or above, so the selection is written again.
  int ItemIndex = -1;
  int Min = 0, Max = 0, Position = 0;
  bool Visible = true, Enabled = true, ReadOnly = false, Bold = false;
};

// One per data control, at the same index in NativeForm::controls; the control ids carry that
// index.
struct NativeControl {
  HWND hwnd = nullptr;    // the control (for a file edit: its edit)
  HWND label = nullptr;   // the label beside it
  HWND browse = nullptr;  // a file edit's browse button
  std::string hint;       // the tool tip's text, kept while the tool lives
  Shown shown;
};

// Hung on the form through Backend::Native and deleted in Destroyed; its destructor destroys the
// window, and with it the child controls and the owned tool tip window, then the fonts and the
// brush.
struct NativeForm {
  HWND hwnd = nullptr;
  HFONT font = nullptr, bold = nullptr;
  HBRUSH brush = nullptr;
  HWND tips = nullptr;
  std::string caption;
  std::vector<NativeControl> controls;  // parallel to the form's controls
  // A count rather than a flag, so guards can nest, as when Play writes under a guard while
  // another is open.
  int syncing = 0;                      // > 0 while we write to the controls
  // Only the windows that were still enabled when the dialog started, so ModalEnded enables again
  // just those it disabled.
  std::vector<HWND> disabled;           // windows a modal loop disabled
  ~NativeForm() {
    if (hwnd) DestroyWindow(hwnd);
    if (font) DeleteObject(font);
    if (bold) DeleteObject(bold);
    if (brush) DeleteObject(brush);
  }
};

// Null before CreateWindowOf and again after Destroyed; FormProc and SyncForm check for that.
NativeForm* NativeOf(Form& form) { return static_cast<NativeForm*>(Backend::Native(form)); }

// While any guard lives, FormProc drops WM_COMMAND, WM_NOTIFY and up-down scrolls, and ControlProc
// skips key handlers, so our own writes never come back as the person's changes. The destructor
// keeps the count right when a write throws.
struct Syncing {
  NativeForm& nf;
  explicit Syncing(NativeForm& n) : nf(n) { ++nf.syncing; }
  ~Syncing() { --nf.syncing; }
};

// The failure of a handler that must reach the caller of our loop, kept while the system's code
// is on the stack.
std::exception_ptr& Pending() {
  // A single slot: a second failure kept before the first is raised replaces it.
  static std::exception_ptr pending;
  return pending;
}

void RaisePending() {
  // The slot is emptied before the rethrow, so each kept failure is raised once only.
  if (std::exception_ptr e = std::exchange(Pending(), nullptr)) std::rethrow_exception(e);
}

// The buffer has room for the terminator, then is cut to the count GetWindowTextA really copied;
// an empty window gives an empty string.
std::string WindowText(HWND hwnd) {
  const int length = GetWindowTextLengthA(hwnd);
  std::string text(static_cast<size_t>(length) + 1, '\0');
  text.resize(static_cast<size_t>(GetWindowTextA(hwnd, text.data(), length + 1)));
  return text;
}

// A negative Color stands for the system's button face colour; any other value is used as the
// COLORREF itself.
COLORREF FormColor(const Form& form) {
  return form.Color >= 0 ? static_cast<COLORREF>(form.Color) : GetSysColor(COLOR_BTNFACE);
}

// --- Shortcuts in their text form ("Ctrl+Alt+F5") and as a hot key control holds them.

struct KeyName {
  WORD vk;
  const char* name;
};
// Names for the keys that KeyText cannot build from a letter, a digit or an F number.
// ParseShortCut finds a key by comparing names, so each name must differ from every other name.
constexpr KeyName kKeyNames[] = {
    {VK_BACK, "BkSp"}, {VK_TAB, "Tab"},    {VK_RETURN, "Enter"}, {VK_ESCAPE, "Esc"}, {VK_SPACE, "Space"},
    {VK_PRIOR, "PgUp"}, {VK_NEXT, "PgDn"}, {VK_END, "End"},      {VK_HOME, "Home"},  {VK_LEFT, "Left"},
    {VK_UP, "Up"},      {VK_RIGHT, "Right"}, {VK_DOWN, "Down"},  {VK_INSERT, "Ins"}, {VK_DELETE, "Del"},
};
struct ModifierName {
  BYTE flag;
  const char* name;
};
// The order here is the order in the text: Shift, then Ctrl, then Alt, as in "Shift+Ctrl+Alt+Del".
constexpr ModifierName kModifierNames[] = {{HOTKEYF_SHIFT, "Shift+"}, {HOTKEYF_CONTROL, "Ctrl+"}, {HOTKEYF_ALT, "Alt+"}};

// Letters and digits have virtual key codes equal to their characters, so they are their own
// names; F1 to F24 are numbered from VK_F1, so VK_F5 gives "F5". Any other key gives an empty
// name.
std::string KeyText(WORD vk) {
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return std::string(1, static_cast<char>(vk));
  if (vk >= VK_F1 && vk <= VK_F24) return "F" + std::to_string(vk - VK_F1 + 1);
  for (const KeyName& k : kKeyNames)
    if (k.vk == vk) return k.name;
  return {};
}

// A hot key control's value keeps the key in its low byte and the HOTKEYF flags in its high byte.
// For example VK_F5 with HOTKEYF_CONTROL | HOTKEYF_ALT gives "Ctrl+Alt+F5"; a zero key gives ""
// whatever the flags.
std::string ShortCutText(WORD hotkey) {
  const WORD vk = LOBYTE(hotkey);
  const BYTE modifiers = HIBYTE(hotkey);
  if (!vk) return {};
  std::string text;
  for (const ModifierName& m : kModifierNames)
    if (modifiers & m.flag) text += m.name;
  return text + KeyText(vk);
}

// The hot key of a shortcut text; false when the text names no key.
bool ParseShortCut(std::string text, WORD& hotkey) {
  BYTE modifiers = 0;
  // Prefixes are stripped in any order until none is left: "Alt+Ctrl+X" loses "Alt+" on the first
  // pass and "Ctrl+" on the second, leaving "X". A prefix is stripped only when more text follows
  // it, so "Ctrl+" on its own stays as a key name and matches no key.
  for (bool more = true; more;) {
    more = false;
    for (const ModifierName& m : kModifierNames)
      if (text.rfind(m.name, 0) == 0 && text.size() > std::strlen(m.name)) {
        modifiers |= m.flag;
        text.erase(0, std::strlen(m.name));
        more = true;
      }
  }
  // Only an empty input gets here, since stripping never empties the text; an empty text means no
  // shortcut, written as hot key 0.
  if (text.empty()) {
    hotkey = 0;
    return modifiers == 0;
  }
  // Tries every key code through KeyText and takes the first whose name matches exactly, so case
  // counts: "x" names no key. "Alt+Ctrl+X" ends as MAKEWORD('X', HOTKEYF_CONTROL | HOTKEYF_ALT).
  for (WORD vk = 1; vk < 256; ++vk)
    if (KeyText(vk) == text) {
      hotkey = MAKEWORD(vk, modifiers);
      return true;
    }
  return false;
}

// --- Rich text

struct StreamSource {
  const std::string* bytes;
  size_t at;
};

// Hands the rich edit the next bytes, at most size at a time, and moves the position on. It
// returns 0 to go on; once every byte is read it reports 0 bytes, and the rich edit stops asking.
DWORD CALLBACK ReadStream(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* done) {
  auto* source = reinterpret_cast<StreamSource*>(cookie);
  const size_t n = std::min(static_cast<size_t>(size), source->bytes->size() - source->at);
  std::memcpy(buffer, source->bytes->data() + source->at, n);
  source->at += n;
  *done = static_cast<LONG>(n);
  return 0;
}

void LoadRichText(HWND hwnd, const std::string& bytes) {
  StreamSource source{&bytes, 0};
  EDITSTREAM stream{};
  stream.dwCookie = reinterpret_cast<DWORD_PTR>(&source);
  stream.pfnCallback = ReadStream;
  // Bytes that begin with "{\rtf" are read as rich text, any others as plain text; without
  // SFF_SELECTION the whole content is replaced.
  const WPARAM format = bytes.rfind("{\\rtf", 0) == 0 ? SF_RTF : SF_TEXT;
  SendMessageA(hwnd, EM_STREAMIN, format, reinterpret_cast<LPARAM>(&stream));
}

// --- Markup labels: <b>, <u> and <br>, words wrapped within the label's width.

void DrawMarkup(const DRAWITEMSTRUCT& item, const std::string& text, NativeForm& nf, const Form& form) {
  HDC dc = item.hDC;
  const RECT r = item.rcItem;
  HBRUSH background = CreateSolidBrush(FormColor(form));
  FillRect(dc, &r, background);
  DeleteObject(background);
  // Drawn on the form's colour, as the other labels are, so that all text looks alike.
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, FormColor(form));
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  bool bold = false, underline = false;
  int x = r.left, y = r.top;
  TEXTMETRICA tm{};
  HGDIOBJ old = SelectObject(dc, nf.font);
  GetTextMetricsA(dc, &tm);
  // Lines step by the normal font's height, also for bold words.
  const int lineHeight = tm.tmHeight;
  // An underlined word gets its own font, copied from the normal or bold one with lfUnderline set.
  // It is deleted after the word, and only once the normal font is selected again, so the DC never
  // holds a deleted font.
  auto drawWord = [&](const std::string& word) {
    HFONT font = bold ? nf.bold : nf.font;
    HFONT underlined = nullptr;
    if (underline) {
      LOGFONTA lf{};
      GetObjectA(font, sizeof lf, &lf);
      lf.lfUnderline = TRUE;
      font = underlined = CreateFontIndirectA(&lf);
    }
    SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32A(dc, word.data(), static_cast<int>(word.size()), &size);
    // A word wraps only when it is not at the start of a line, so a word wider than the label
    // still takes a line of its own instead of wrapping again and again. For example, with the
    // right edge at 100 and x at 80, a word 30 wide moves to the left edge, one line down.
    if (x > r.left && x + size.cx > r.right) {
      x = r.left;
      y += lineHeight;
    }
    TextOutA(dc, x, y, word.data(), static_cast<int>(word.size()));
    x += size.cx;
    SelectObject(dc, nf.font);
    if (underlined) DeleteObject(underlined);
  };
  std::string word;
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '<') {
      const size_t end = text.find('>', i);
      if (end != std::string::npos) {
        std::string tag = text.substr(i + 1, end - i - 1);
        for (char& c : tag) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (tag == "b" || tag == "/b" || tag == "u" || tag == "/u" || tag == "br") {
          // The pending word is drawn before the tag changes the style, so it keeps the style it
          // was written in; an empty word draws nothing.
          drawWord(word);
          word.clear();
          if (tag == "b" || tag == "/b") bold = tag == "b";
          if (tag == "u" || tag == "/u") underline = tag == "u";
          if (tag == "br") {
            x = r.left;
            y += lineHeight;
          }
          i = end + 1;
          continue;
        }
      }
    }
    word += text[i];
    // A word ends after a blank or a path separator, where a line may break.
    if (text[i] == ' ' || text[i] == '\\' || text[i] == '/') {
      drawWord(word);
      word.clear();
    }
    ++i;
  }
  drawWord(word);
  SelectObject(dc, old);
}

// --- Making the window and its controls

LRESULT CALLBACK FormProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK ControlProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// Runs once per process. It also readies the common controls and loads the rich edit library, so
// RICHEDIT_CLASSA exists before any control is made. A failed registration shows up later, when
// CreateWindowOf cannot make the window and throws.
void RegisterFormClass() {
  static const bool registered = [] {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);
    LoadLibraryA("riched20.dll");
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = FormProc;
    wc.hInstance = Module();
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // The system colour plus one, as a class brush must be given; WM_ERASEBKGND paints the form's
    // own colour over it anyway.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kFormClass;
    return RegisterClassExA(&wc) != 0;
  }();
  (void)registered;
}

// The handle given by the host is used only while it still names a window; otherwise the form has
// no owner.
HWND OwnerWindow(const Form& form) {
  const HWND owner = reinterpret_cast<HWND>(form.OwnerHandle);
  return owner && IsWindow(owner) ? owner : nullptr;
}

// The id passed as the menu handle becomes the child's control id, which WM_COMMAND, WM_NOTIFY and
// WM_DRAWITEM report back; labels get -1. The font is set without a redraw.
HWND Child(NativeForm& nf, const char* cls, const std::string& text, DWORD style, DWORD exStyle, const Box& b,
           int id, HFONT font) {
  HWND hwnd = CreateWindowExA(exStyle, cls, text.c_str(), WS_CHILD | WS_CLIPSIBLINGS | style, b.Left, b.Top,
                              b.Width, b.Height, nf.hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Module(),
                              nullptr);
  if (hwnd) SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return hwnd;
}

// Lets the control's key releases reach its handler.
void Subclass(HWND hwnd) {
  // The old procedure is stored as a window property before the procedure is replaced, so
  // ControlProc finds it from the very first message; ControlProc puts it back on WM_NCDESTROY.
  if (!hwnd) return;
  SetPropA(hwnd, kOldProc, reinterpret_cast<HANDLE>(GetWindowLongPtrA(hwnd, GWLP_WNDPROC)));
  SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ControlProc));
}

DWORD AlignStyle(Align align) {
  return align == Align::Center ? SS_CENTER : align == Align::Right ? SS_RIGHT : SS_LEFT;
}

// Makes the windows of one data control from its data as it is now. nc.shown stays unknown, so the
// SyncControl that follows in SyncForm writes every property once more. Labels, buttons, check
// boxes, group boxes and menu items show their own caption and never get a label window.
void CreateControl(Form& form, NativeForm& nf, size_t index) {
  Control& c = Backend::ControlsOf(form)[index];
  NativeControl& nc = nf.controls[index];
  const int id = kFirstId + static_cast<int>(index);
  const HFONT font = c.Bold ? nf.bold : nf.font;
  const DWORD common = (c.Visible ? WS_VISIBLE : 0) | (c.Enabled ? 0 : WS_DISABLED);
  const DWORD edge = c.Borderless ? 0 : WS_EX_CLIENTEDGE;
  Box b = c.Bounds();
  if (!c.Label.empty() && !c.LabelBox.Empty() && c.Kind != K::Label && c.Kind != K::Button &&
      c.Kind != K::CheckBox && c.Kind != K::GroupBox && c.Kind != K::MenuItem)
    nc.label = Child(nf, "STATIC", c.Label, common | SS_NOPREFIX | AlignStyle(c.Alignment), 0, c.LabelBox, -1,
                     nf.font);
  switch (c.Kind) {
    case K::Label:
      // SS_NOTIFY makes the label send STN_CLICKED. SS_LEFTNOWORDWRAP is one of the static styles
      // that exclude SS_CENTER and SS_RIGHT, so it is used only for a left aligned label that
      // neither wraps nor draws markup.
      nc.hwnd = Child(nf, "STATIC", c.Caption,
                      common | SS_NOTIFY | SS_NOPREFIX | (c.Markup ? SS_OWNERDRAW : AlignStyle(c.Alignment)) |
                          (c.WordWrap || c.Markup || c.Alignment != Align::Left ? 0 : SS_LEFTNOWORDWRAP),
                      0, b, id, font);
      break;
    case K::Edit:
      nc.hwnd = Child(nf, "EDIT", c.Text, common | WS_TABSTOP | ES_AUTOHSCROLL | (c.ReadOnly ? ES_READONLY : 0), edge,
                      b, id, font);
      break;
    case K::Memo:
      nc.hwnd = Child(nf, "EDIT", c.Text,
                      common | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN |
                          (c.ReadOnly ? ES_READONLY : 0),
                      edge, b, id, font);
      break;
    case K::RichEdit:
      // Made empty; SyncControl streams the data in. The event mask lets EN_CHANGE reach Command
      // and EN_LINK reach Notify.
      nc.hwnd = Child(nf, RICHEDIT_CLASSA, "",
                      common | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL | (c.ReadOnly ? ES_READONLY : 0),
                      edge, b, id, font);
      SendMessageA(nc.hwnd, EM_AUTOURLDETECT, TRUE, 0);
      SendMessageA(nc.hwnd, EM_SETEVENTMASK, 0, ENM_LINK | ENM_CHANGE);
      break;
    case K::Button:
      nc.hwnd = Child(nf, "BUTTON", c.Caption, common | WS_TABSTOP | BS_PUSHBUTTON, 0, b, id, font);
      break;
    case K::CheckBox:
      nc.hwnd = Child(nf, "BUTTON", c.Caption, common | WS_TABSTOP | BS_AUTOCHECKBOX, 0, b, id, font);
      break;
    case K::GroupBox:
      nc.hwnd = Child(nf, "BUTTON", c.Caption, common | BS_GROUPBOX, 0, b, id, font);
      break;
    case K::ComboBox:
      // A combo box's window height includes its drop-down list, so the list's height is added to
      // the data's bounds.
      b.Height += kComboDropHeight;
      nc.hwnd = Child(nf, "COMBOBOX", "", common | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, 0, b, id,
                      font);
      break;
    case K::ListBox:
      nc.hwnd = Child(nf, "LISTBOX", "", common | WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY, edge, b, id, font);
      break;
    // Report view with one selected row at most. The columns are inserted only here; SyncRows
    // writes rows alone.
    case K::ListView: {
      nc.hwnd = Child(nf, WC_LISTVIEWA, "", common | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
                      edge, b, id, font);
      SendMessageA(nc.hwnd, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
      for (size_t i = 0; i < c.Columns.size(); ++i) {
        LVCOLUMNA column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.cx = c.Columns[i].Width;
        column.pszText = const_cast<char*>(c.Columns[i].Caption.c_str());
        SendMessageA(nc.hwnd, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&column));
      }
      break;
    }
    case K::UpDown:
      // With UDS_SETBUDDYINT the up-down writes its position as text into its buddy, which
      // SyncControl attaches on the first sync.
      nc.hwnd = Child(nf, UPDOWN_CLASSA, "", common | UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, 0, b, id, font);
      break;
    case K::HotKey:
      nc.hwnd = Child(nf, HOTKEY_CLASSA, "", common | WS_TABSTOP, edge, b, id, font);
      // Shift with a key alone is no shortcut; nothing is added in its place.
      SendMessageA(nc.hwnd, HKM_SETRULES, HKCOMB_S, 0);
      break;
    // The edit is narrowed by kBrowseWidth and the "..." button sits at its right edge,
    // kBrowseWidth wide. The button's id is kFirstBrowseId plus the index, so control 3's button
    // has id 20003, which Command sends to Browse.
    case K::FileEdit: {
      Box edit = b;
      edit.Width -= kBrowseWidth;
      nc.hwnd = Child(nf, "EDIT", c.Text, common | WS_TABSTOP | ES_AUTOHSCROLL | (c.ReadOnly ? ES_READONLY : 0), edge,
                      edit, id, font);
      Box browse{edit.Right(), b.Top, kBrowseWidth, b.Height};
      nc.browse = Child(nf, "BUTTON", "...", common | WS_TABSTOP | BS_PUSHBUTTON, 0, browse,
                        kFirstBrowseId + static_cast<int>(index), font);
      break;
    }
    case K::ProgressBar:
      nc.hwnd = Child(nf, PROGRESS_CLASSA, "", common, 0, b, id, font);
      break;
    case K::MenuItem:
      break;  // entries of the popup menu, made when it opens
  }
  // Subclassed so that key releases reach OnKeyUp; Subclass does nothing for the menu items'
  // missing window. Labels beside controls and browse buttons are not subclassed.
  Subclass(nc.hwnd);
  // TTF_IDISHWND makes uId the control's own handle, and TTF_SUBCLASS lets the tool tip watch that
  // control's mouse messages by itself.
  if (nc.hwnd && !c.Hint.empty() && nf.tips) {
    nc.hint = c.Hint;
    TOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = nf.hwnd;
    tool.uId = reinterpret_cast<UINT_PTR>(nc.hwnd);
    tool.lpszText = nc.hint.data();
    SendMessageA(nf.tips, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

void SyncForm(Form& form);

// Native(form) is set before the window exists while nf->hwnd is still null, so FormProc hands
// every message of the window's creation to DefWindowProcA. The form's address goes in as the
// creation parameter, which WM_NCCREATE stores in the window. The fonts, brush and tool tips are
// made next, and the final SyncForm makes and fills all the controls.
void CreateWindowOf(Form& form) {
  RegisterFormClass();
  auto* nf = new NativeForm;
  Backend::Native(form) = nf;
  // Done before ClientWidth and ClientHeight are read below.
  form.LayOutUnplaced();
  // Not clipping its children: a group box leaves its inside to the form to paint.
  DWORD style = WS_POPUP | WS_CAPTION;
  DWORD exStyle = WS_EX_CONTROLPARENT;
  switch (form.Border) {
    case FormBorder::Dialog:
      exStyle |= WS_EX_DLGMODALFRAME;
      if (form.BorderIcons) style |= WS_SYSMENU;
      break;
    case FormBorder::Single:
      if (form.BorderIcons) style |= WS_SYSMENU | WS_MINIMIZEBOX;
      break;
    case FormBorder::Sizeable:
      style |= WS_THICKFRAME | (form.BorderIcons ? WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX : 0);
      break;
  }
  // The client size of the data is grown into the outer size that this frame and caption need.
  RECT r{0, 0, form.ClientWidth, form.ClientHeight};
  AdjustWindowRectEx(&r, style, FALSE, exStyle);
  const int width = r.right - r.left, height = r.bottom - r.top;
  const HWND owner = OwnerWindow(form);
  RECT area{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  // Centring on the owner uses the owner's window rectangle in place of the work area;
  // FormPosition::Designed keeps CW_USEDEFAULT for both x and y.
  if (form.Position == FormPosition::OwnerCenter && owner) GetWindowRect(owner, &area);
  int x = CW_USEDEFAULT, y = CW_USEDEFAULT;
  if (form.Position != FormPosition::Designed) {
    // Centred in the area and clamped at 0, so a form larger than the area starts at its left or
    // top edge. For example, an area 1920 wide from 0 with a width of 600 gives x = 660.
    x = std::max(0L, area.left + (area.right - area.left - width) / 2);
    y = std::max(0L, area.top + (area.bottom - area.top - height) / 2);
  }
  // Recorded first, so that SyncForm writes the caption again only once the data changes it.
  nf->caption = form.Caption;
  nf->hwnd = CreateWindowExA(exStyle, kFormClass, form.Caption.c_str(), style, x, y, width, height, owner, nullptr,
                             Module(), &form);
  // The NativeForm stays hung on the form with no window, and SyncForm then returns at once.
  if (!nf->hwnd) throw std::runtime_error("cannot create the window of " + FormTitle(form));
  nf->font = CreateFontA(form.FontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, form.FontName.c_str());
  nf->bold = CreateFontA(form.FontHeight, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, form.FontName.c_str());
  nf->brush = CreateSolidBrush(FormColor(form));
  if (form.ShowHint) {
    nf->tips = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nf->hwnd, nullptr, Module(), nullptr);
    // A maximum width makes the tool tips wrap their text at 300 pixels.
    SendMessageA(nf->tips, TTM_SETMAXTIPWIDTH, 0, 300);
  }
  SyncForm(form);
}

// --- Writing the data to the controls

int IndexOf(Form& form, const Control& c) {
  auto& controls = Backend::ControlsOf(form);
  for (size_t i = 0; i < controls.size(); ++i)
    if (&controls[i] == &c) return static_cast<int>(i);
  return -1;
}

// The window is written only when the text differs from the record, and the record always ends
// equal to the data.
void SetText(HWND hwnd, std::string& shown, const std::string& text) {
  if (shown != text) SetWindowTextA(hwnd, text.c_str());
  shown = text;
}

// Any difference in the rows, or an unknown record, clears the list view and inserts every row
// again, the first cell as the item and the rest as sub-items; a row with no cells shows an empty
// item. Deleting the items drops the selection, so ItemIndex is set to -2 to make the block below
// select again.
void SyncRows(HWND hwnd, const Control& c, Shown& s) {
  if (!s.known || s.Rows != c.Rows) {
    SendMessageA(hwnd, LVM_DELETEALLITEMS, 0, 0);
    for (size_t r = 0; r < c.Rows.size(); ++r) {
      const std::vector<std::string>& cells = c.Rows[r];
      LVITEMA item{};
      item.mask = LVIF_TEXT;
      item.iItem = static_cast<int>(r);
      item.pszText = const_cast<char*>(cells.empty() ? "" : cells[0].c_str());
      SendMessageA(hwnd, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
      for (size_t col = 1; col < cells.size(); ++col) {
        LVITEMA sub{};
        sub.iSubItem = static_cast<int>(col);
        sub.pszText = const_cast<char*>(cells[col].c_str());
        SendMessageA(hwnd, LVM_SETITEMTEXTA, r, reinterpret_cast<LPARAM>(&sub));
      }
    }
    s.Rows = c.Rows;
    s.ItemIndex = -2;
  }
  if (s.ItemIndex != c.ItemIndex) {
    LVITEMA clear{};
    clear.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    // Index -1 applies the state to every item; with a zero state and this mask it clears all
    // selection and focus.
    SendMessageA(hwnd, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&clear));
    // A negative data index leaves no row selected.
    if (c.ItemIndex >= 0) {
      LVITEMA select{};
      select.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
      select.state = LVIS_SELECTED | LVIS_FOCUSED;
      SendMessageA(hwnd, LVM_SETITEMSTATE, c.ItemIndex, reinterpret_cast<LPARAM>(&select));
      SendMessageA(hwnd, LVM_ENSUREVISIBLE, c.ItemIndex, FALSE);
    }
    s.ItemIndex = c.ItemIndex;
  }
}

// The same plan as SyncRows for combo and list boxes: the items are written again only when they
// changed, and the selection, and for a combo its edit text, follow.
void SyncItems(HWND hwnd, const Control& c, Shown& s, bool combo) {
  if (!s.known || s.Items != c.Items) {
    SendMessageA(hwnd, combo ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0);
    for (const std::string& item : c.Items)
      SendMessageA(hwnd, combo ? CB_ADDSTRING : LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    s.Items = c.Items;
    s.ItemIndex = -2;
    s.Text = "\x01";
  }
  if (s.ItemIndex != c.ItemIndex) {
    SendMessageA(hwnd, combo ? CB_SETCURSEL : LB_SETCURSEL, c.ItemIndex, 0);
    s.ItemIndex = c.ItemIndex;
    // Selecting an item puts that item's text in the combo's edit, so that text is what the record
    // now holds. For example, with Items {"a", "b"}, ItemIndex 1 and Text "b", the selection is
    // set and SetText then finds nothing to write; an index out of range is recorded as an empty
    // text.
    if (combo) s.Text = c.ItemIndex >= 0 && c.ItemIndex < static_cast<int>(c.Items.size()) ? c.Items[c.ItemIndex] : "";
  }
  if (combo) SetText(hwnd, s.Text, c.Text);
}

// Compares each property of the data with what the control was last known to show, and writes only
// what differs; on the first call every property is written.
void SyncControl(Form& form, NativeForm& nf, size_t index) {
  Control& c = Backend::ControlsOf(form)[index];
  NativeControl& nc = nf.controls[index];
  Shown& s = nc.shown;
  const HWND h = nc.hwnd;
  // Menu items have no window, and neither has a control whose window was not made.
  if (c.Kind == K::MenuItem || !h) return;
  if (!s.known || s.Visible != c.Visible) {
    for (HWND part : {h, nc.label, nc.browse})
      if (part) ShowWindow(part, c.Visible ? SW_SHOWNA : SW_HIDE);
    s.Visible = c.Visible;
  }
  if (!s.known || s.Enabled != c.Enabled) {
    for (HWND part : {h, nc.label, nc.browse})
      if (part) EnableWindow(part, c.Enabled);
    s.Enabled = c.Enabled;
  }
  if (!s.known || s.Bold != c.Bold) {
    SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(c.Bold ? nf.bold : nf.font), TRUE);
    s.Bold = c.Bold;
  }
  // Only after the first sync: at creation the read-only state is already in the ES_READONLY
  // style.
  if (s.known && s.ReadOnly != c.ReadOnly &&
      (c.Kind == K::Edit || c.Kind == K::Memo || c.Kind == K::RichEdit || c.Kind == K::FileEdit))
    SendMessageA(h, EM_SETREADONLY, c.ReadOnly, 0);
  s.ReadOnly = c.ReadOnly;
  // For the kinds that have a label window, the record's Caption holds the label's text, set at
  // the end of this function.
  if (nc.label && s.Caption != c.Label && c.Kind != K::Label) SetWindowTextA(nc.label, c.Label.c_str());
  switch (c.Kind) {
    case K::Label:
      if (!s.known || s.Caption != c.Caption) {
        SetWindowTextA(h, c.Caption.c_str());
        // An owner drawn markup label paints only itself, so it is invalidated to draw the new
        // caption.
        InvalidateRect(h, nullptr, TRUE);
      }
      s.Caption = c.Caption;
      break;
    case K::Button:
    case K::GroupBox:
      if (!s.known || s.Caption != c.Caption) SetWindowTextA(h, c.Caption.c_str());
      s.Caption = c.Caption;
      break;
    case K::CheckBox:
      if (!s.known || s.Caption != c.Caption) SetWindowTextA(h, c.Caption.c_str());
      if (!s.known || s.Checked != c.Checked) SendMessageA(h, BM_SETCHECK, c.Checked ? BST_CHECKED : BST_UNCHECKED, 0);
      s.Caption = c.Caption;
      s.Checked = c.Checked;
      break;
    case K::Edit:
    case K::Memo:
    case K::FileEdit:
      // An edit is made with the data's text, but an up-down may have written into it since, so
      // the first record is read from the window itself.
      if (!s.known) s.Text = WindowText(h);
      SetText(h, s.Text, c.Text);
      break;
    case K::RichEdit:
      // Compared with the data's bytes rather than with the window's text; any change streams the
      // whole content in again.
      if (!s.known || s.Text != c.Text) LoadRichText(h, c.Text);
      s.Text = c.Text;
      break;
    case K::ComboBox:
      SyncItems(h, c, s, true);
      break;
    case K::ListBox:
      SyncItems(h, c, s, false);
      break;
    case K::ListView:
      SyncRows(h, c, s);
      break;
    case K::UpDown:
      // The buddy is found by the Associate name and attached only once. Every window exists by
      // then, since SyncForm makes them all before it syncs any.
      if (!s.known) {
        if (Control* buddy = form.Find(c.Associate)) {
          const int b = IndexOf(form, *buddy);
          if (b >= 0 && nf.controls[b].hwnd) SendMessageA(h, UDM_SETBUDDY, reinterpret_cast<WPARAM>(nf.controls[b].hwnd), 0);
        }
      }
      if (!s.known || s.Min != c.Min || s.Max != c.Max) SendMessageA(h, UDM_SETRANGE32, c.Min, c.Max);
      // The position is written again when the range changes too, since the control keeps its
      // position within its range.
      if (!s.known || s.Position != c.Position || s.Min != c.Min || s.Max != c.Max) {
        SendMessageA(h, UDM_SETPOS32, 0, c.Position);
        // The up-down wrote its position into its edit: the edit's own text is written again.
        if (Control* buddy = form.Find(c.Associate)) {
          const int b = IndexOf(form, *buddy);
          // Spoiling the buddy's record makes the later pass in SyncForm write the data's own text
          // over the number the up-down wrote.
          if (b >= 0) nf.controls[b].shown.Text = "\x01";
        }
      }
      s.Min = c.Min;
      s.Max = c.Max;
      s.Position = c.Position;
      break;
    case K::HotKey:
      if (!s.known || s.Text != c.Text) {
        WORD hotkey = 0;
        // A text that is no shortcut leaves hotkey at 0, which empties the control; the result is
        // not checked.
        ParseShortCut(c.Text, hotkey);
        SendMessageA(h, HKM_SETHOTKEY, hotkey, 0);
      }
      s.Text = c.Text;
      break;
    case K::ProgressBar:
      if (!s.known || s.Min != c.Min || s.Max != c.Max) SendMessageA(h, PBM_SETRANGE32, c.Min, c.Max);
      if (!s.known || s.Position != c.Position || s.Min != c.Min || s.Max != c.Max)
        SendMessageA(h, PBM_SETPOS, c.Position, 0);
      s.Min = c.Min;
      s.Max = c.Max;
      s.Position = c.Position;
      break;
    case K::MenuItem:
      break;
  }
  if (nc.label) s.Caption = c.Kind == K::Label ? s.Caption : c.Label;
  s.known = true;
}

// Does nothing until the form has a window. Windows are made only for data controls past the end
// of nf.controls, and none is ever removed, so the form's controls must keep their indexes and be
// added only at the end.
void SyncForm(Form& form) {
  NativeForm* nf = NativeOf(form);
  if (!nf || !nf->hwnd) return;
  Syncing guard(*nf);
  if (nf->caption != form.Caption) SetWindowTextA(nf->hwnd, form.Caption.c_str());
  nf->caption = form.Caption;
  auto& controls = Backend::ControlsOf(form);
  if (nf->controls.size() < controls.size()) {
    while (nf->controls.size() < controls.size()) {
      // The entry is added first because CreateControl fills nf.controls at that index.
      nf->controls.emplace_back();
      CreateControl(form, *nf, nf->controls.size() - 1);
    }
    // Group boxes beneath the controls they frame, so that they never hide them.
    for (size_t i = 0; i < controls.size(); ++i)
      if (controls[i].Kind == K::GroupBox)
        SetWindowPos(nf->controls[i].hwnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  // Up-downs first: they write into their edits, whose own text then follows.
  for (size_t i = 0; i < controls.size(); ++i)
    if (controls[i].Kind == K::UpDown) SyncControl(form, *nf, i);
  for (size_t i = 0; i < controls.size(); ++i)
    if (controls[i].Kind != K::UpDown) SyncControl(form, *nf, i);
}

void SyncAll(Application& app) {
  // A handler may free forms: work on a copy and skip the ones that went.
  const std::vector<Form*> forms = Backend::Forms(app);
  for (Form* form : forms) {
    const auto& live = Backend::Forms(app);
    if (std::find(live.begin(), live.end(), form) != live.end()) SyncForm(*form);
  }
}

// --- Events from the controls

Form* FormOf(HWND hwnd) { return reinterpret_cast<Form*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA)); }

bool StillLive(Application& app, Form* form) {
  const auto& live = Backend::Forms(app);
  return std::find(live.begin(), live.end(), form) != live.end();
}

// Runs what a message asks of the form's handlers, and shows the result.
template <typename Work>
void HandleEvent(Form& form, Work work) {
  Application& app = Backend::AppOf(form);
  // A UserError is kept for our loop to raise. Any other std::exception is shown in an error box
  // titled with the application's title, and a failure of that box is kept instead. Anything else
  // is kept. SyncAll runs after success and failure alike, so whatever a handler changed before it
  // failed is still written.
  try {
    work();
  } catch (const UserError&) {
    Pending() = std::current_exception();
  } catch (const std::exception& e) {
    try {
      platform::ShowMessageBox(e.what(), app.Title, platform::MsgIcon::Error, platform::MsgButtons::Ok);
    } catch (...) {
      Pending() = std::current_exception();
    }
  } catch (...) {
    Pending() = std::current_exception();
  }
  SyncAll(app);
}

// Null for any index out of range, which covers the labels' id of -1 and the menu commands that
// are not ours.
Control* ControlAt(Form& form, int index) {
  auto& controls = Backend::ControlsOf(form);
  return index >= 0 && index < static_cast<int>(controls.size()) ? &controls[index] : nullptr;
}

void Browse(Form& form, Control& c, NativeControl& nc) {
  // The data separates the filter's parts with '|', the dialog with NULs, and the list must end in
  // two NULs. For example "Text|*.txt" becomes "Text", "*.txt" and the end, each followed by a
  // NUL.
  std::string filter = c.Filter;
  std::replace(filter.begin(), filter.end(), '|', '\0');
  filter += std::string(2, '\0');
  char file[MAX_PATH] = {};
  std::string current = c.Text;
  // The surrounding quotes are taken off so that the dialog starts from the bare path; a path of
  // MAX_PATH characters or more is cut to fit.
  if (current.size() >= 2 && current.front() == '"' && current.back() == '"') current = current.substr(1, current.size() - 2);
  current.copy(file, MAX_PATH - 1);
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = NativeOf(form)->hwnd;
  ofn.lpstrFilter = filter.c_str();
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrDefExt = c.DefaultExt.empty() ? nullptr : c.DefaultExt.c_str();
  ofn.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | (c.SaveDialog ? OFN_OVERWRITEPROMPT : 0);
  const BOOL chosen = c.SaveDialog ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
  // A cancelled dialog leaves the edit and the data as they were.
  if (!chosen) return;
  std::string name = file;
  if (c.QuoteBlanks && name.find(' ') != std::string::npos) name = "\"" + name + "\"";
  SetWindowTextA(nc.hwnd, name.c_str());  // its change notification carries it into the data
}

// Sorts a WM_COMMAND by id: ids from kFirstBrowseId up are browse buttons, IDCANCEL with no sender
// is Esc, and any other id is kFirstId plus a control index, so id 103 is control 3.
void Command(Form& form, NativeForm& nf, int id, int code, HWND from) {
  if (id >= kFirstBrowseId) {
    Control* c = ControlAt(form, id - kFirstBrowseId);
    if (c && code == BN_CLICKED) Browse(form, *c, nf.controls[id - kFirstBrowseId]);
    return;
  }
  // Esc in a modal form is its close box.
  if (id == IDCANCEL && !from && form.Modal()) {
    form.Close();
    return;
  }
  Control* c = ControlAt(form, id - kFirstId);
  if (!c) return;
  NativeControl& nc = nf.controls[id - kFirstId];
  // A menu entry's id is kFirstId plus its index, given in ContextMenu.
  if (!from) {  // a menu command
    if (c->Kind == K::MenuItem) RunHandler(c->OnClick);
    return;
  }
  switch (c->Kind) {
    case K::Button:
    case K::CheckBox:
      if (code != BN_CLICKED) return;
      // The auto check box has already toggled itself, so its state is read back into both the
      // data and the record; the SyncAll after the handler then writes nothing unless the handler
      // changed it.
      if (c->Kind == K::CheckBox) c->Checked = nc.shown.Checked = SendMessageA(from, BM_GETCHECK, 0, 0) == BST_CHECKED;
      RunHandler(c->OnClick);
      // Applied after the handler runs, and only while the form is modal.
      if (c->ModalResult != Result::None && form.Modal()) form.ModalResult = c->ModalResult;
      return;
    case K::Label:
      if (code == STN_CLICKED) RunHandler(c->OnClick);
      return;
    case K::Edit:
    case K::Memo:
    case K::FileEdit:
    case K::RichEdit:
      if (code != EN_CHANGE) return;
      // The data and the record get the same text, so the following sync writes the control again
      // only if the handler changed the text. For a rich edit this puts its plain text, not its
      // rich text, into the data.
      c->Text = nc.shown.Text = WindowText(nc.hwnd);
      RunHandler(c->OnChange);
      return;
    case K::HotKey:
      if (code != EN_CHANGE) return;
      // The control's value is turned into the text form, so the data always holds a text that
      // ParseShortCut reads back.
      c->Text = nc.shown.Text = ShortCutText(static_cast<WORD>(SendMessageA(nc.hwnd, HKM_GETHOTKEY, 0, 0)));
      RunHandler(c->OnChange);
      return;
    case K::ComboBox:
      if (code == CBN_EDITCHANGE) {
        c->Text = nc.shown.Text = WindowText(nc.hwnd);
        // Typing in the combo's edit means no item is chosen.
        c->ItemIndex = nc.shown.ItemIndex = -1;
        RunHandler(c->OnChange);
      } else if (code == CBN_SELCHANGE) {
        const int index = static_cast<int>(SendMessageA(nc.hwnd, CB_GETCURSEL, 0, 0));
        c->ItemIndex = nc.shown.ItemIndex = index;
        c->Text = nc.shown.Text = index >= 0 && index < static_cast<int>(c->Items.size()) ? c->Items[index] : "";
        // A chosen item runs OnClick first, then OnChange.
        RunHandler(c->OnClick);
        RunHandler(c->OnChange);
      }
      return;
    case K::ListBox:
      if (code == LBN_SELCHANGE) {
        c->ItemIndex = nc.shown.ItemIndex = static_cast<int>(SendMessageA(nc.hwnd, LB_GETCURSEL, 0, 0));
        RunHandler(c->OnClick);
      }
      return;
    default:
      return;
  }
}

// For a list view, the selection is read from the control itself, the first selected row or -1,
// and not from the notification. LVN_ITEMCHANGED only stores it; NM_CLICK stores it and runs
// OnClick.
void Notify(Form& form, NativeForm& nf, NMHDR& header) {
  Control* c = ControlAt(form, static_cast<int>(header.idFrom) - kFirstId);
  if (!c) return;
  // The subtraction is unsigned, but ControlAt has already made sure the index is in range.
  NativeControl& nc = nf.controls[header.idFrom - kFirstId];
  if (c->Kind == K::ListView) {
    const int selected = static_cast<int>(SendMessageA(nc.hwnd, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    if (header.code == LVN_ITEMCHANGED) {
      c->ItemIndex = nc.shown.ItemIndex = selected;
    } else if (header.code == NM_CLICK) {
      c->ItemIndex = nc.shown.ItemIndex = selected;
      RunHandler(c->OnClick);
    }
  } else if (c->Kind == K::RichEdit && header.code == EN_LINK) {
    auto& link = reinterpret_cast<ENLINK&>(header);
    // Only the button's release opens a link; presses, moves and empty ranges are ignored.
    if (link.msg != WM_LBUTTONUP || link.chrg.cpMax <= link.chrg.cpMin) return;
    // One byte more than the range, for EM_GETTEXTRANGE's terminator; the string is then cut to
    // the count it returns.
    std::string text(static_cast<size_t>(link.chrg.cpMax - link.chrg.cpMin) + 1, '\0');
    TEXTRANGEA range{link.chrg, text.data()};
    text.resize(static_cast<size_t>(SendMessageA(nc.hwnd, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range))));
    if (c->OnURLClick) c->OnURLClick(text);
  }
}

// The popup menu: the entries with a caption; the one without stands for the menu and hears of
// its opening.
void ContextMenu(Form& form, NativeForm& nf, int x, int y, bool track) {
  auto& controls = Backend::ControlsOf(form);
  for (Control& c : controls)
    if (c.Kind == K::MenuItem && c.Caption.empty()) RunHandler(c.OnClick);
  // Without tracking, as for a context menu from the keyboard, only the opening handlers run and
  // no menu is shown.
  if (!track) return;
  HMENU menu = CreatePopupMenu();
  int entries = 0;
  for (size_t i = 0; i < controls.size(); ++i) {
    const Control& c = controls[i];
    if (c.Kind != K::MenuItem || c.Caption.empty() || !c.Visible) continue;
    // An entry's id is its control's id, so the chosen entry comes back as a WM_COMMAND with no
    // sender, which Command treats as a menu command.
    AppendMenuA(menu, MF_STRING | (c.Enabled ? 0 : MF_GRAYED), kFirstId + i, c.Caption.c_str());
    ++entries;
  }
  // Without TPM_RETURNCMD the chosen entry is sent to the form as WM_COMMAND; a menu with no
  // entries is never shown.
  if (entries) TrackPopupMenu(menu, TPM_RIGHTBUTTON, x, y, 0, nf.hwnd, nullptr);
  DestroyMenu(menu);
}

// The window procedure of every form. Until nf->hwnd is set, and once the form has no NativeForm,
// messages go to DefWindowProcA.
LRESULT CALLBACK FormProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTA*>(lparam);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  Form* form = FormOf(hwnd);
  NativeForm* nf = form ? NativeOf(*form) : nullptr;
  if (!form || !nf || nf->hwnd != hwnd) return DefWindowProcA(hwnd, message, wparam, lparam);
  switch (message) {
    case WM_COMMAND:
      // Our own writes to the controls send notifications that must not reach the handlers.
      if (nf->syncing) return 0;
      HandleEvent(*form, [&] { Command(*form, *nf, LOWORD(wparam), HIWORD(wparam), reinterpret_cast<HWND>(lparam)); });
      return 0;
    case WM_NOTIFY:
      if (nf->syncing) return 0;
      HandleEvent(*form, [&] { Notify(*form, *nf, *reinterpret_cast<NMHDR*>(lparam)); });
      return 0;
    case WM_VSCROLL:
      // lparam is non-zero only for a scroll sent by a control. The up-down's position goes into
      // the data and the record, with no handler and no sync.
      if (!nf->syncing && lparam) {
        // An up-down's arrow: its position is the data; the edit it writes into tells its own change.
        for (size_t i = 0; i < nf->controls.size(); ++i)
          if (nf->controls[i].hwnd == reinterpret_cast<HWND>(lparam)) {
            Control& c = Backend::ControlsOf(*form)[i];
            c.Position = nf->controls[i].shown.Position =
                static_cast<int>(SendMessageA(nf->controls[i].hwnd, UDM_GETPOS32, 0, 0));
          }
      }
      return 0;
    case WM_CONTEXTMENU: {
      // An lparam of -1 means the menu was asked for from the keyboard.
      const bool track = lparam != -1;
      HandleEvent(*form, [&] { ContextMenu(*form, *nf, GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam), track); });
      return 0;
    }
    case WM_CLOSE:
      // The close box asks the form to close, and DefWindowProcA is not called, so the window is
      // not destroyed here.
      HandleEvent(*form, [&] { form->Close(); });
      return 0;
    case WM_CTLCOLORSTATIC:
    // Labels and buttons are drawn on the form's colour, through the form's own brush, which
    // NativeForm deletes.
    case WM_CTLCOLORBTN: {
      HDC dc = reinterpret_cast<HDC>(wparam);
      SetBkColor(dc, FormColor(*form));
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      return reinterpret_cast<LRESULT>(nf->brush);
    }
    case WM_ERASEBKGND: {
      RECT r;
      GetClientRect(hwnd, &r);
      FillRect(reinterpret_cast<HDC>(wparam), &r, nf->brush);
      // Non-zero tells the system the background is painted.
      return 1;
    }
    case WM_DRAWITEM: {
      auto& item = *reinterpret_cast<DRAWITEMSTRUCT*>(lparam);
      // Only markup labels are owner drawn; the item's control id leads to the caption to draw.
      if (Control* c = ControlAt(*form, static_cast<int>(item.CtlID) - kFirstId)) DrawMarkup(item, c->Caption, *nf, *form);
      return TRUE;
    }
    default:
      return DefWindowProcA(hwnd, message, wparam, lparam);
  }
}

// Only WM_KEYUP is handled. The control's own procedure runs first, so the key is done with before
// OnKeyUp runs; during syncing the message just passes through. Every other message goes to the
// old procedure unchanged.
LRESULT CALLBACK ControlProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  const auto old = reinterpret_cast<WNDPROC>(GetPropA(hwnd, kOldProc));
  if (message == WM_KEYUP) {
    HWND parent = GetParent(hwnd);
    // A combo box's edit is the child of the combo box.
    if (parent && !FormOf(parent)) {
      // From here on the combo box stands for the key, so its control id finds the data control.
      hwnd = parent;
      parent = GetParent(parent);
    }
    Form* form = parent ? FormOf(parent) : nullptr;
    NativeForm* nf = form ? NativeOf(*form) : nullptr;
    if (nf && !nf->syncing) {
      const LRESULT result = CallWindowProcA(old, hwnd, message, wparam, lparam);
      // An id not of ours, such as the -1 of a label, finds no control and runs no handler.
      const int id = GetDlgCtrlID(hwnd);
      if (Control* c = ControlAt(*form, id - kFirstId); c && c->OnKeyUp)
        HandleEvent(*form, [&] { c->OnKeyUp(static_cast<int>(wparam)); });
      return result;
    }
  }
  if (message == WM_NCDESTROY) {
    // Put back before the last message so that nothing reaches ControlProc after the property is
    // gone.
    SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
    RemovePropA(hwnd, kOldProc);
  }
  return CallWindowProcA(old, hwnd, message, wparam, lparam);
}

// --- Playing a queued action

void Play(Form& form, const UserAction& action) {
  NativeForm& nf = *NativeOf(form);
  const HWND fw = nf.hwnd;
  auto command = [&](int id, int code, HWND from) {
    SendMessageA(fw, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(from));
  };
  switch (action.Kind) {
    case ActionKind::Close:
      SendMessageA(fw, WM_CLOSE, 0, 0);
      return;
    case ActionKind::Answer:
      NoBoxToAnswer(form, action);
    case ActionKind::Inspect:
      if (action.Check) action.Check(form);
      return;
    default:
      break;
  }
  Control& c = ActionTarget(form, action);
  const int index = IndexOf(form, c);
  const int id = kFirstId + index;
  NativeControl& nc = nf.controls[index];
  const HWND h = nc.hwnd;
  switch (action.Kind) {
    // A hot key accepts only a text that ParseShortCut reads; any other text fails the action at
    // once with a UserError.
    case ActionKind::Type:
      if (c.Kind == K::HotKey) {
        WORD hotkey = 0;
        if (!ParseShortCut(action.Text, hotkey))
          throw UserError("cannot " + DescribeAction(action) + ": it is no shortcut");
        Syncing guard(nf);
        SendMessageA(h, HKM_SETHOTKEY, hotkey, 0);
      } else {
        Syncing guard(nf);
        SetWindowTextA(h, action.Text.c_str());
      }
      // Command then reads the new text back from the control, for a hot key through
      // HKM_GETHOTKEY.
      command(id, c.Kind == K::ComboBox ? CBN_EDITCHANGE : EN_CHANGE, h);
      return;
    case ActionKind::Click:
      switch (c.Kind) {
        case K::Button:
        case K::CheckBox:
          // BM_CLICK makes the button send its own BN_CLICKED; an auto check box toggles first.
          SendMessageA(h, BM_CLICK, 0, 0);
          return;
        case K::Label:
          command(id, STN_CLICKED, h);
          return;
        case K::MenuItem:
          // The caption-less item is played as a keyboard context menu, which runs only the
          // opening handlers; an entry is played as the menu command that choosing it sends.
          if (c.Caption.empty())
            SendMessageA(fw, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(fw), -1);
          else
            command(id, 0, nullptr);
          return;
        case K::ListView: {
          NMITEMACTIVATE click{};
          click.hdr = {h, static_cast<UINT_PTR>(id), static_cast<UINT>(NM_CLICK)};
          // The click carries the row now selected, as Notify reads it back.
          click.iItem = static_cast<int>(SendMessageA(h, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
          SendMessageA(fw, WM_NOTIFY, id, reinterpret_cast<LPARAM>(&click));
          return;
        }
        default:
          return;
      }
    case ActionKind::Select:
      // The selection is set under the guard, so its LVN_ITEMCHANGED is dropped; the NM_CLICK sent
      // next stores it and runs OnClick. A negative row leaves no row selected.
      if (c.Kind == K::ListView) {
        {
          Syncing guard(nf);
          LVITEMA clear{};
          clear.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
          SendMessageA(h, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&clear));
          if (action.Row >= 0) {
            LVITEMA select{};
            select.stateMask = select.state = LVIS_SELECTED | LVIS_FOCUSED;
            SendMessageA(h, LVM_SETITEMSTATE, action.Row, reinterpret_cast<LPARAM>(&select));
          }
        }
        NMITEMACTIVATE click{};
        click.hdr = {h, static_cast<UINT_PTR>(id), static_cast<UINT>(NM_CLICK)};
        click.iItem = action.Row;
        SendMessageA(fw, WM_NOTIFY, id, reinterpret_cast<LPARAM>(&click));
      } else {
        const bool combo = c.Kind == K::ComboBox;
        {
          Syncing guard(nf);
          SendMessageA(h, combo ? CB_SETCURSEL : LB_SETCURSEL, action.Row, 0);
        }
        command(id, combo ? CBN_SELCHANGE : LBN_SELCHANGE, h);
      }
      return;
    case ActionKind::ReleaseKey:
      // Sent straight to the control, so ControlProc runs the control's own procedure and then
      // OnKeyUp.
      SendMessageA(h, WM_KEYUP, static_cast<WPARAM>(action.Key), 0xC0000001);
      return;
    case ActionKind::ClickLink: {
      // Searches the whole text, from 0 to the end, for the link's first occurrence, and sends an
      // EN_LINK over that range as a release of the mouse button; Notify then reads the link's
      // text back from the same range.
      FINDTEXTA find{{0, -1}, action.Text.c_str()};
      const LRESULT at = SendMessageA(h, EM_FINDTEXT, FR_DOWN, reinterpret_cast<LPARAM>(&find));
      if (at < 0) throw UserError("cannot " + DescribeAction(action) + ": it shows no such link");
      ENLINK link{};
      link.nmhdr = {h, static_cast<UINT_PTR>(id), static_cast<UINT>(EN_LINK)};
      link.msg = WM_LBUTTONUP;
      link.chrg = {static_cast<LONG>(at), static_cast<LONG>(at + action.Text.size())};
      SendMessageA(fw, WM_NOTIFY, id, reinterpret_cast<LPARAM>(&link));
      return;
    }
    default:
      return;
  }
}

// --- Message boxes

UINT BoxFlags(const platform::MessageBoxRequest& box) {
  using platform::MsgButtons;
  using platform::MsgIcon;
  UINT flags = 0;
  switch (box.buttons) {
    case MsgButtons::Ok:
      flags = MB_OK;
      break;
    case MsgButtons::OkCancel:
      flags = MB_OKCANCEL;
      break;
    case MsgButtons::YesNo:
      flags = MB_YESNO;
      break;
    case MsgButtons::YesNoCancel:
      flags = MB_YESNOCANCEL;
      break;
  }
  switch (box.icon) {
    case MsgIcon::None:
      break;
    case MsgIcon::Information:
      flags |= MB_ICONINFORMATION;
      break;
    case MsgIcon::Warning:
      flags |= MB_ICONWARNING;
      break;
    case MsgIcon::Error:
      flags |= MB_ICONERROR;
      break;
    case MsgIcon::Question:
      flags |= MB_ICONQUESTION;
      break;
  }
  return flags;
}

// Any answer not listed gives IDOK.
int ButtonId(platform::MsgResult answer) {
  switch (answer) {
    case platform::MsgResult::Ok:
      return IDOK;
    case platform::MsgResult::Cancel:
      return IDCANCEL;
    case platform::MsgResult::Yes:
      return IDYES;
    case platform::MsgResult::No:
      return IDNO;
  }
  return IDOK;
}

// Any id but Yes, No or Cancel, IDOK among them, counts as Ok.
platform::MsgResult AnswerOf(int id) {
  switch (id) {
    case IDYES:
      return platform::MsgResult::Yes;
    case IDNO:
      return platform::MsgResult::No;
    case IDCANCEL:
      return platform::MsgResult::Cancel;
    default:
      return platform::MsgResult::Ok;
  }
}

// The button that a test's answer presses in the next message box.
thread_local HHOOK answerHook = nullptr;
thread_local int answerId = 0;

// Waits for the message box to be activated, which the class "#32770" of system dialogs tells
// apart. It posts rather than sends the button's click, so the box gets it from its own loop once
// it is up. It unhooks itself at once, so that no later dialog is pressed.
LRESULT CALLBACK PressAnswer(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HCBT_ACTIVATE) {
    const HWND box = reinterpret_cast<HWND>(wparam);
    char cls[16] = {};
    GetClassNameA(box, cls, sizeof cls);
    if (std::strcmp(cls, "#32770") == 0) {
      PostMessageA(box, WM_COMMAND, MAKEWPARAM(answerId, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(box, answerId)));
      UnhookWindowsHookEx(answerHook);
      answerHook = nullptr;
    }
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

// Without a test user, the box is recorded in the user's boxes and log and then shown for the
// person to answer. With one, the answer is taken from the queue first, and the hook presses its
// button in the real box; the box's own result is not used.
platform::MsgResult ShowBox(Application& app, const platform::MessageBoxRequest& box) {
  User& user = TheUser();
  // The window the box belongs to: the application window the host gave, else our form on top.
  HWND owner = reinterpret_cast<HWND>(app.OwnerHandle);
  // A handle that no longer names a window is dropped, and the top form's window takes its place
  // if it has one.
  if (!owner || !IsWindow(owner)) {
    owner = nullptr;
    if (Form* top = app.ActiveForm())
      if (NativeForm* nf = NativeOf(*top)) owner = nf->hwnd;
  }
  if (!user.Installed()) {
    user.Boxes.push_back(box);
    user.Log.push_back("box " + box.caption + ": " + box.text);
    // MB_TASKMODAL keeps the thread's other windows from input while the box is up.
    return AnswerOf(MessageBoxA(owner, box.text.c_str(), box.caption.c_str(), BoxFlags(box) | MB_TASKMODAL));
  }
  const platform::MsgResult answer = user.AnswerBox(box);
  answerId = ButtonId(answer);
  answerHook = SetWindowsHookExA(WH_CBT, PressAnswer, nullptr, GetCurrentThreadId());
  MessageBoxA(owner, box.text.c_str(), box.caption.c_str(), BoxFlags(box));
  // Still hooked only if no dialog was activated; the hook is removed so it cannot press a later
  // box.
  if (answerHook) {
    UnhookWindowsHookEx(answerHook);
    answerHook = nullptr;
  }
  return answer;
}

}  // namespace

// --- The backend's hooks

void Backend::Started(Application& app) {
  // From here on, every message box asked through platform comes here. The lambda holds the
  // application by reference, so the application must outlive the responder.
  platform::SetMessageBoxResponder([&app](const platform::MessageBoxRequest& box) { return ShowBox(app, box); });
}

void Backend::Shown(Form& form) {
  // The window is made on the first show only; later shows reuse it.
  if (!NativeOf(form)) CreateWindowOf(form);
  NativeForm& nf = *NativeOf(form);
  SyncForm(form);
  // The sync comes before the show, so the window appears with the data's present state;
  // UpdateWindow then paints it at once.
  ShowWindow(nf.hwnd, SW_SHOW);
  SetForegroundWindow(nf.hwnd);
  UpdateWindow(nf.hwnd);
}

void Backend::Hidden(Form& form) {
  if (NativeForm* nf = NativeOf(form)) ShowWindow(nf->hwnd, SW_HIDE);
}

void Backend::ModalStarted(Form& form) {
  NativeForm* nf = NativeOf(form);
  if (!nf) return;
  // The other windows of the application, and the host's, wait until the dialog closes.
  std::vector<HWND> others;
  // The owner is disabled too, as are the other visible forms that have a window.
  if (HWND owner = OwnerWindow(form)) others.push_back(owner);
  for (Form* other : Forms(AppOf(form)))
    if (other != &form && other->Visible())
      if (NativeForm* o = NativeOf(*other)) others.push_back(o->hwnd);
  // Windows already disabled are left alone and not recorded, so ModalEnded leaves them disabled.
  for (HWND w : others)
    if (IsWindowEnabled(w)) {
      EnableWindow(w, FALSE);
      nf->disabled.push_back(w);
    }
}

void Backend::ModalEnded(Form& form) {
  NativeForm* nf = NativeOf(form);
  if (!nf) return;
  // A window destroyed in the meantime is skipped.
  for (HWND w : nf->disabled)
    if (IsWindow(w)) EnableWindow(w, TRUE);
  nf->disabled.clear();
}

void Backend::Destroyed(Form& form) {
  // Deleting the NativeForm destroys its window, controls and GDI objects.
  delete NativeOf(form);
  Native(form) = nullptr;
}

void Backend::Repaint(Form& form) {
  SyncForm(form);
  if (NativeForm* nf = NativeOf(form)) UpdateWindow(nf->hwnd);
}

// Measured on a memory DC with a font made like the form's, so no window is needed; the width is
// in pixels.
int Backend::TextWidth(Form& form, std::string_view text, bool bold) {
  HFONT font = CreateFontA(form.FontHeight, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                           form.FontName.c_str());
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(font);
  return size.cx;
}

// Reads what the control's window shows now, not the data; empty while the control has no window.
std::string Backend::ShownText(Form& form, Control& control) {
  NativeForm* nf = NativeOf(form);
  const int index = IndexOf(form, control);
  if (!nf || index < 0 || index >= static_cast<int>(nf->controls.size()) || !nf->controls[index].hwnd) return {};
  const HWND h = nf->controls[index].hwnd;
  switch (control.Kind) {
    case K::UpDown:
      return std::to_string(SendMessageA(h, UDM_GETPOS32, 0, 0));
    case K::ProgressBar:
      return std::to_string(SendMessageA(h, PBM_GETPOS, 0, 0));
    case K::HotKey:
      return ShortCutText(static_cast<WORD>(SendMessageA(h, HKM_GETHOTKEY, 0, 0)));
    // The first column of the first selected row, at most 511 characters; empty with no selection.
    case K::ListView: {
      const int selected = static_cast<int>(SendMessageA(h, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
      if (selected < 0) return {};
      char text[512] = {};
      LVITEMA item{};
      item.pszText = text;
      item.cchTextMax = sizeof text;
      SendMessageA(h, LVM_GETITEMTEXTA, selected, reinterpret_cast<LPARAM>(&item));
      return text;
    }
    default:
      return WindowText(h);
  }
}

namespace {

// Dispatches the thread's waiting messages, all of them; false when there were none.
bool DispatchWaiting(Application& app) {
  MSG msg;
  bool any = false;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    any = true;
    // WM_QUIT is posted again and the loop ends, so the outer loop still sees it.
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    // Tab and the arrow keys move between a form's controls.
    HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
    Form* form = root ? FormOf(root) : nullptr;
    // Tab and arrow handling is given only to the windows of live forms; message boxes and the
    // host's windows are dispatched as usual.
    const bool ours = form && StillLive(app, form);
    if (!ours || !IsDialogMessageA(root, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    // Checked after each message, so a kept failure is raised as soon as the message that caused
    // it returns into this loop.
    RaisePending();
  }
  return any;
}

// Plays a queued action on the form on top, with what it makes happen.
void PlayOnTop(Application& app, const UserAction& action) {
  // With no form shown, the action fails with a UserError.
  Form* form = app.ActiveForm();
  if (!form) throw UserError("no form is shown to " + DescribeAction(action));
  Play(*form, action);
  // A failure of the played handlers is raised before anything more is synced or dispatched.
  RaisePending();
  SyncAll(app);
  DispatchWaiting(app);
}

}  // namespace

// One step of the loop: sync, dispatch the waiting messages, then under a test play the next
// queued action on the top form. Without a test, it blocks until a message comes when there were
// none. It syncs again at the end.
void Application::ProcessMessages() {
  SyncAll(*this);
  const bool any = DispatchWaiting(*this);
  User& user = TheUser();
  if (user.Installed()) {
    Form* form = ActiveForm();
    PlayOnTop(*this, user.Next(form ? FormTitle(*form) : std::string("the application")));
  } else if (!any) {
    WaitMessage();
    DispatchWaiting(*this);
  }
  SyncAll(*this);
}

// Never blocks: it dispatches what is waiting and plays an action only when NextMeanwhile gives
// one.
void Application::DispatchPending() {
  SyncAll(*this);
  DispatchWaiting(*this);
  User& user = TheUser();
  UserAction action;
  if (user.Installed() && user.NextMeanwhile(action)) PlayOnTop(*this, action);
  SyncAll(*this);
}

}  // namespace ui
