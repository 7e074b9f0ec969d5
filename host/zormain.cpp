/*
 * Implements the exports that plug-ins bind by name from the host, with the module state and
 * helpers behind them. Each export except GetCurrentDLGName and GetMainForm runs its body inside
 * ui::AtBoundary, so a failure is reported in a box instead of crossing into the plug-in. Dialogue
 * data goes out as newly allocated records built from zor::CurrentDialog. GetDLGNew copies its
 * plug-in layout, and GetDLG turns that layout into the older one through CopyDialogOldFormat,
 * CopyNodeOldFormat and CopyOptionOldFormat. Script text goes through RunScriptLines, whose errors
 * end in the OutputControl that SetOutputControl hands over and UnsetOutputControl deletes, or
 * else in a message box.
 */
#include "host/zormain.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/debuglog.h"
#include "host/helpscreen.h"
#include "host/pluginreg.h"
#include "platform/format.h"
#include "platform/msgbox.h"
#include "platform/strings.h"
#include "ui/boundary.h"

namespace host {

TMainForm* MainForm = nullptr;
const platform::IniFile* EditorIni = nullptr;
std::optional<platform::IniFile> ProgramIni;
bool DialogueLoaded = false;
// An index into CurrentDialog.Nodes; SetCurrentNode changes it only while DialogueLoaded is set
// and only to an index FindNodeIndex found.
int32_t CurrentNodeIndex = 0;
std::string CurrentDLGName;
std::unique_ptr<OutputControlIntf> OutputControl;
TForm28* HelpWindow = nullptr;

namespace {

// Fills entries 0 to count-1 of to with copies of those of from; the number of entries filled.
template <class To, class From, std::size_t N, class Copy>
int32_t CopyEntries(To* (&to)[N], From* const (&from)[N], int32_t count, Copy copy) {
  // Only the entries UsedEntries reports are visited; a null source entry inside that range is
  // skipped and leaves to[i] as the new record had it, yet it is still counted in the returned
  // total.
  const int32_t used = zor::UsedEntries(from, count);
  for (int32_t i = 0; i < used; ++i) {
    if (from[i]) to[i] = copy(*from[i]);
  }
  return used;
}

zor::option_oldformat* CopyOptionOldFormat(const zor::option& source) {
  auto* option = zor::NewRecord<zor::option_oldformat>();
  option->PlayerText = source.PlayerText;
  option->LinkTo = source.LinkTo;
  // Not copied: the tests give the source 77 and expect 0 in the old layout.
  option->Reserved = 0;
  option->Reaction = source.Reaction;
  option->Gender = source.Gender;
  option->Intelligence = source.Intelligence;
  option->Notes = source.Notes;
  return option;
}

zor::dlgnode_oldformat* CopyNodeOldFormat(const zor::dlgnode& source) {
  auto* node = zor::NewRecord<zor::dlgnode_oldformat>();
  node->Name = source.Name;
  node->NPCText = source.NPCText;
  node->NPCFemaleText = source.NPCFemaleText;
  node->Notes = source.Notes;
  // The old count is the number of entries CopyEntries visited, not source.OptionCount as such.
  node->OptionCount = CopyEntries(node->Options, source.Options, source.OptionCount, CopyOptionOldFormat);
  return node;
}

// A key of section "Global Config": the editor's ini when there is one, else zormake's own.
std::string GlobalConfigValue(const std::string& key) {
  // The editor's ini is used whole. When EditorIni is set, a key it lacks reads as empty even if
  // zormake's own ini has it; in the test's third case the MSG path is empty for this reason.
  const platform::IniFile* ini = EditorIni ? EditorIni : (ProgramIni ? &*ProgramIni : nullptr);
  return ini ? ini->ReadString("Global Config", key, "") : std::string();
}

// A null pointer from a plug-in reads as empty text, so the exports need no null checks of their
// own.
std::string ZeroTerminatedText(const char* text) { return text ? std::string(text) : std::string(); }

}  // namespace

// The four values fill kProgramVersionFormat to give "0.26.0-beta", 11 characters, which fit one
// length-prefixed buffer.
std::string ProgramVersion() { return platform::Format(kProgramVersionFormat, {0, 26, 0, std::string("beta")}); }

std::string ScriptLineNotRunText(std::string_view line) {
  return "Script line not run (zormake has no script engine): " + std::string(line);
}

zor::dialog_oldformat* CopyDialogOldFormat(const zor::dialog& source) {
  auto* dialog = zor::NewRecord<zor::dialog_oldformat>();
  dialog->FileName = source.FileName;
  dialog->NPCName = source.NPCName;
  dialog->Description = source.Description;
  dialog->Location = source.Location;
  dialog->UnknownDesc = source.UnknownDesc;
  dialog->KnownDesc = source.KnownDesc;
  dialog->DetailedDesc = source.DetailedDesc;
  dialog->NodeCount = CopyEntries(dialog->Nodes, source.Nodes, source.NodeCount, CopyNodeOldFormat);
  return dialog;
}

void WriteToOutputControl(const std::string& text) {
  if (!OutputControl) return;
  // The pattern is the two characters backslash and n, not a newline byte: a, backslash, n, b
  // becomes a, CR LF, b.
  OutputControl->AddLine(platform::ReplaceAll(text, "\\n", "\r\n"));
}

void RunScriptLines(TMainForm* form, const std::string& text) {
  ScriptEngine* engine = form ? form->Engine : nullptr;
  if (!engine) {
    // Without the editor's engine the lines cannot run; say so, so that none is lost unseen.
    for (const std::string& line : platform::SplitLines(text)) {
      // Blank and whitespace-only lines are skipped, so "x;\r\n\r\n  \ny;" prints two lines.
      if (platform::Trim(line).empty()) continue;
      std::string printed = ScriptLineNotRunText(line) + "\n";
      std::fputs(printed.c_str(), stdout);
    }
    std::fflush(stdout);
    return;
  }
  // A null program ends the call quietly; when Compile succeeds, the program is released as the
  // function returns, whichever path it takes.
  std::unique_ptr<ScriptProgram> program = engine->Compile(text);
  if (!program) return;
  program->Execute();
  // Read after Execute, so run-time messages come with the compiler's.
  const std::vector<std::string> messages = program->Messages();
  if (messages.empty()) return;
  // The header is only for the message box. Each message opens a new CR LF line, so with messages
  // {"a", "b"} and no control the box reads "[ExecuteScriptConsole]\r\nScript data has
  // errors:\r\na\r\nb" and then the source.
  std::string report = OutputControl ? "" : "[ExecuteScriptConsole]\r\nScript data has errors:";
  for (const std::string& message : messages) report += "\r\n" + message;
  if (OutputControl) {
    // Passing through WriteToOutputControl also turns each backslash-n inside a message into CR
    // LF: {"bad\\nthing"} ends as "Error executing command: \r\nbad\r\nthing".
    WriteToOutputControl("Error executing command: " + report);
  } else {
    report += "\r\nSource line was:\r\n" + text;
    platform::ShowMessageBox(report, "Error", platform::MsgIcon::Error, platform::MsgButtons::Ok);
  }
}

void RunScriptLines(const std::string& text) { RunScriptLines(MainForm, text); }

}  // namespace host

using namespace host;

namespace {

// The caption of the boxes that report a failure inside an export.
const char* const kBoundaryCaption = "zormake";

// A host log line that cannot fail the plug-in's call.
void LogAtBoundary(const std::string& msg) {
  // DebugLog runs in its own boundary, so a logging failure is reported and the calling export
  // carries on.
  ui::AtBoundary(kBoundaryCaption, [&] { DebugLog(msg, kMainAppSender); });
}

}  // namespace

// Every export runs its body through ui::AtBoundary: a plug-in cannot take a C++ exception.

void ZOR_STDCALL GetCurrentNode(uint8_t* Result) {
  ui::AtBoundary(kBoundaryCaption, [&] {
    std::string name;
    if (DialogueLoaded) {
      const zor::TNode* node = zor::RecordAt(zor::CurrentDialog.Nodes, CurrentNodeIndex);
      if (node) name = node->Name.Str();
    }
    // Result is written on every path; it is empty (length 0) when no dialogue is loaded or the
    // index names no node.
    StoreShortString(Result, name);
  });
}

void ZOR_STDCALL SetCurrentNode(const uint8_t* NodeName) {
  ui::AtBoundary(kBoundaryCaption, [&] {
    const std::string name = ShortStringText(NodeName);
    if (!DialogueLoaded) return;
    const int32_t index = zor::FindNodeIndex(name);
    // A name that is not found (-1) leaves the current node as it was; the tests show that names
    // compare exactly and that the first of two equal names wins.
    if (index != -1) CurrentNodeIndex = index;
  });
}

void ZOR_STDCALL GetCurrentDLGName(const char** DLGName) {
  // This export runs outside AtBoundary. The pointer it hands out points into CurrentDLGName and
  // stays valid only while that string is unchanged; a null DLGName is ignored.
  if (DLGName) *DLGName = CurrentDLGName.c_str();
}

zor::PlayerChar* ZOR_STDCALL GetPlayer() {
  // zormake has no player: it hands out an empty one rather than reading through a null pointer.
  return ui::AtBoundary(kBoundaryCaption, [] {
    // Each call allocates anew, a copy of CurrentPlayer when one is set and a default record
    // otherwise, so two calls return different pointers.
    return zor::CurrentPlayer ? zor::NewRecord(*zor::CurrentPlayer) : zor::NewRecord<zor::PlayerChar>();
  });
}

zor::dialog_oldformat* ZOR_STDCALL GetDLG() {
  LogAtBoundary("Sending dialogue to plugin...");
  zor::dialog_oldformat* dialog =
      ui::AtBoundary(kBoundaryCaption, [] { return CopyDialogOldFormat(zor::PluginLayout(zor::CurrentDialog)); });
  LogAtBoundary("Done..");
  return dialog;
}

zor::dialog* ZOR_STDCALL GetDLGNew() {
  // Only the top record is new. The tests show that its node and custom-proc pointers equal those
  // of earlier copies, and that a node added later appears in the next copy while the pointers
  // held from earlier copies keep their nodes.
  return ui::AtBoundary(kBoundaryCaption, [] { return zor::NewRecord(zor::PluginLayout(zor::CurrentDialog)); });
}

void ZOR_STDCALL GetSSLPath(uint8_t* Result) {
  ui::AtBoundary(kBoundaryCaption, [&] { StoreShortString(Result, GlobalConfigValue("DefaultSSLPath")); });
}

void ZOR_STDCALL GetMSGPath(uint8_t* Result) {
  ui::AtBoundary(kBoundaryCaption, [&] { StoreShortString(Result, GlobalConfigValue("DefaultMSGPath")); });
}

void ZOR_STDCALL SetOutputControl(OutputControlIntf* Control) {
  // The name is read from Control before the host takes it; a null Control logs an empty name, and
  // the reset then just deletes any earlier control.
  ui::AtBoundary(kBoundaryCaption, [&] {
    DebugLog("Getting output control, name == " + (Control ? Control->Name() : std::string()), kMainAppSender);
  });
  // The host owns the control from here on, whatever the log line did.
  ui::AtBoundary(kBoundaryCaption, [&] { OutputControl.reset(Control); });
}

void ZOR_STDCALL UnsetOutputControl() {
  LogAtBoundary("Releasing output control.");
  // A second call finds nothing to delete and only logs again.
  ui::AtBoundary(kBoundaryCaption, [] { OutputControl.reset(); });
}

void ZOR_STDCALL ExecuteScriptLines(const char* Lines) {
  // Null Lines becomes empty text, which in zormake prints nothing.
  ui::AtBoundary(kBoundaryCaption, [&] { RunScriptLines(MainForm, ZeroTerminatedText(Lines)); });
}

void ZOR_STDCALL SendDebugMSG(const char* msg) {
  // Logged with kPluginSender, unlike the host's own lines, which use kMainAppSender.
  ui::AtBoundary(kBoundaryCaption, [&] { DebugLog(ZeroTerminatedText(msg), kPluginSender); });
}

void ZOR_STDCALL GetProgramVer(uint8_t* Result) {
  ui::AtBoundary(kBoundaryCaption, [&] { StoreShortString(Result, ProgramVersion()); });
}

void ZOR_STDCALL DoExternalRegister(const char* ModuleName, const char* Description, const char* ExtraInfo,
                                    const uint8_t* PluginName) {
  ui::AtBoundary(kBoundaryCaption, [&] {
    // All four arguments are copied before logging and registration, so those steps work on host
    // copies.
    std::string module = ZeroTerminatedText(ModuleName);
    std::string description = ZeroTerminatedText(Description);
    std::string extra = ZeroTerminatedText(ExtraInfo);
    std::string name = ShortStringText(PluginName);
    DebugLog("Received external reg!", kMainAppSender);
    // The tests show this call logging two further lines after "Received external reg!".
    RegisterExternalPlugin(module, description, extra, name);
  });
}

void ZOR_STDCALL HelpSystem(void* Owner, const char* HelpFile, const char* Caption) {
  ui::AtBoundary(kBoundaryCaption, [&] {
    std::string file = ZeroTerminatedText(HelpFile);
    std::string caption = ZeroTerminatedText(Caption);
    // A new window is made on every call and HelpWindow points at the latest one; earlier windows
    // stay with their owners.
    HelpWindow = &CreateHelpWindow(Owner);
    HelpWindow->Show();
    try {
      // The inner catch keeps a missing page from reaching AtBoundary, so the report carries the
      // window's caption instead of kBoundaryCaption, and the window already shown stays up.
      HelpWindow->DisplayHelp(caption, file);
    } catch (const std::exception& e) {
      // The user sees, under the window's caption, why the page is missing.
      ui::ReportFailure(HelpWindow->Caption, e.what());
    }
  });
}

// Help windows belong to the owners the plug-ins gave and go with them: nothing to do here.
void ZOR_STDCALL HelpSystemDeInit() {}

// Runs outside AtBoundary; it only returns a pointer, which is null in zormake.
TMainForm* ZOR_STDCALL GetMainForm() { return MainForm; }
