#pragma once
// The logic of the skill check scanner window: what the window shows for a candidate option, and
// the script statements it sends to the editor to turn options into skill checks.
//
// The window keeps its values in its controls; these functions take them as a ScannerFields,
// change them as the window would, and hand everything that leaves the window (script
// statements, debug lines, warning boxes) to a ScannerOutput, in the order it happens.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/forms.h"
#include "zor/SharedDLGData.h"

namespace marlin {

// The skill box entries; a skill's number is its position here + 1.
inline constexpr int32_t kSkillCount = 18;
inline constexpr std::array<const char*, kSkillCount> kSkillNames = {
    "Small Guns", "Big Guns", "Energy Weapons", "Unarmed Combat", "Melee",   "Throwing",
    "First Aid",  "Doctor",   "Sneak",          "Lockpick",       "Steal",   "Traps",
    "Science",    "Repair",   "Speech",         "Barter",         "Gambling", "Outdoorsman"};

// Status texts of the window.
inline constexpr const char* kNoCandidatesText = "No potential skill check player options found.";
inline constexpr const char* kCandidatesCountSuffix = " player options needing skill checks detected.";
inline constexpr const char* kParametersOkText = "Skill check parameters OK.";
inline constexpr const char* kUnresolvedFailureText = "Warning: Unresolved failure node ";
inline constexpr const char* kGenerationCompleteText = "Skill check generation complete.";

// The statement that asks the editor to refresh its plug-ins (PluginUpdate follows).
inline constexpr const char* kRequestPluginRefresh = "RequestPluginRefresh;";

// One row of the candidate list: an option whose notes announce a skill check.
struct CandidateRow {
  std::string Node;     // "Node": name of the node that holds the option
  int32_t OptionIndex;  // "Option Index": 0-based index in the node's option table
  std::string Notes;    // "Notes": the option's notes, or the text the user edited them to

  // The three column texts, item text first.
  std::array<std::string, 3> Columns() const;

  bool operator==(const CandidateRow&) const = default;
};

// What the window's controls hold.
struct ScannerFields {
  std::string Notes;        // Memo1, notes of the selected candidate (editable)
  std::string PlayerText;   // Memo2, the option's player text
  std::string FailureNode;  // Edit1
  std::string SuccessNode;  // Edit2
  int32_t SkillIndex = -1;  // ComboBox1's selected entry in kSkillNames; -1 for none
  int32_t Modifier = 0;     // UpDown1's position (Edit3 shows it), -999 to 999
  std::string Status;       // Label6

  bool operator==(const ScannerFields&) const = default;
};

// Where the window's effects go: the editor's ExecuteScriptLines (one statement per call) and
// SendDebugMSG, and a warning message box with an OK button.
class ScannerOutput {
 public:
  virtual ~ScannerOutput() = default;
  virtual void ExecuteScript(const std::string& statement) = 0;
  virtual void DebugMessage(const std::string& text) = 0;
  virtual void WarningBox(const std::string& text) = 0;
};

// A ScannerOutput that only records, in order.
class ActionLog : public ScannerOutput {
 public:
  enum class Kind { Script, Debug, Warning };
  struct Action {
    Kind kind;
    std::string text;
    bool operator==(const Action&) const = default;
  };

  void ExecuteScript(const std::string& statement) override { actions.push_back({Kind::Script, statement}); }
  void DebugMessage(const std::string& text) override { actions.push_back({Kind::Debug, text}); }
  void WarningBox(const std::string& text) override { actions.push_back({Kind::Warning, text}); }

  std::vector<Action> actions;
};

// --- Script statements. Every text goes into a quoted script string (see ScriptString), so no
// node name can change what a statement does; numbers are decimal.

// A script string literal holding text: single quotes around it, a quote inside doubled, and a
// control character written as its character code outside the quotes ('a'#13#10'b').
std::string ScriptString(std::string_view text);
// The name of the skill check made for an option: "SkillCheck_" index "_" node.
std::string SkillCheckName(std::string_view node, int32_t optionIndex);
// addskillcheck('Node5','SkillCheck_2_Node5',15,-10,'Node6','Node7');
std::string AddSkillCheckStatement(std::string_view node, int32_t optionIndex, int32_t skillNumber,
                                   int32_t modifier, std::string_view successNode,
                                   std::string_view failureNode);
// SetOptionToSkillCheck('Node5',2, 'SkillCheck_2_Node5');
std::string SetOptionToSkillCheckStatement(std::string_view node, int32_t optionIndex);
// EditPlayerOption('Node5',2);
std::string EditPlayerOptionStatement(std::string_view node, int32_t optionIndex);

// --- The window's handlers. A null snapshot reads as an empty dialogue; a null row means that
// no row is selected.

// Index of the first node of the snapshot named exactly name (case-sensitive), -1 when none.
int32_t FindNodeIndex(const zor::dialog* dlg, std::string_view name);

// The option a row stands for, or null when the snapshot has no such node or option.
const zor::option* RowOption(const zor::dialog* dlg, const CandidateRow& row);

// A row was selected (or the selection went away): fill the fields with the candidate's notes,
// player text and success node, and the skill, modifier and failure node its notes suggest.
// The skill stays as it was unless the notes name one; the modifier starts again at 0.
void ShowCandidate(const zor::dialog* dlg, const CandidateRow* row, ScannerFields& fields);

// "create skill check": checks the fields and sends the two statements that make the selected
// option a skill check, then the refresh request unless partOfGenerateAll.
void CreateSkillCheck(const zor::dialog* dlg, const CandidateRow* row, const ScannerFields& fields,
                      ScannerOutput& out, bool partOfGenerateAll = false);

// "Generate all": selects each row in turn (the window ends with the last one selected), shows it
// and creates its skill check; then one refresh request and the completion status.
void GenerateAll(const zor::dialog* dlg, const std::vector<CandidateRow>& rows, ScannerFields& fields,
                 ScannerOutput& out);

// A key was released in the notes memo: the edited notes replace the row's notes column and the
// suggestions follow them. The editor's dialogue stays as it is.
void NotesEdited(const zor::dialog* dlg, CandidateRow* row, ScannerFields& fields);

// "Edit player option": asks the editor to open the selected option.
void EditPlayerOption(const CandidateRow* row, ScannerOutput& out);

// --- The scanner window. Its controls hold the values; the handlers read them into a
// ScannerFields, run the logic above on the snapshot the window was given, and write them back.
// Everything that leaves the window goes to the ScannerOutput it was made with.
class TForm1 : public ui::Form {
 public:
  explicit TForm1(ScannerOutput& out);

  // The snapshot the handlers read (the library's ScannedDialog); null reads as empty.
  const zor::dialog* Dialog = nullptr;

  // The candidate list and the selected row (-1 for none).
  std::vector<CandidateRow> Rows() const;
  void SetRows(const std::vector<CandidateRow>& rows);
  int SelectedRow() const;
  void SelectRow(int row);
  // The fields as the controls hold them, and back into the controls.
  ScannerFields Fields() const;
  void SetFields(const ScannerFields& fields);

  void ListView1Click();
  void Button1Click(bool fromButton2 = false);
  void Button2Click();
  void PopupMenu1Popup();
  void Editplayeroption1Click();
  void Memo1KeyUp();
  void Button3Click();
  static void FormDestroy(ScannerOutput& out);

 private:
  ScannerOutput& out_;
};

}  // namespace marlin
