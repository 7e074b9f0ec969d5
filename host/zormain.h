#pragma once
// The host interface: the functions that the host program exports by name to its plug-ins, and
// the state they read. zormake exports them just as the editor does; most of that state is the
// editor's and stays empty in zormake, where each function answers as documented below.
//
// Value conventions at the boundary:
// - A length-prefixed string is one length byte (0 to 255) and that many characters. A function
//   whose result is one fills the caller's 256-byte buffer, its only argument, cutting the text to
//   255 characters. A length-prefixed argument is copied at once.
// - A zero-terminated argument belongs to the caller and is copied at once.
// - Records handed out by reference are new on every call, belong to the host, are only read by
//   the caller and are never released.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/callconv.h"
#include "platform/ini.h"
#include "platform/shortstring.h"
#include "zor/SharedDLGData.h"

namespace host {

// A compiled script: run it, then read what the compiler and the run said.
class ScriptProgram {
 public:
  virtual ~ScriptProgram() = default;
  virtual void Execute() = 0;
  // Compiler and run-time messages together, in order, each in its informational form.
  virtual std::vector<std::string> Messages() const = 0;
};

// The editor's script engine. zormake has none.
class ScriptEngine {
 public:
  virtual ~ScriptEngine() = default;
  // Never null: a text that does not compile gives a program whose messages say why.
  virtual std::unique_ptr<ScriptProgram> Compile(const std::string& text) = 0;
};

// The editor's main window, as far as the host interface needs it: the owner of the script engine.
struct TMainForm {
  ScriptEngine* Engine = nullptr;
};

// A memo-like control that a plug-in hands to the host for script error reports; from
// SetOutputControl on the host owns it and deletes it at UnsetOutputControl.
class OutputControlIntf {
 public:
  virtual ~OutputControlIntf() = default;
  virtual std::string Name() const = 0;
  // Adds text (which may hold CR LF) to the control's line list.
  virtual void AddLine(const std::string& text) = 0;
};

// --- State of the module. In zormake only CurrentNodeIndex, OutputControl and ProgramIni change.
extern TMainForm* MainForm;                       // null in zormake
extern const platform::IniFile* EditorIni;        // the editor's "zordlg.ini"; null in zormake
extern std::optional<platform::IniFile> ProgramIni;  // zormake's own "zordlg.ini", once it opened it
extern bool DialogueLoaded;                       // always false in zormake
extern int32_t CurrentNodeIndex;
extern std::string CurrentDLGName;                // always empty in zormake
extern std::unique_ptr<OutputControlIntf> OutputControl;
class TForm28;
extern TForm28* HelpWindow;                       // the window of the last HelpSystem call

inline constexpr const char* kProgramVersionFormat = "%d.%d.%d-%s";

// Compiles and runs script text with the form's script engine; errors end in the output control
// or a message box, never at the caller. Without a form or engine (zormake) nothing is run: each
// non-blank line is named on the console as not run, and the call returns.
void RunScriptLines(TMainForm* form, const std::string& text);
// The same with MainForm: what the ZOR reader calls for each script-code line.
void RunScriptLines(const std::string& text);
// Adds text to the output control with every backslash-n turned into CR LF; nothing without one.
void WriteToOutputControl(const std::string& text);

// The console line of a script line that was not run.
std::string ScriptLineNotRunText(std::string_view line);

// Length-prefixed strings: write text into a 256-byte buffer (cut to 255), read one.
using platform::ShortStringText;
using platform::StoreShortString;

// The version text, "0.26.0-beta".
std::string ProgramVersion();

// The older snapshot of CurrentDialog that GetDLG hands out, without the log lines.
zor::dialog_oldformat* CopyDialogOldFormat(const zor::dialog& source);

}  // namespace host

// --- The exports, by name.
ZOR_EXPORT void ZOR_STDCALL GetCurrentNode(uint8_t* Result);
ZOR_EXPORT void ZOR_STDCALL SetCurrentNode(const uint8_t* NodeName);
ZOR_EXPORT void ZOR_STDCALL GetCurrentDLGName(const char** DLGName);
ZOR_EXPORT zor::PlayerChar* ZOR_STDCALL GetPlayer();
ZOR_EXPORT zor::dialog_oldformat* ZOR_STDCALL GetDLG();
ZOR_EXPORT zor::dialog* ZOR_STDCALL GetDLGNew();
ZOR_EXPORT void ZOR_STDCALL GetSSLPath(uint8_t* Result);
ZOR_EXPORT void ZOR_STDCALL GetMSGPath(uint8_t* Result);
ZOR_EXPORT void ZOR_STDCALL SetOutputControl(host::OutputControlIntf* Control);
ZOR_EXPORT void ZOR_STDCALL UnsetOutputControl();
ZOR_EXPORT void ZOR_STDCALL ExecuteScriptLines(const char* Lines);
ZOR_EXPORT void ZOR_STDCALL SendDebugMSG(const char* msg);
ZOR_EXPORT void ZOR_STDCALL GetProgramVer(uint8_t* Result);
ZOR_EXPORT void ZOR_STDCALL DoExternalRegister(const char* ModuleName, const char* Description,
                                               const char* ExtraInfo, const uint8_t* PluginName);
// A new help window for Owner (an opaque component), shown with the page HelpFile of the help
// folder under Caption. A page that cannot be read is reported in an error box, not raised across
// the boundary; the window stays shown.
ZOR_EXPORT void ZOR_STDCALL HelpSystem(void* Owner, const char* HelpFile, const char* Caption);
// Does nothing: the help windows go with the owners they were made for.
ZOR_EXPORT void ZOR_STDCALL HelpSystemDeInit();
ZOR_EXPORT host::TMainForm* ZOR_STDCALL GetMainForm();
