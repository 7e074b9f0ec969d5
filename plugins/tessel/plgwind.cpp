#include "plugins/tessel/plgwind.h"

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

// One replacement step: every occurrence, then the text split into lines and joined anew.
void Replace(std::string& text, std::string_view placeholder, std::string_view with) {
  text = platform::JoinLines(platform::SplitLines(platform::ReplaceAll(text, placeholder, with)));
}

// Where a placeholder stands in the project source, by the Pascal text around it.
enum class PascalContext { Code, Literal, BraceComment, StarComment, LineComment };

// A user's text inside a Pascal string literal: a quote is doubled, and a line break (typed, or
// the two characters backslash and n, which would become one later) leaves the literal for the
// character codes and reopens it, so that the literal stays on its line.
std::string PascalLiteralText(std::string_view value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '\'') {
      out += "''";
    } else if ((c == '\r' && i + 1 < value.size() && value[i + 1] == '\n') ||
               (c == '\\' && i + 1 < value.size() && value[i + 1] == 'n')) {
      out += "'#13#10'";
      ++i;
    } else if (c == '\r' || c == '\n') {
      out += c == '\r' ? "'#13'" : "'#10'";
    } else {
      out += c;
    }
  }
  return out;
}

// A user's text inside a comment of the template, so that it cannot end the comment and turn
// the rest into code: in a { } comment a '}' becomes ')'; in a (* *) comment a '*' that a ')'
// follows (in the text, or in the template right after it) gets a blank after it; in a line
// comment every line break (typed, or backslash and n, which becomes one later) goes on with
// "//" on the next line. A text without these stands as typed.
std::string PascalCommentText(std::string_view value, PascalContext at, char after) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    const char next = i + 1 < value.size() ? value[i + 1] : after;
    if (at == PascalContext::BraceComment && c == '}') {
      out += ')';
    } else if (at == PascalContext::StarComment && c == '*' && next == ')') {
      out += "* ";
    } else if (at == PascalContext::LineComment && (c == '\r' || c == '\n' || (c == '\\' && next == 'n'))) {
      if ((c == '\r' && next == '\n') || c == '\\') ++i;
      out += c == '\\' ? "\\n//" : "\r\n//";
    } else {
      out += c;
    }
  }
  return out;
}

// A replacement step for a text the user typed: inside a string literal of the template it is
// written as PascalLiteralText, inside a comment as PascalCommentText, in code as it stands.
void ReplaceUserText(std::string& text, std::string_view placeholder, std::string_view value) {
  const std::string literal = PascalLiteralText(value);
  std::string out;
  PascalContext at = PascalContext::Code;
  for (size_t i = 0; i < text.size();) {
    if (text.compare(i, placeholder.size(), placeholder) == 0) {
      i += placeholder.size();
      if (at == PascalContext::Literal)
        out += literal;
      else if (at == PascalContext::Code)
        out += value;
      else
        out += PascalCommentText(value, at, i < text.size() ? text[i] : '\0');
      continue;
    }
    const char c = text[i];
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    switch (at) {
      case PascalContext::Code:
        if (c == '\'') at = PascalContext::Literal;
        else if (c == '{') at = PascalContext::BraceComment;
        else if (c == '(' && next == '*') at = PascalContext::StarComment;
        else if (c == '/' && next == '/') at = PascalContext::LineComment;
        break;
      case PascalContext::Literal:
        if (c == '\'' && next == '\'') {
          out += c;
          ++i;
        } else if (c == '\'' || c == '\r' || c == '\n') {
          at = PascalContext::Code;
        }
        break;
      case PascalContext::BraceComment:
        if (c == '}') at = PascalContext::Code;
        break;
      case PascalContext::StarComment:
        if (c == '*' && next == ')') {
          out += c;
          ++i;
          at = PascalContext::Code;
        }
        break;
      case PascalContext::LineComment:
        if (c == '\r' || c == '\n') at = PascalContext::Code;
        break;
    }
    out += text[i++];
  }
  text = platform::JoinLines(platform::SplitLines(out));
}

void ReplaceSnippet(std::string& text, const Snippet& snippet, bool ticked) {
  Replace(text, snippet.insertPlaceholder, ticked ? snippet.insertText : "");
  Replace(text, snippet.listPlaceholder, ticked ? snippet.listText : "");
}

}  // namespace

std::string FillPluginTemplate(const std::string& templateText, const TemplateValues& values) {
  std::string text = platform::JoinLines(platform::SplitLines(templateText));
  ReplaceUserText(text, "<shortcut>", values.ShortCut);
  ReplaceUserText(text, "<pluginname>", values.PluginName);
  ReplaceUserText(text, "<author>", values.Author);
  ReplaceUserText(text, "<plugindesc>", values.PluginDesc);
  ReplaceUserText(text, "<pluginappdesc>", values.AppDesc);
  ReplaceUserText(text, "<libname>", values.LibName);
  ReplaceSnippet(text, kPluginConfig, values.PluginConfig);
  ReplaceSnippet(text, kPluginClose, values.PluginClose);
  ReplaceSnippet(text, kPluginUpdate, values.PluginUpdate);
  ReplaceSnippet(text, kDebugIntercept, values.DebugIntercept);
  Replace(text, "\\n", "\r\n");
  Replace(text, "<addtomenu>", values.AddToMenu ? "True" : "False");
  return text;
}

std::string LibraryName(const std::string& outputFile) {
  return platform::ChangeFileExt(platform::ExtractFileName(outputFile), "");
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

TemplateValues Tplgwnd::Values() {
  Tplgwnd& f = *this;
  TemplateValues v;
  v.ShortCut = f["JvHotKey1"].Text;
  v.PluginName = f["plgName"].Text;
  v.Author = f["auth"].Text;
  v.PluginDesc = f["plgdesc"].Text;
  v.AppDesc = f["appdesc"].Text;
  v.LibName = LibraryName(f["output"].Text);
  v.PluginUpdate = f["CheckBox2"].Checked;
  v.PluginClose = f["CheckBox3"].Checked;
  v.DebugIntercept = f["CheckBox4"].Checked;
  v.PluginConfig = f["CheckBox5"].Checked;
  v.AddToMenu = f["CheckBox1"].Checked;
  return v;
}

void Tplgwnd::Button1Click() {
  const std::string outputFile = (*this)["output"].Text;
  if (outputFile.empty()) {
    platform::ShowMessageBox("Can't save plugin project if you have not specified an output filename!", Caption,
                             platform::MsgIcon::Warning, platform::MsgButtons::Ok);
    return;
  }
  const std::string templateText =
      platform::ReadFileBytes(pluginfunc::PluginFile(PluginBasePath, "Plugintemplate.txt"));
  platform::WriteFileBytes(outputFile, FillPluginTemplate(templateText, Values()));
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
