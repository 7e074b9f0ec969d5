/*
 * Scans the editor's dialogue snapshot for player options whose notes announce a failed check or
 * test but that have no skill-check or custom-procedure link, and lists them in the scanner
 * window. RunScanner creates and shows the window, takes a snapshot, scans it into the window,
 * then handles messages until the window is hidden. UpdateScanner rescans into the existing
 * window, and CloseScanner closes it. Form1 and ScannedDialog are shared by these entry points,
 * and the window's output reaches the editor through EditorOutput.
 */
#include "plugins/marlin/Utility_Marlin.h"

#include <memory>
#include <string_view>

#include "platform/msgbox.h"
#include "plugins/common/pluginfunc.h"
#include "ui/forms.h"

namespace marlin {

bool IsSkillCheckCandidate(const zor::option& opt) {
  const std::string_view notes = opt.Notes.View();
  // A plain substring search, so "latest failed" qualifies through "test".
  const bool announced = notes.find("check") != notes.npos || notes.find("test") != notes.npos;
  return announced && notes.find("failed") != notes.npos && !opt.LinkIsSkillCheck && !opt.LinkIsCustomProc;
}

std::vector<CandidateRow> ScanPlayerOptions(const zor::dialog* dlg, ScannerFields& fields) {
  // The fields are cleared before the null check, so a null snapshot still leaves them blank.
  ShowCandidate(dlg, nullptr, fields);
  std::vector<CandidateRow> rows;
  if (!dlg) return rows;
  const int32_t nodeCount = zor::UsedEntries(dlg->Nodes, dlg->NodeCount);
  for (int32_t n = 0; n < nodeCount; ++n) {
    const zor::dlgnode* node = dlg->Nodes[n];
    if (!node) continue;
    const int32_t optionCount = zor::UsedEntries(node->Options, node->OptionCount);
    for (int32_t o = 0; o < optionCount; ++o) {
      const zor::option* opt = node->Options[o];
      // o is the option's position in the table, counting any null entries that were skipped.
      if (opt && IsSkillCheckCandidate(*opt)) rows.push_back({node->Name.Str(), o, opt->Notes.Str()});
    }
  }
  return rows;
}

std::string ScanStatusText(size_t rowCount) {
  if (rowCount == 0) return kNoCandidatesText;
  return std::to_string(rowCount) + kCandidatesCountSuffix;
}

TForm1* Form1 = nullptr;
zor::dialog* ScannedDialog = nullptr;

namespace {

class EditorOutput : public ScannerOutput {
 public:
  void ExecuteScript(const std::string& statement) override { pluginfunc::ExecuteScriptLines(statement.c_str()); }
  void DebugMessage(const std::string& text) override { pluginfunc::SendDebugMSG(text.c_str()); }
  void WarningBox(const std::string& text) override {
    platform::ShowMessageBox(text, "Warning", platform::MsgIcon::Warning, platform::MsgButtons::Ok);
  }
};

// Constant-initialised, so it outlives the windows, which report through it until the library is
// unloaded.
constinit EditorOutput editorOutput;

}  // namespace

ScannerOutput& HostOutput() { return editorOutput; }

void ScanIntoWindow(TForm1& form) {
  form.Dialog = ScannedDialog;
  ScannerFields fields = form.Fields();
  const std::vector<CandidateRow> rows = ScanPlayerOptions(ScannedDialog, fields);
  form.SetRows(rows);
  form.SelectRow(-1);
  // For example, 3 rows give "3" followed by kCandidatesCountSuffix.
  fields.Status = ScanStatusText(rows.size());
  form.SetFields(fields);
}

void RunScanner() {
  Form1 = static_cast<TForm1*>(&ui::App().Own(std::make_unique<TForm1>(HostOutput())));
  Form1->Show();
  ScannedDialog = pluginfunc::GetDLGNew();
  ScanIntoWindow(*Form1);
  TForm1& window = *Form1;
  {
    // A loop that cannot go on (no user left) leaves the window hidden, as a close would.
    struct HideOnLeave {
      TForm1& form;
      // Hides the window on every way out of the block, including an exception from
      // ProcessMessages.
      ~HideOnLeave() { form.Hide(); }
    } hide{window};
    while (window.Visible()) ui::App().ProcessMessages();
  }
  pluginfunc::SendDebugMSG("FormAfterClose");
}

void UpdateScanner() {
  if (!Form1) return;
  ScannedDialog = pluginfunc::GetDLGNew();
  ScanIntoWindow(*Form1);
}

void CloseScanner() {
  if (Form1) Form1->Close();
}

}  // namespace marlin
