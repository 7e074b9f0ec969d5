/*
 * Builds the script exporter's output settings form from controls added by kind and name, then
 * grouped, given handlers and laid out; the handlers later find each control by name with
 * operator[]. When the form is shown, the start-node list is filled from ExportedDialog, and the
 * chosen node's NPC text is copied into Label13. Each edit of Edit1 copies its text, cut to 255
 * characters, into CurrentNPC. File name edits show names that contain blanks in double quotes,
 * and FileNameOf and SetFileName convert between the shown text and the bare name. OK is accepted
 * only when the template edit names a file.
 */
#include "plugins/export/exportcfg.h"

#include "platform/msgbox.h"

namespace osprey {

std::string CurrentNPC;
zor::dialog_oldformat* ExportedDialog = nullptr;

namespace {

const char* const kCaption = "Script Exporter - Output Settings";
const char* const kSslFilter = "SSL Files (*.ssl)|*.ssl";
const char* const kMsgFilter = "MSG Files (*.msg)|*.msg";

// Adds a file edit that quotes names containing blanks and has the given default extension and
// filter, and returns it so the caller can set its Group.
ui::Control& AddFileEdit(ui::Form& form, const char* name, const char* label, const char* ext,
                         const char* filter) {
  ui::Control& edit = form.Add(ui::ControlKind::FileEdit, name);
  edit.Label = label;
  edit.QuoteBlanks = true;
  edit.DefaultExt = ext;
  edit.Filter = filter;
  return edit;
}

}  // namespace

// substr returns the whole text when it is shorter than the count, so a 300-character name keeps
// characters 0 to 254, and an empty text stays empty.
std::string ShortText(const std::string& text) { return text.substr(0, 255); }

std::string FileNameOf(const ui::Control& edit) {
  const std::string& text = edit.Text;
  // Strips one pair of quotes only when the text has at least two characters and both starts and
  // ends with a quote: "\"a b\"" gives "a b", a lone quote comes back unchanged, and "\"\"" gives
  // an empty name.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
  return text;
}

void SetFileName(ui::Control& edit, const std::string& name) {
  // Quotes only names containing a blank: "/my templates/t.ssl" is shown quoted, while "t.ssl"
  // stays bare.
  edit.Text = name.find(' ') != std::string::npos ? "\"" + name + "\"" : name;
}

TForm1::TForm1() : Form("Form1", kCaption) {
  using ui::ControlKind;
  ClientWidth = 738;
  ClientHeight = 496;
  Position = ui::FormPosition::ScreenCenter;
  Border = ui::FormBorder::Dialog;
  ShowHint = true;
  Add(ControlKind::GroupBox, "GroupBox1", "Output filenames");
  Add(ControlKind::GroupBox, "GroupBox2", "Script Global Data");
  Add(ControlKind::GroupBox, "GroupBox3", "Descriptions");
  AddFileEdit(*this, "LMDFileOpenEdit1", "SSL File", "ssl", kSslFilter).Group = "GroupBox1";
  AddFileEdit(*this, "LMDFileOpenEdit2", "MSG File", "msg", kMsgFilter).Group = "GroupBox1";
  AddFileEdit(*this, "LMDFileOpenEdit3", "Script Template", "ssl", kSslFilter).Group = "GroupBox2";
  ui::Control& npc = Add(ControlKind::Edit, "Edit1");
  npc.Label = "NPCName";
  npc.OnChange = [this] { Edit1Change(); };
  Add(ControlKind::Memo, "Edit2").Label = "Description";
  Add(ControlKind::Edit, "Edit3").Label = "Location";
  ui::Control& scriptId = Add(ControlKind::Edit, "Edit4");
  scriptId.Label = "Script ID\r\nConstant";
  scriptId.Alignment = ui::Align::Right;
  ui::Control& start = Add(ControlKind::ComboBox, "ComboBox1");
  start.Label = "Default start node";
  start.OnClick = [this] { ComboBox1Click(); };
  ui::Control& npcText = Add(ControlKind::Label, "Label13");
  npcText.Bold = true;
  npcText.WordWrap = true;
  // Groups are assigned by name lookup after Add, so these names must match the ones added above.
  for (const char* name : {"Edit1", "Edit2", "Edit3", "Edit4", "ComboBox1", "Label13"}) (*this)[name].Group = "GroupBox2";
  Add(ControlKind::Memo, "Memo1").Label = "Unknown";
  Add(ControlKind::Memo, "Memo2").Label = "Known";
  Add(ControlKind::Memo, "Memo3").Label = "Detailed (glance desc.)";
  for (const char* name : {"Memo1", "Memo2", "Memo3"}) (*this)[name].Group = "GroupBox3";
  // The doubled ampersand shows as one.
  Add(ControlKind::CheckBox, "CheckBox1", "Output script (SSL && MSG) directly").Checked = true;
  Add(ControlKind::Button, "Button4", "Clear All").OnClick = [this] { Button4Click(); };
  ui::Control& increment = Add(ControlKind::Edit, "Edit5");
  increment.Label = "Base MSG number increment";
  increment.Text = "10";
  ui::Control& updown = Add(ControlKind::UpDown, "UpDown1");
  // Bound to Edit5 by name; its starting Position of 10 matches Edit5's text "10", within the
  // range 0 to 200.
  updown.Associate = "Edit5";
  updown.Min = 0;
  updown.Max = 200;
  updown.Position = 10;
  updown.Hint = "This value specifies how much to increment the MSG ID number on each node.";
  Add(ControlKind::Button, "Button1", "OK").OnClick = [this] { Button1Click(); };
  // Cancel closes through ModalResult alone, while OK goes through Button1Click so that it can
  // refuse.
  Add(ControlKind::Button, "Button2", "Cancel").ModalResult = ui::Result::Cancel;
  // Output files and the script's data on the left, the three descriptions on the right, the
  // switches and buttons along the bottom.
  LayOut({
      {"GroupBox1", {8, 8, 361, 81}},
      {"LMDFileOpenEdit1", {112, 28, 245, 21}, {16, 32, 92, 13}},
      {"LMDFileOpenEdit2", {112, 56, 245, 21}, {16, 60, 92, 13}},
      {"GroupBox2", {8, 97, 361, 328}},
      {"LMDFileOpenEdit3", {112, 117, 245, 21}, {16, 121, 92, 13}},
      {"Edit1", {112, 145, 245, 21}, {16, 149, 92, 13}},
      {"Edit2", {112, 173, 245, 66}, {16, 177, 92, 13}},
      {"Edit3", {112, 246, 245, 21}, {16, 250, 92, 13}},
      {"Edit4", {112, 276, 245, 21}, {16, 274, 88, 26}},
      {"ComboBox1", {112, 307, 245, 21}, {16, 311, 92, 13}},
      {"Label13", {112, 335, 245, 82}},
      {"GroupBox3", {377, 8, 353, 417}},
      {"Memo1", {389, 44, 329, 105}, {389, 28, 200, 13}},
      {"Memo2", {389, 173, 329, 105}, {389, 157, 200, 13}},
      {"Memo3", {389, 302, 329, 113}, {389, 286, 200, 13}},
      {"CheckBox1", {8, 435, 300, 17}},
      {"Edit5", {162, 463, 50, 21}, {8, 467, 150, 13}},
      {"UpDown1", {212, 463, 17, 21}},
      {"Button4", {489, 461, 75, 25}},
      {"Button1", {574, 461, 75, 25}},
      {"Button2", {655, 461, 75, 25}},
  });
  // The start-node list is rebuilt on each showing from whatever ExportedDialog holds at that
  // moment.
  OnShow = [this] { FormShow(); };
}

void TForm1::FormShow() {
  ui::Control& start = (*this)["ComboBox1"];
  start.Items.clear();
  // Resetting first means a dialogue without nodes leaves no stale entries, and ComboBox1Click
  // then changes nothing.
  start.ItemIndex = -1;
  // A null ExportedDialog counts as zero nodes.
  const int32_t count = ExportedDialog ? ExportedDialog->NodeCount : 0;
  for (int32_t i = 0; i < count; ++i) start.Items.push_back(ExportedDialog->Nodes[i]->Name.Str());
  if (!start.Items.empty()) {
    start.ItemIndex = 0;
    start.Text = start.Items[0];
  }
  // Shows the first node's text; with no nodes ItemIndex stays -1 and Label13 keeps its caption.
  ComboBox1Click();
}

void TForm1::ComboBox1Click() {
  const ui::Control& start = (*this)["ComboBox1"];
  // A negative index, a missing dialogue or an index at or past NodeCount leaves Label13
  // unchanged.
  if (start.ItemIndex < 0 || !ExportedDialog || start.ItemIndex >= ExportedDialog->NodeCount) return;
  (*this)["Label13"].Caption = ExportedDialog->Nodes[start.ItemIndex]->NPCText.Str();
}

void TForm1::Edit1Change() { CurrentNPC = ShortText((*this)["Edit1"].Text); }

void TForm1::Button4Click() {
  (*this)["LMDFileOpenEdit1"].Text.clear();
  (*this)["LMDFileOpenEdit2"].Text.clear();
  // Only a No answer clears the template; Yes keeps it.
  if (platform::ShowMessageBox("Do you wish to keep the current script template setting?", "Confirm",
                               platform::MsgIcon::Question, platform::MsgButtons::YesNo) == platform::MsgResult::No)
    (*this)["LMDFileOpenEdit3"].Text.clear();
  (*this)["Edit1"].Text.clear();
  // Called directly so that CurrentNPC is reset to empty along with the cleared name.
  Edit1Change();
  // The start node, check box, increment and Label13 keep their values.
  for (const char* name : {"Edit2", "Edit3", "Edit4", "Memo1", "Memo2", "Memo3"}) (*this)[name].Text.clear();
}

void TForm1::Button1Click() {
  // Tests the unquoted name, so a template edit holding only "\"\"" also counts as empty.
  if (FileNameOf((*this)["LMDFileOpenEdit3"]).empty()) {
    platform::ShowMessageBox("No script template specified!", "Error", platform::MsgIcon::Error);
    return;
  }
  // Ends the modal loop with Ok; after a refusal the form stays open.
  ModalResult = ui::Result::Ok;
}

}  // namespace osprey
