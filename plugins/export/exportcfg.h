#pragma once
// The output settings dialog of the script exporter: output files, script template, the header
// data of the script, the NPC descriptions, the default start node, whether to compile at once
// and the message number increment. The exporter creates it for every export, fills it, shows it
// modally and reads the fields back after an OK. The unit also holds the exporter's shared state.
#include <string>

#include "ui/forms.h"
#include "zor/SharedDLGData.h"

namespace osprey {

// The NPC name that names the per-NPC sections of "export.cfg" (at most 255 characters).
extern std::string CurrentNPC;
// The host's snapshot of the running export; read in place, never changed or released.
extern zor::dialog_oldformat* ExportedDialog;

// A text cut to the 255 characters of a length-prefixed string.
std::string ShortText(const std::string& text);

// File name edits show a name that contains blanks between double quotes; their file name value
// is the text without those quotes.
std::string FileNameOf(const ui::Control& edit);
void SetFileName(ui::Control& edit, const std::string& name);

class TForm1 : public ui::Form {
 public:
  TForm1();

  // Fills the start-node choice with the nodes of ExportedDialog and shows the first one.
  void FormShow();
  // Shows the NPC text of the chosen start node.
  void ComboBox1Click();
  // Keeps CurrentNPC in step with the NPC name.
  void Edit1Change();
  // "Clear All": clears the fields; asks whether the template stays.
  void Button4Click();
  // "OK": refuses an empty template, else closes with OK.
  void Button1Click();
};

}  // namespace osprey
