#pragma once
// The library side of the skill check scanner: which player options of the editor's dialogue
// announce a skill check that was never built, and the status line that sums them up.
#include <cstddef>
#include <string>
#include <vector>

#include "plugins/marlin/chtoolwin.h"
#include "zor/SharedDLGData.h"

namespace marlin {

// True when the option's notes hold "check" or "test" and also "failed" (case-sensitive) and the
// option does not yet lead to a skill check or a custom procedure.
bool IsSkillCheckCandidate(const zor::option& opt);

// Fills the list anew from the snapshot (null reads as an empty dialogue): clears the candidate
// fields and the skill choice (the modifier keeps its value) and returns one row per candidate,
// nodes and options in table order.
std::vector<CandidateRow> ScanPlayerOptions(const zor::dialog* dlg, ScannerFields& fields);

// The status after a scan of rowCount candidates.
std::string ScanStatusText(size_t rowCount);

// --- The library's state and the work of its entry points.

// The scanner window of the last RunPlugin; null before the first. Every window lives, hidden
// once closed, until the library is unloaded.
extern TForm1* Form1;
// The last snapshot from the editor's GetDLGNew. It belongs to the editor and is only read.
extern zor::dialog* ScannedDialog;

// Hands the window's script statements and debug lines to the editor, and shows its warnings.
ScannerOutput& HostOutput();

// Fills the window's list from ScannedDialog and shows the scan's status.
void ScanIntoWindow(TForm1& form);
// RunPlugin: a new window, made Form1 and shown, a new snapshot scanned; then the window's
// messages until it is hidden, and "FormAfterClose" to the editor.
void RunScanner();
// PluginUpdate: a new snapshot scanned anew, when there is a window.
void UpdateScanner();
// PluginClose: closes (hides) the window, when there is one.
void CloseScanner();

}  // namespace marlin
