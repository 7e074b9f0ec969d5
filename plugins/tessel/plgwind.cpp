#include "plugins/tessel/plgwind.h"

#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/strings.h"
#include "plugins/common/pluginfunc.h"

namespace tessel {

std::string PluginBasePath;
Tplgwnd* PluginWindow = nullptr;

namespace {

// The code and the export-list entry of one optional entry point. "\n" stands for a line break
// here and becomes one when the template is filled.
struct Snippet {
  const char* insertPlaceholder;
  const char* insertText;
  const char* listPlaceholder;
  const char* listText;
};

const Snippet kPluginConfig{
    "<insert_pluginconfig>",
    "// This procedure defines the code for launching a configuration dialog box\\n"
    "procedure PluginConfig (basepath: shortstring); stdcall;\\nbegin\\nend;\\n",
    "<pluginconfig>", "PluginConfig,"};
const Snippet kPluginClose{
    "<insert_pluginclose>",
    "// This procedure is called when the host application is\\n"
    "// being closed. Here you should make sure the plugin\\n"
    "// closes all windows it has opened.\\n"
    "procedure PluginClose; stdcall;\\nbegin\\nend;\\n",
    "<pluginclose>", "PluginClose,"};
const Snippet kPluginUpdate{
    "<insert_pluginupdate>",
    "// This procedure is called when the plugin needs to update its display\\n"
    "// due to changes made to the dialogue\\n//\\n"
    "procedure PluginUpdate; stdcall;\\nbegin\\nend;\\n",
    "<pluginupdate>", "PluginUpdate,"};
const Snippet kDebugIntercept{
    "<insert_debugintercept>",
    "// This function is used when you want to receive debug messages from the\\n"
    "// host application\\n//\\n"
    "procedure DebugIntercept (msg: pchar); stdcall;\\nbegin\\nend;",
    "<debugintercept>", "DebugIntercept,"};

// Where a placeholder stands in the project source, by the Pascal text around it.
enum class PascalContext { Code, Literal, BraceComment, StarComment, LineComment };

// A line break of the filled text: CR LF, CR, LF, or the two characters backslash and n.
size_t LineBreakAt(std::string_view text, size_t i) {
  if (i >= text.size()) return 0;
  if (text[i] == '\r') return i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
  if (text[i] == '\n') return 1;
  return text.compare(i, 2, "\\n") == 0 ? 2 : 0;
}

// Moves past the template's character at i (two where they belong together: a doubled quote in
// a literal, the "*)" that ends a comment, a line break of two) and follows the Pascal context;
// the number of characters passed.
size_t PassTemplateText(std::string_view text, size_t i, PascalContext& at) {
  const char c = text[i];
  const char next = i + 1 < text.size() ? text[i + 1] : '\0';
  if (const size_t lineBreak = LineBreakAt(text, i)) {
    if (at == PascalContext::Literal || at == PascalContext::LineComment) at = PascalContext::Code;
    return lineBreak;
  }
  switch (at) {
    case PascalContext::Code:
      if (c == '\'') at = PascalContext::Literal;
      else if (c == '{') at = PascalContext::BraceComment;
      else if (c == '(' && next == '*') return at = PascalContext::StarComment, 2;
      else if (c == '/' && next == '/') return at = PascalContext::LineComment, 2;
      break;
    case PascalContext::Literal:
      if (c == '\'' && next == '\'') return 2;
      if (c == '\'') at = PascalContext::Code;
      break;
    case PascalContext::BraceComment:
      if (c == '}') at = PascalContext::Code;
      break;
    case PascalContext::StarComment:
      if (c == '*' && next == ')') return at = PascalContext::Code, 2;
      break;
    case PascalContext::LineComment:
      break;
  }
  return 1;
}

// A text the user typed, as it stands at its place in the template, so that it can end neither
// its literal nor its comment: in a string literal a quote is doubled and a line break leaves the
// literal for the character codes and reopens it; in a { } comment a '}' becomes ')'; in a (* *)
// comment a '*' that a ')' follows (in the text, or in the template right after it) gets a blank
// after it; in a line comment every line break goes on with "//" on the next line. Elsewhere every
// line break the user typed (a real one, or backslash and n) is one CR LF. A text without these
// characters stands as typed.
std::string TypedText(std::string_view value, PascalContext at, char after) {
  std::string out;
  for (size_t i = 0; i < value.size();) {
    const char c = value[i];
    const char next = i + 1 < value.size() ? value[i + 1] : after;
    if (const size_t lineBreak = LineBreakAt(value, i)) {
      if (at == PascalContext::Literal)
        out += value[i] == '\r' && lineBreak == 1 ? "'#13'" : value[i] == '\n' ? "'#10'" : "'#13#10'";
      else
        out += at == PascalContext::LineComment ? "\r\n//" : "\r\n";
      i += lineBreak;
      continue;
    }
    if (at == PascalContext::Literal && c == '\'') out += "''";
    else if (at == PascalContext::BraceComment && c == '}') out += ')';
    else if (at == PascalContext::StarComment && c == '*' && next == ')') out += "* ";
    else out += c;
    ++i;
  }
  return out;
}

// What one placeholder becomes: a text the user typed, or a text of the generator whose
// backslash-n pairs are its line breaks.
struct Fill {
  std::string_view placeholder;
  std::string_view value;
  bool typed;
};

std::vector<Fill> Fills(const TemplateValues& v) {
  std::vector<Fill> fills = {
      {"<shortcut>", v.ShortCut, true},    {"<pluginname>", v.PluginName, true},
      {"<author>", v.Author, true},        {"<plugindesc>", v.PluginDesc, true},
      {"<pluginappdesc>", v.AppDesc, true}, {"<libname>", v.LibName, true},
  };
  const std::pair<const Snippet*, bool> snippets[] = {
      {&kPluginConfig, v.PluginConfig}, {&kPluginClose, v.PluginClose},
      {&kPluginUpdate, v.PluginUpdate}, {&kDebugIntercept, v.DebugIntercept}};
  for (const auto& [snippet, ticked] : snippets) {
    fills.push_back({snippet->insertPlaceholder, ticked ? snippet->insertText : "", false});
    fills.push_back({snippet->listPlaceholder, ticked ? snippet->listText : "", false});
  }
  fills.push_back({"<addtomenu>", v.AddToMenu ? "True" : "False", false});
  return fills;
}

const Fill* FillAt(const std::vector<Fill>& fills, std::string_view text, size_t i) {
  for (const Fill& f : fills)
    if (text.compare(i, f.placeholder.size(), f.placeholder) == 0) return &f;
  return nullptr;
}

// Walks the template once: each placeholder handed to onFill with the Pascal context it stands
// in, the template's own text to onText with the context it leaves.
template <typename OnFill, typename OnText>
void WalkTemplate(std::string_view text, const std::vector<Fill>& fills, OnFill onFill, OnText onText) {
  PascalContext at = PascalContext::Code;
  for (size_t i = 0; i < text.size();) {
    if (const Fill* f = FillAt(fills, text, i)) {
      i += f->placeholder.size();
      onFill(*f, at, i < text.size() ? text[i] : '\0');
      continue;
    }
    const PascalContext before = at;
    const size_t n = PassTemplateText(text, i, at);
    onText(text.substr(i, n), before);
    i += n;
  }
}

// The words a library cannot be named: Free Pascal's and Delphi's reserved words, lower case.
const std::set<std::string, std::less<>>& ReservedWords() {
  static const std::set<std::string, std::less<>> words = {
      "absolute", "and", "array", "as", "asm", "begin", "bitpacked", "case", "class", "const", "constref",
      "constructor", "destructor", "dispinterface", "dispose", "div", "do", "downto", "else", "end", "except",
      "exit", "exports", "false", "file", "finalization", "finally", "for", "function", "goto", "if",
      "implementation", "in", "inherited", "initialization", "inline", "interface", "is", "label", "library",
      "mod", "new", "nil", "not", "object", "of", "on", "operator", "or", "otherwise", "out", "packed",
      "procedure", "program", "property", "raise", "record", "reintroduce", "repeat", "resourcestring",
      "self", "set", "shl", "shr", "string", "then", "threadvar", "to", "true", "try", "type", "unit",
      "until", "uses", "var", "while", "with", "xor"};
  return words;
}

// The units a plug-in project may link besides those its template names: the ones Free Pascal
// and Delphi always link, the run-time library's units that those and the template's usual units
// (SysUtils, Classes, Forms) pull in on Windows and on Unix, and the framework's units behind
// Forms. A library of such a name clashes with the unit at the link step (Free Pascal's
// "multiple definition of `_$SYSTEM$_Ld2'") or as a duplicate identifier. Lower case.
const std::set<std::string, std::less<>>& LinkedUnits() {
  static const std::set<std::string, std::less<>> units = {
      // always linked, and the start-up code
      "system", "sysinit", "sysinitpas", "sysinitcyg", "sysinitgprof", "objpas", "fpintres", "si_prc", "si_c",
      "si_dll", "si_g", "cmem", "heaptrc", "lineinfo", "lnfodwrf", "sharemem",
      // the run-time library
      "sysutils", "sysconst", "classes", "types", "typinfo", "rtlconsts", "math", "strings", "strutils",
      "variants", "varutils", "character", "unicodedata", "sortbase", "ctypes", "dos", "dynlibs", "contnrs",
      "syncobjs", "inifiles", "registry", "masks", "fgl", "getopts", "charset", "cpall", "fpwidestring",
      // Unix
      "baseunix", "unix", "unixtype", "unixutil", "syscall", "linux", "errors", "initc", "dl", "termio",
      "cthreads", "cwstring", "unixcp", "pthreads",
      // Windows
      "windows", "messages", "winsock", "winsock2", "activex", "comobj", "ole2", "oleserver", "shellapi",
      "shlobj", "commctrl", "commdlg", "windirs", "winspool", "mmsystem", "imm", "richedit", "uxtheme",
      "multimon", "dwmapi", "flatsb", "dlgs", "winsysut", "wininet", "winver",
      // the framework behind Forms (VCL and LCL)
      "forms", "controls", "graphics", "menus", "stdctrls", "extctrls", "dialogs", "buttons", "comctrls",
      "consts", "imglist", "actnlist", "helpintfs", "themes", "clipbrd", "printers", "graphutil",
      "interfaces", "lclintf", "lcltype", "lclproc", "lclstrconsts", "lresources", "lmessages", "graphtype",
      "intfgraphics", "widgetset", "interfacebase", "lazutf8", "lazfileutils", "lazutilities", "fileutil"};
  return units;
}

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsIdentifierChar(char c) { return IsLetter(c) || IsDigit(c) || c == '_'; }

// The identifiers of a Pascal text's code (outside comments, literals and the placeholders), lower
// case as the language compares them; a number's letters ($FF, 1E5, #13) are no identifier.
void AddCodeIdentifiers(std::string_view text, std::set<std::string, std::less<>>& names) {
  std::string word;
  bool inNumber = false;
  const auto end = [&] {
    if (!word.empty() && !inNumber) names.insert(platform::LowerCase(word));
    word.clear();
    inNumber = false;
  };
  WalkTemplate(text, Fills(TemplateValues()), [](const Fill&, PascalContext, char) {},
               [&](std::string_view piece, PascalContext at) {
                 if (at != PascalContext::Code || piece.size() != 1 || !IsIdentifierChar(piece[0])) {
                   end();
                   inNumber = at == PascalContext::Code && piece.size() == 1 && (piece[0] == '$' || piece[0] == '#');
                   if (inNumber) word = piece;
                   return;
                 }
                 if (word.empty()) inNumber = IsDigit(piece[0]);
                 word += piece;
               });
  end();
}

}  // namespace

std::string FillPluginTemplate(const std::string& templateText, const TemplateValues& values) {
  // One pass: what a placeholder becomes is never searched for placeholders again, and a
  // backslash-n pair is a line break only within one text (the template's, a snippet's, a typed
  // one), never one made of the end of one and the start of the next.
  std::string out;
  WalkTemplate(
      templateText, Fills(values),
      [&](const Fill& f, PascalContext at, char after) {
        out += f.typed ? TypedText(f.value, at, after) : platform::ReplaceAll(f.value, "\\n", "\r\n");
      },
      [&](std::string_view piece, PascalContext) { out += piece == "\\n" ? "\r\n" : std::string(piece); });
  return platform::JoinLines(platform::SplitLines(out));
}

std::string LibraryName(const std::string& outputFile, const std::string& templateText) {
  // The file name's letters, digits and "_", each run of other characters one "_" (a letter of
  // another alphabet too: Pascal's identifiers are ASCII).
  std::string name;
  bool any = false;
  for (char c : platform::ChangeFileExt(platform::ExtractFileName(outputFile), "")) {
    if (IsIdentifierChar(c)) {
      name += c;
      any = any || c != '_';
    } else if (name.empty() || name.back() != '_') {
      name += '_';
    }
  }
  if (!any) return "";
  name = name.substr(0, kMaxLibraryName - 1);
  // A name that the template's code or a snippet uses would be taken for the library there, a
  // unit the project links clashes with it, and a reserved word or a leading digit is no name at
  // all.
  std::set<std::string, std::less<>> taken = ReservedWords();
  taken.insert(LinkedUnits().begin(), LinkedUnits().end());
  AddCodeIdentifiers(templateText, taken);
  for (const Snippet* s : {&kPluginConfig, &kPluginClose, &kPluginUpdate, &kDebugIntercept})
    AddCodeIdentifiers(platform::ReplaceAll(s->insertText, "\\n", "\r\n"), taken);
  if (IsDigit(name.front())) name.insert(0, "_");
  while (taken.count(platform::LowerCase(name)) && name.size() < kMaxLibraryName) name.insert(0, "_");
  return taken.count(platform::LowerCase(name)) ? "" : name;
}

Tplgwnd::Tplgwnd() : Form("plgwnd", "Plugin helper") {
  using ui::ControlKind;
  Position = ui::FormPosition::ScreenCenter;
  Add(ControlKind::Edit, "plgName").Label = "Name for new plugin:";
  Add(ControlKind::Memo, "plgdesc").Label = "Description\r\n(for source code comments)";
  Add(ControlKind::Edit, "appdesc").Label = "Description\r\n(for application)";
  Add(ControlKind::Edit, "auth").Label = "Author";
  Add(ControlKind::CheckBox, "CheckBox2", "Allow plugin to refresh data");
  Add(ControlKind::CheckBox, "CheckBox3", "Allow plugin to close its windows");
  Add(ControlKind::CheckBox, "CheckBox4", "Allow plugin to receive debug messages from the host application");
  Add(ControlKind::CheckBox, "CheckBox5", "Allow plugin to be configured");
  Add(ControlKind::HotKey, "JvHotKey1").Label = "Shortcut";
  Add(ControlKind::CheckBox, "CheckBox1", "Plugin can be added to the Plugins-menu");
  ui::Control& output = Add(ControlKind::FileEdit, "output");
  output.Label = "Output project file";
  output.Filter = "Delphi project files (*.dpr)|*.dpr";
  output.DefaultExt = "dpr";
  output.SaveDialog = true;
  Add(ControlKind::Button, "Button1", "OK").OnClick = [this] { Button1Click(); };
  Add(ControlKind::Button, "Button2", "Cancel").ModalResult = ui::Result::Cancel;
  ClientWidth = 520;
  ClientHeight = 374;
  Border = ui::FormBorder::Dialog;
  // The texts in labelled rows, the entry points to tick below them, then shortcut and output.
  LayOut({
      {"plgName", {176, 8, 336, 21}, {8, 12, 160, 13}},
      {"plgdesc", {176, 37, 336, 58}, {8, 41, 160, 26}},
      {"appdesc", {176, 103, 336, 21}, {8, 101, 160, 26}},
      {"auth", {176, 135, 336, 21}, {8, 139, 160, 13}},
      {"CheckBox2", {8, 166, 504, 17}},
      {"CheckBox3", {8, 187, 504, 17}},
      {"CheckBox4", {8, 208, 504, 17}},
      {"CheckBox5", {8, 229, 504, 17}},
      {"JvHotKey1", {176, 254, 150, 21}, {8, 258, 160, 13}},
      {"CheckBox1", {8, 283, 504, 17}},
      {"output", {176, 308, 336, 21}, {8, 312, 160, 13}},
      {"Button1", {356, 341, 75, 25}},
      {"Button2", {437, 341, 75, 25}},
  });
}

TemplateValues Tplgwnd::Values(const std::string& templateText) {
  Tplgwnd& f = *this;
  TemplateValues v;
  v.ShortCut = f["JvHotKey1"].Text;
  v.PluginName = f["plgName"].Text;
  v.Author = f["auth"].Text;
  v.PluginDesc = f["plgdesc"].Text;
  v.AppDesc = f["appdesc"].Text;
  v.LibName = LibraryName(f["output"].Text, templateText);
  v.PluginUpdate = f["CheckBox2"].Checked;
  v.PluginClose = f["CheckBox3"].Checked;
  v.DebugIntercept = f["CheckBox4"].Checked;
  v.PluginConfig = f["CheckBox5"].Checked;
  v.AddToMenu = f["CheckBox1"].Checked;
  return v;
}

void Tplgwnd::Button1Click() {
  const std::string outputFile = (*this)["output"].Text;
  const auto warn = [this](const std::string& text) {
    platform::ShowMessageBox(text, Caption, platform::MsgIcon::Warning, platform::MsgButtons::Ok);
  };
  if (outputFile.empty())
    return warn("Can't save plugin project if you have not specified an output filename!");
  const std::string templateText =
      platform::ReadFileBytes(pluginfunc::PluginFile(PluginBasePath, "Plugintemplate.txt"));
  const TemplateValues values = Values(templateText);
  // The file keeps the name the user chose; the library inside needs a Pascal name.
  if (values.LibName.empty())
    return warn("Can't make a library name from the output filename \"" +
                platform::ExtractFileName(outputFile) +
                "\": it needs a letter or a digit, and a name that is not a word of the language!");
  platform::WriteFileBytes(outputFile, FillPluginTemplate(templateText, values));
  ModalResult = ui::Result::Ok;
}

void RunPluginWindow(const std::string& basepath) {
  auto window = std::make_unique<Tplgwnd>();
  PluginWindow = window.get();
  PluginBasePath = basepath.substr(0, 255);
  struct Forget {
    ~Forget() { PluginWindow = nullptr; }
  } forget;
  window->ShowModal();
}

}  // namespace tessel
