/*
 * Turns a listed candidate option into suggested skill check parameters and into script statements
 * for the editor, and provides the scanner window that shows them. The suggestions come from words
 * in the option's notes: a skill name, a difficulty word and the node named after "go to". TForm1
 * keeps no copy of its own: each handler rebuilds CandidateRows from the list cells and
 * ScannerFields from the controls. It then calls one of the free functions here and writes the
 * results back through SetRows and SetFields. Statements, warnings and debug lines leave through
 * the ScannerOutput handed to the window.
 */
#include "plugins/marlin/chtoolwin.h"

#include <utility>

#include "platform/convert.h"

namespace marlin {

namespace {

// Case-sensitive substring test.
bool Contains(std::string_view text, std::string_view what) { return text.find(what) != std::string_view::npos; }

// Skill words sought in the notes, in this order; the last one found wins.
struct SkillWord {
  const char* lower;
  const char* capitalised;  // also the skill box entry it selects
};
// Because a later match overwrites an earlier one, notes naming both "lockpick" and "repair"
// suggest Repair.
constexpr SkillWord kSkillWords[] = {
    {"speech", "Speech"},   {"first aid", "First Aid"}, {"sneak", "Sneak"},       {"lockpick", "Lockpick"},
    {"repair", "Repair"},   {"science", "Science"},     {"gambling", "Gambling"}, {"doctor", "Doctor"},
    {"barter", "Barter"},   {"outdoorsman", "Outdoorsman"},
};

// Difficulty words, in this order; the last one found sets the modifier.
struct DifficultyWord {
  const char* word;
  const char* otherWord;  // also sets it; null for none
  int32_t modifier;
};
// The match is case-sensitive and later entries win. For example, "Hard" gives -10, notes with
// both "Moderate" and "Easy" give 0, and notes with no word give 0.
constexpr DifficultyWord kDifficultyWords[] = {
    {"Moderate", nullptr, -5},          {"Easy", nullptr, 0},          {"Difficult", "Hard", -10},
    {"Very difficult", nullptr, -20},   {"Insanely difficult", nullptr, -50}, {"Impossible", nullptr, -80},
};

// Looks a name up in kSkillNames; -1 when it is not there. "Lockpick", for example, gives 9.
int32_t SkillIndexOf(std::string_view name) {
  for (int32_t i = 0; i < kSkillCount; ++i)
    if (name == kSkillNames[i]) return i;
  return -1;
}

// Returns current unchanged when the notes name no skill, so an earlier choice in the skill box
// survives.
int32_t SuggestedSkill(std::string_view notes, int32_t current) {
  for (const SkillWord& w : kSkillWords)
    if (Contains(notes, w.lower) || Contains(notes, w.capitalised)) current = SkillIndexOf(w.capitalised);
  return current;
}

int32_t SuggestedModifier(std::string_view notes) {
  int32_t modifier = 0;
  for (const DifficultyWord& w : kDifficultyWords)
    if (Contains(notes, w.word) || (w.otherWord && Contains(notes, w.otherWord))) modifier = w.modifier;
  return modifier;
}

// The node named behind "go to" (or, without it, behind the first "to"), up to a blank, a full
// stop or the end of the notes; line breaks do not end it.
std::string SuggestedFailureNode(std::string_view notes) {
  size_t start;
  const size_t goTo = notes.find("go to");
  if (goTo != std::string_view::npos) {
    start = goTo + 6;  // "go to" and the character behind it
  } else {
    start = notes.find("to") + 3;  // "to" and the character behind it
  }
  std::string name;
  // "Lockpick check failed, go to Node7." gives "Node7". "Speech test failed, Hard, goes to Node9"
  // has no "go to", so reading starts after its first "to" and gives "Node9".
  for (size_t i = start; i < notes.size() && notes[i] != ' ' && notes[i] != '.'; ++i) name += notes[i];
  return name;
}

// Every field but Modifier is reset; the modifier keeps its value.
void ClearCandidate(ScannerFields& fields) {
  fields.FailureNode.clear();
  fields.SuccessNode.clear();
  fields.Notes.clear();
  fields.PlayerText.clear();
  fields.SkillIndex = -1;
  fields.Status.clear();
}

}  // namespace

// Node, option index as a decimal string, and notes: the list's three columns.
std::array<std::string, 3> CandidateRow::Columns() const { return {Node, std::to_string(OptionIndex), Notes}; }

// Builds a quoted literal in which quotes are doubled and control characters become #code. For
// example, "it's" gives 'it''s', "a\r\nb" gives 'a'#13#10'b', and an empty text gives ''.
std::string ScriptString(std::string_view text) {
  // Always opens with a quoted piece, so that even a text of control characters reads as a string.
  std::string literal = "'";
  // Tells whether a quote is open, so a run of control characters closes it once and the next
  // printable character reopens it.
  bool quoted = true;
  for (char c : text) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 32 || code == 127) {
      // A string literal cannot hold a line break; the character code joins the pieces.
      if (quoted) literal += '\'';
      literal += '#' + std::to_string(code);
      quoted = false;
      continue;
    }
    if (!quoted) literal += '\'';
    quoted = true;
    literal += c;
    if (c == '\'') literal += c;
  }
  if (quoted) literal += '\'';
  return literal;
}

// ("Node1", 0) gives "SkillCheck_0_Node1"; the same name ties the addskillcheck statement to
// SetOptionToSkillCheck.
std::string SkillCheckName(std::string_view node, int32_t optionIndex) {
  return "SkillCheck_" + std::to_string(optionIndex) + "_" + std::string(node);
}

// The success node comes before the failure node. The caller passes skillNumber already counted
// from one.
std::string AddSkillCheckStatement(std::string_view node, int32_t optionIndex, int32_t skillNumber,
                                   int32_t modifier, std::string_view successNode,
                                   std::string_view failureNode) {
  return "addskillcheck(" + ScriptString(node) + "," + ScriptString(SkillCheckName(node, optionIndex)) + "," +
         std::to_string(skillNumber) + "," + std::to_string(modifier) + "," + ScriptString(successNode) + "," +
         ScriptString(failureNode) + ");";
}

// The blank after the second comma belongs to the statement text.
std::string SetOptionToSkillCheckStatement(std::string_view node, int32_t optionIndex) {
  return "SetOptionToSkillCheck(" + ScriptString(node) + "," + std::to_string(optionIndex) + ", " +
         ScriptString(SkillCheckName(node, optionIndex)) + ");";
}

std::string EditPlayerOptionStatement(std::string_view node, int32_t optionIndex) {
  return "EditPlayerOption(" + ScriptString(node) + "," + std::to_string(optionIndex) + ");";
}

// Without a dialogue no node is found.
int32_t FindNodeIndex(const zor::dialog* dlg, std::string_view name) {
  return dlg ? zor::FindNodeIndex(*dlg, name) : -1;
}

// Uses the first node of the row's name, and gives null when that node is missing or holds fewer
// used options than the row's index needs.
const zor::option* RowOption(const zor::dialog* dlg, const CandidateRow& row) {
  const int32_t index = FindNodeIndex(dlg, row.Node);
  if (index < 0) return nullptr;
  const zor::dlgnode* node = dlg->Nodes[index];
  // With two nodes of one name the row may stand for an option that the first one lacks.
  if (row.OptionIndex >= zor::UsedEntries(node->Options, node->OptionCount)) return nullptr;
  return zor::RecordAt(node->Options, row.OptionIndex);
}

// A null row clears the fields. Otherwise the option supplies the success node and player text,
// and the notes supply the modifier and, where they name one, the skill. The failure node is
// suggested only when the notes hold both "go" and "to"; otherwise it stays empty.
void ShowCandidate(const zor::dialog* dlg, const CandidateRow* row, ScannerFields& fields) {
  if (!row) {
    ClearCandidate(fields);
    return;
  }
  fields.FailureNode.clear();
  fields.SuccessNode.clear();
  fields.Notes = row->Notes;
  fields.PlayerText.clear();
  if (const zor::option* opt = RowOption(dlg, *row)) {
    fields.SuccessNode = opt->LinkTo.Str();
    fields.PlayerText = opt->PlayerText.Str();
  }
  // Set first so an unresolved failure node can replace it below.
  fields.Status = kParametersOkText;
  fields.SkillIndex = SuggestedSkill(fields.Notes, fields.SkillIndex);
  fields.Modifier = SuggestedModifier(fields.Notes);
  if (Contains(fields.Notes, "go") && Contains(fields.Notes, "to")) {
    fields.FailureNode = SuggestedFailureNode(fields.Notes);
    if (FindNodeIndex(dlg, fields.FailureNode) == -1) fields.Status = kUnresolvedFailureText + fields.FailureNode;
  }
}

// There are three outcomes. A failure node not in the dialogue gives a debug line and a warning. A
// skill in range with both nodes filled gives the two statements. Anything else gives a warning
// box. Inside Generate All the refresh is held back.
void CreateSkillCheck(const zor::dialog* dlg, const CandidateRow* row, const ScannerFields& fields,
                      ScannerOutput& out, bool partOfGenerateAll) {
  if (!row) return;
  if (FindNodeIndex(dlg, fields.FailureNode) == -1) {
    out.DebugMessage("Skipping " + row->Node + " due to an incorrect failure node link.");
    out.WarningBox("Warning: Unresolved failure node " + fields.FailureNode + "!\r\n\r\nSkill check not generated.");
    return;
  }
  // The skill box reports -1 when nothing is chosen.
  const bool skillChosen = fields.SkillIndex >= 0 && fields.SkillIndex < kSkillCount;
  if (skillChosen && !fields.FailureNode.empty() && !fields.SuccessNode.empty()) {
    // Script skill numbers start at one, so index 9 (Lockpick) is sent as 10.
    out.ExecuteScript(AddSkillCheckStatement(row->Node, row->OptionIndex, fields.SkillIndex + 1, fields.Modifier,
                                             fields.SuccessNode, fields.FailureNode));
    out.ExecuteScript(SetOptionToSkillCheckStatement(row->Node, row->OptionIndex));
    if (!partOfGenerateAll) out.ExecuteScript(kRequestPluginRefresh);
    return;
  }
  out.WarningBox("Unable to generate skill check for " + row->Node + ", some fields are empty or incorrect.");
}

// Every row's parameters come from ShowCandidate on one shared fields object, so edits made in the
// window are not used. A row whose notes name no skill takes the skill of the row before it. The
// fields end with the last row's values and the completion status.
void GenerateAll(const zor::dialog* dlg, const std::vector<CandidateRow>& rows, ScannerFields& fields,
                 ScannerOutput& out) {
  const size_t count = rows.size();
  for (size_t i = 0; i < count; ++i) {
    ShowCandidate(dlg, &rows[i], fields);
    CreateSkillCheck(dlg, &rows[i], fields, out, true);
  }
  // Sent even when there are no rows.
  out.ExecuteScript(kRequestPluginRefresh);
  fields.Status = kGenerationCompleteText;
}

// Empty notes are ignored. Only the row's copy of the notes changes, and the dialogue keeps its
// own.
void NotesEdited(const zor::dialog* dlg, CandidateRow* row, ScannerFields& fields) {
  if (!row || fields.Notes.empty()) return;
  row->Notes = fields.Notes;
  ShowCandidate(dlg, row, fields);
}

void EditPlayerOption(const CandidateRow* row, ScannerOutput& out) {
  if (row) out.ExecuteScript(EditPlayerOptionStatement(row->Node, row->OptionIndex));
}

// --- TForm1

namespace {

constexpr const char* kListView = "ListView1";

// Same range as UpDown1's Min and Max.
int32_t ClampModifier(int32_t value) { return value < -999 ? -999 : value > 999 ? 999 : value; }

}  // namespace

// Keeps a reference to out, which must outlive the window.
TForm1::TForm1(ScannerOutput& out) : Form("Form1", "Skill check scanner"), out_(out) {
  using ui::ControlKind;
  ClientWidth = 616;
  ClientHeight = 411;
  Position = ui::FormPosition::ScreenCenter;
  Border = ui::FormBorder::Single;
  ui::Control& list = Add(ControlKind::ListView, kListView);
  list.Columns = {{"Node", 120}, {"Option Index", 90}, {"Notes", 387}};
  list.OnClick = [this] { ListView1Click(); };
  Add(ControlKind::Memo, "Memo2").Label = "Player option text";
  ui::Control& notes = Add(ControlKind::Memo, "Memo1");
  notes.Label = "Notes for the player option";
  // The key code is ignored; any released key re-reads the notes.
  notes.OnKeyUp = [this](int) { Memo1KeyUp(); };
  Add(ControlKind::Edit, "Edit1").Label = "Suggested failure node:";
  Add(ControlKind::Edit, "Edit2").Label = "Suggested success node:";
  ui::Control& modifierEdit = Add(ControlKind::Edit, "Edit3");
  modifierEdit.Label = "Suggested modifier:";
  modifierEdit.Text = "0";
  ui::Control& upDown = Add(ControlKind::UpDown, "UpDown1");
  upDown.Associate = "Edit3";
  upDown.Min = -999;
  upDown.Max = 999;
  // Typing a number into the edit moves the attached up-down, within its range.
  modifierEdit.OnChange = [this] {
    int32_t value = 0;
    ui::Control& updown = (*this)["UpDown1"];
    // Text that is not a number leaves the position where it was.
    if (platform::TryStrToInt((*this)["Edit3"].Text, value)) updown.Position = ClampModifier(value);
  };
  ui::Control& skills = Add(ControlKind::ComboBox, "ComboBox1");
  skills.Label = "Suggested skill:";
  // The items are kSkillNames in order, so the box's ItemIndex is the skill index.
  skills.Items.assign(kSkillNames.begin(), kSkillNames.end());
  ui::Control& status = Add(ControlKind::Label, "Label6");
  status.Bold = true;
  status.WordWrap = true;
  Add(ControlKind::Button, "Button1", "create skill check").OnClick = [this] { Button1Click(); };
  Add(ControlKind::Button, "Button2", "Generate all").OnClick = [this] { Button2Click(); };
  Add(ControlKind::Button, "Button3", "Close").OnClick = [this] { Button3Click(); };
  // The list's popup menu: a click on PopupMenu1 stands for the right click that opens it.
  Add(ControlKind::MenuItem, "PopupMenu1").OnClick = [this] { PopupMenu1Popup(); };
  ui::Control& edit = Add(ControlKind::MenuItem, "Editplayeroption1", "Edit player option");
  edit.Visible = false;
  edit.OnClick = [this] { Editplayeroption1Click(); };
  // The candidates across the top; the option's texts on the left below them, the skill check's
  // parameters and the status on the right; the buttons along the bottom.
  LayOut({
      {"ListView1", {6, 8, 604, 160}},
      {"Memo2", {8, 192, 296, 70}, {8, 176, 200, 13}},
      {"Memo1", {8, 286, 296, 80}, {8, 270, 200, 13}},
      {"Edit1", {456, 180, 152, 21}, {316, 184, 136, 13}},
      {"Edit2", {456, 207, 152, 21}, {316, 211, 136, 13}},
      {"Edit3", {456, 234, 60, 21}, {316, 238, 136, 13}},
      {"UpDown1", {516, 234, 17, 21}},
      {"ComboBox1", {456, 261, 152, 21}, {316, 265, 136, 13}},
      {"Label6", {316, 292, 292, 74}},
      {"Button1", {8, 378, 120, 25}},
      {"Button2", {136, 378, 100, 25}},
      {"Button3", {533, 378, 75, 25}},
  });
  // Runs from the base destructor, when only the Form is left: it must not reach into TForm1.
  OnDestroy = [&out] { FormDestroy(out); };
}

// Missing cells give empty strings, and an index cell that does not parse leaves OptionIndex at 0.
std::vector<CandidateRow> TForm1::Rows() const {
  std::vector<CandidateRow> rows;
  for (const std::vector<std::string>& cells : (*this)[kListView].Rows) {
    CandidateRow row{cells.size() > 0 ? cells[0] : "", 0, cells.size() > 2 ? cells[2] : ""};
    if (cells.size() > 1) platform::TryStrToInt(cells[1], row.OptionIndex);
    rows.push_back(std::move(row));
  }
  return rows;
}

void TForm1::SetRows(const std::vector<CandidateRow>& rows) {
  ui::Control& list = (*this)[kListView];
  list.Rows.clear();
  for (const CandidateRow& row : rows) {
    const std::array<std::string, 3> columns = row.Columns();
    list.Rows.emplace_back(columns.begin(), columns.end());
  }
  // A selection still inside the new list is kept; one past its end is cleared.
  if (list.ItemIndex >= static_cast<int>(list.Rows.size())) list.ItemIndex = -1;
}

int TForm1::SelectedRow() const { return (*this)[kListView].ItemIndex; }

void TForm1::SelectRow(int row) { (*this)[kListView].ItemIndex = row; }

// The modifier is read from the up-down's position, not from the Edit3 text.
ScannerFields TForm1::Fields() const {
  const TForm1& f = *this;
  ScannerFields fields;
  fields.Notes = f["Memo1"].Text;
  fields.PlayerText = f["Memo2"].Text;
  fields.FailureNode = f["Edit1"].Text;
  fields.SuccessNode = f["Edit2"].Text;
  fields.SkillIndex = f["ComboBox1"].ItemIndex;
  fields.Modifier = f["UpDown1"].Position;
  fields.Status = f["Label6"].Caption;
  return fields;
}

// An out-of-range skill clears the box. The modifier is clamped before Edit3 is rewritten, so 1500
// shows as 999.
void TForm1::SetFields(const ScannerFields& fields) {
  TForm1& f = *this;
  f["Memo1"].Text = fields.Notes;
  f["Memo2"].Text = fields.PlayerText;
  f["Edit1"].Text = fields.FailureNode;
  f["Edit2"].Text = fields.SuccessNode;
  ui::Control& skills = f["ComboBox1"];
  const bool chosen = fields.SkillIndex >= 0 && fields.SkillIndex < kSkillCount;
  skills.ItemIndex = chosen ? fields.SkillIndex : -1;
  skills.Text = chosen ? kSkillNames[fields.SkillIndex] : "";
  f["UpDown1"].Position = ClampModifier(fields.Modifier);
  f["Edit3"].Text = std::to_string(f["UpDown1"].Position);
  f["Label6"].Caption = fields.Status;
}

// The row pointer points into the local rows copy. An out-of-range selection gives null, which
// clears the fields.
void TForm1::ListView1Click() {
  const std::vector<CandidateRow> rows = Rows();
  const int selected = SelectedRow();
  const CandidateRow* row = selected >= 0 && selected < static_cast<int>(rows.size()) ? &rows[selected] : nullptr;
  ScannerFields fields = Fields();
  ShowCandidate(Dialog, row, fields);
  SetFields(fields);
}

// fromButton2 is passed on as partOfGenerateAll, so a true value holds back the refresh.
void TForm1::Button1Click(bool fromButton2) {
  const std::vector<CandidateRow> rows = Rows();
  const int selected = SelectedRow();
  const CandidateRow* row = selected >= 0 && selected < static_cast<int>(rows.size()) ? &rows[selected] : nullptr;
  CreateSkillCheck(Dialog, row, Fields(), out_, fromButton2);
}

// Selects the last row so that the fields shown match the row they were derived from.
void TForm1::Button2Click() {
  const std::vector<CandidateRow> rows = Rows();
  ScannerFields fields = Fields();
  GenerateAll(Dialog, rows, fields, out_);
  if (!rows.empty()) SelectRow(static_cast<int>(rows.size()) - 1);
  SetFields(fields);
}

// The edit item is shown only while a list row is selected.
void TForm1::PopupMenu1Popup() { (*this)["Editplayeroption1"].Visible = SelectedRow() >= 0; }

void TForm1::Editplayeroption1Click() {
  const std::vector<CandidateRow> rows = Rows();
  const int selected = SelectedRow();
  if (selected >= 0 && selected < static_cast<int>(rows.size())) EditPlayerOption(&rows[selected], out_);
}

// The list is rewritten before the fields, so the row's cell shows the edited notes.
void TForm1::Memo1KeyUp() {
  std::vector<CandidateRow> rows = Rows();
  const int selected = SelectedRow();
  if (selected < 0 || selected >= static_cast<int>(rows.size())) return;
  ScannerFields fields = Fields();
  NotesEdited(Dialog, &rows[selected], fields);
  SetRows(rows);
  SetFields(fields);
}

// Only hides the window; the form object is kept.
void TForm1::Button3Click() { Hide(); }

// Takes out as a parameter because it runs after TForm1's own members are gone.
void TForm1::FormDestroy(ScannerOutput& out) { out.DebugMessage("Form destroying..."); }

}  // namespace marlin
