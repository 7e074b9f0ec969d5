#include "plugins/export/ddfexport.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "ddf/OutputEscapes.h"
#include "ddf/ScriptNames.h"
#include "platform/convert.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/strings.h"
#include "plugins/common/pluginfunc.h"
#include "plugins/export/DLGDef.h"
#include "plugins/export/DLGDefScanner.h"
#include "plugins/export/exportcfg.h"

namespace osprey {

const char* const kExportCfgFile = "export.cfg";

namespace {

using platform::ReplaceAll;

const char* const kExporterSection = "DDF Exporter";
const char* const kSettingsSection = "DDF Settings - ";
const char* const kDescriptionsSection = "DDF Descriptions - ";
const char* const kPluginTitle = "Export_Osprey";

// The plug-in's working copy of a node: the rewritten NPC texts go here, never into the host's
// record. It keeps its contents until the next export.
struct TWorkingNode {
  std::string Name, NPCText, NPCFemaleText, Notes;
} WorkingNode;

// The reaction word of the option written last.
std::string LastReactionWord;

// The dialogue and the dialog's fields may hold any text: every value between DDF quotes is
// escaped, and every name where the reader takes an identifier is made one, as in zormake.
std::string Escaped(const std::string& text, const std::string& what) { return ddf::EscapeDdfString(text, what); }
// An empty field (the script ID and the start node start empty) stays empty: the compile then
// reports the missing identifier.
std::string Identifier(const std::string& name, const std::string& what) {
  return name.empty() ? name : ddf::DdfIdentifier(name, what, OldDdfLexis);
}
std::string Speech(const std::string& text, const std::string& what) {
  return ddf::EscapeDdfSpeech(text, false, false, what, OldDdfLexis);
}

// The option line before formatting: the reaction word, the gender tail and the notes put in.
std::string OptionPattern(const zor::option_oldformat& opt) {
  switch (opt.Reaction) {
    case 0: LastReactionWord = "NEUTRAL"; break;
    case 1: LastReactionWord = "GOOD"; break;
    case 2: LastReactionWord = "BAD"; break;
    default: break;  // the word of the option before
  }
  std::string line = "    Player [int=%d] [reaction=" + LastReactionWord;
  switch (opt.Gender) {
    case 2: line += "] condition: dude_is_female: \"%s\", Goto=>%s"; break;
    case 1: line += "] condition: dude_is_male: \"%s\", Goto=>%s"; break;
    default: line += "]: \"%s\", Goto=>%s"; break;
  }
  // Doubled so that the notes come out of the formatting as they are.
  if (!opt.Notes.Empty())
    line += " notes \"" + ReplaceAll(Escaped(opt.Notes.Str(), "The notes of a player option"), "%", "%%") + "\"";
  return line + ";";
}

std::string OptionTarget(const std::string& link) {
  if (link == "done") return "Node999";
  if (link == "combat") return "Node998";
  return Identifier(link, "Link target");
}

// The option text as it stands in its quoted slot.
std::string OptionText(const zor::option_oldformat& opt) { return JoinVariables(opt.PlayerText.Str()); }

std::string FormatOption(const std::string& pattern, const zor::option_oldformat& opt) {
  return platform::Format(pattern, {opt.Intelligence, OptionText(opt), OptionTarget(opt.LinkTo.Str())});
}

// The strings that the reader numbers in a text written between two quotes: its strings know no
// escapes, so each further pair of quotes (a joined variable) adds one; a quote left open makes
// no string.
int32_t StringItems(const std::string& text) {
  return static_cast<int32_t>((std::count(text.begin(), text.end(), '"') + 2) / 2);
}

std::string WithoutQuotes(const std::string& text) { return ReplaceAll(ShortText(text), "\"", ""); }

// Appends the block of one node; returns how many message numbers its texts take from startNum on.
int32_t AppendNodeBlock(std::vector<std::string>& lines, const zor::dlgnode_oldformat& node, int32_t startNum) {
  WorkingNode.Name = Identifier(node.Name.Str(), "Node name");
  WorkingNode.NPCText = Speech(node.NPCText.Str(), "The NPC text of node " + WorkingNode.Name);
  WorkingNode.NPCFemaleText = Speech(node.NPCFemaleText.Str(), "The female text of node " + WorkingNode.Name);
  WorkingNode.Notes = node.Notes.Str();
  const TWorkingNode& w = WorkingNode;
  lines.push_back("     " + w.Name +
                  (w.Notes.empty() ? ": " : ": notes \"" + Escaped(w.Notes, "The notes of node " + w.Name) + "\""));
  lines.push_back("     StartNum=" + platform::IntToStr(startNum) + ";");
  lines.push_back("    begin");
  int32_t texts = StringItems(w.NPCText);
  if (!node.NPCFemaleText.Empty()) {
    lines.push_back("     NPC: \"" + w.NPCText + "\" female: \"" + w.NPCFemaleText + "\";");
    texts += StringItems(w.NPCFemaleText);
  } else {
    lines.push_back("     NPC: \"" + w.NPCText + "\";");
  }
  for (int32_t i = 0; i < node.OptionCount; ++i) {
    const zor::option_oldformat& opt = *node.Options[i];
    const std::string pattern = OptionPattern(opt);
    try {
      lines.push_back(FormatOption(pattern, opt));
      texts += StringItems(OptionText(opt));
    } catch (const platform::FormatError&) {
      platform::ShowMessageBox("Error while adding: " + pattern, kPluginTitle);
    }
  }
  lines.push_back("    end");
  return texts;
}

}  // namespace

std::string JoinVariables(const std::string& text) { return Speech(text, "A text"); }

std::string OptionLine(const zor::option_oldformat& opt) { return FormatOption(OptionPattern(opt), opt); }

std::vector<std::string> BuildDdfLines(const zor::dialog_oldformat& dlg, const TExportValues& v) {
  std::vector<std::string> lines = {
      "/*",
      "",
      " Intermediate DDF File",
      " Exported by ZOR Dialogue tool Script Export plugin.",
      "",
      "NPC: " + ddf::EscapeDdfComment(v.NPCName),
      "Location: " + ddf::EscapeDdfComment(v.Location),
      "description: " + ddf::EscapeDdfComment(v.Description),
      "",
      "*/",
      "",
      "MSGOutputName = \"" + Escaped(v.MSGOutputName, "The MSG output name") + "\"",
      "SCROutputName = \"" + Escaped(v.SSLOutputName, "The SSL output name") + "\"",
      "ScriptTemplate = \"" + Escaped(v.ScriptTemplate, "The script template name") + "\"",
      "ScriptID = " + Identifier(v.ScriptID, "Script ID"),
      "NPCName = \"" + Escaped(v.NPCName, "The NPC name") + "\"",
      "Description = \"" + Escaped(v.Description, "The description") + "\"",
      "Location = \"" + Escaped(v.Location, "The location") + "\"",
      "",
      "descproc",
      "begin;",
      "unknown = \"" + Escaped(v.Unknown, "The unknown description") + "\"",
      "known = \"" + Escaped(v.Known, "The known description") + "\"",
      "detailed = \"" + Escaped(v.Detailed, "The detailed description") + "\"",
      "end;",
      "",
      "StartNodes",
      "Begin",
      "DefaultNode: " + Identifier(v.DefaultNode, "Start node"),
      "End",
      "",
      "dialogue:",
      "begin",
  };
  // Node names that would be one procedure of the script, or a word it keeps for itself, end the
  // export as they end a compile by zormake.
  ddf::TScriptNames names;
  names.AddTemplateFile(v.ScriptTemplate);
  for (int32_t i = 0; i < dlg.NodeCount; ++i) names.Add("node", dlg.Nodes[i]->Name.View());
  // Counted in 64 bits: the numbers of a later node must not wrap.
  int64_t counter = 200;
  for (int32_t i = 0; i < dlg.NodeCount; ++i) {
    const zor::dlgnode_oldformat& node = *dlg.Nodes[i];
    if (counter > INT32_MAX || counter < INT32_MIN)
      throw platform::TextError("The start number of node " + node.Name.Str() +
                                " is out of the range of message numbers (up to 2147483647).");
    const int32_t texts = AppendNodeBlock(lines, node, static_cast<int32_t>(counter));
    // A node with more texts than the increment would share numbers with the next node's texts.
    counter += std::max<int64_t>(v.MsgIncrement != 0 ? v.MsgIncrement : int64_t{node.OptionCount} + 1, texts);
  }
  lines.push_back("end");
  return lines;
}

namespace {

// The increment as the up-down gives it: the edit's number, kept within the up-down's range.
int32_t Increment(TForm1& form) {
  ui::Control& updown = form["UpDown1"];
  int32_t value = 0;
  if (platform::TryStrToInt(form["Edit5"].Text, value))
    updown.Position = std::clamp(value, updown.Min, updown.Max);
  return updown.Position;
}

// Fills the dialog from the dialogue and the settings file (the folders are the file dialogs'
// initial folders).
void FillDialog(TForm1& form, const zor::dialog_oldformat& dlg, const platform::IniFile& cfg,
                const std::string& sslFolder, const std::string& msgFolder) {
  form["Edit1"].Text = dlg.NPCName.Str();
  CurrentNPC = ShortText(form["Edit1"].Text);
  const std::string scriptTemplate = cfg.ReadString(kExporterSection, "Script Template", "");
  form["LMDFileOpenEdit3"].Text = cfg.ReadString(kSettingsSection + CurrentNPC, "Template", scriptTemplate);
  form["Edit2"].Text = dlg.Description.Str();
  form["Edit3"].Text = dlg.Location.Str();
  form["Edit4"].Text = cfg.ReadString(kDescriptionsSection + CurrentNPC, "Script ID", "");
  form["Memo1"].Text = dlg.UnknownDesc.Str();
  form["Memo2"].Text = dlg.KnownDesc.Str();
  form["Memo3"].Text = dlg.DetailedDesc.Str();
  const std::string baseName = platform::ExtractFileName(dlg.FileName.Str());
  SetFileName(form["LMDFileOpenEdit1"], platform::JoinPath(sslFolder, platform::ChangeFileExt(baseName, ".ssl")));
  SetFileName(form["LMDFileOpenEdit2"], platform::JoinPath(msgFolder, platform::ChangeFileExt(baseName, ".msg")));
  int32_t process = 1;
  form["CheckBox1"].Checked = !platform::TryStrToInt(cfg.ReadString(kExporterSection, "Process DDF", "1"), process) ||
                              process != 0;
}

TExportValues ReadDialog(TForm1& form) {
  TExportValues v;
  v.ProcessDDF = form["CheckBox1"].Checked;
  v.SSLOutputName = WithoutQuotes(form["LMDFileOpenEdit1"].Text);
  v.MSGOutputName = WithoutQuotes(form["LMDFileOpenEdit2"].Text);
  v.ScriptTemplate = WithoutQuotes(form["LMDFileOpenEdit3"].Text);
  v.NPCName = ShortText(form["Edit1"].Text);
  CurrentNPC = v.NPCName;
  v.Description = ShortText(form["Edit2"].Text);
  v.Location = ShortText(form["Edit3"].Text);
  v.ScriptID = ShortText(form["Edit4"].Text);
  v.Unknown = ShortText(form["Memo1"].Text);
  v.Known = ShortText(form["Memo2"].Text);
  v.Detailed = ShortText(form["Memo3"].Text);
  v.DefaultNode = form["ComboBox1"].Text;
  v.MsgIncrement = Increment(form);
  return v;
}

void WriteSettings(platform::IniFile& cfg, TForm1& form, const TExportValues& v) {
  const std::string descriptions = kDescriptionsSection + CurrentNPC;
  const std::string settings = kSettingsSection + CurrentNPC;
  cfg.WriteString(kExporterSection, "Script Template", form["LMDFileOpenEdit3"].Text);
  cfg.WriteString(kExporterSection, "SSL Path", platform::ExtractFilePath(v.SSLOutputName));
  cfg.WriteString(kExporterSection, "MSG Path", platform::ExtractFilePath(v.MSGOutputName));
  cfg.WriteString(kExporterSection, "Process DDF", v.ProcessDDF ? "1" : "0");
  cfg.WriteString(kExporterSection, "Current NPC", v.NPCName);
  cfg.WriteString(descriptions, "Unknown", v.Unknown);
  cfg.WriteString(descriptions, "Known", v.Known);
  cfg.WriteString(descriptions, "Detailed", v.Detailed);
  cfg.WriteString(descriptions, "NPC Name", v.NPCName);
  cfg.WriteString(descriptions, "Description", v.Description);
  cfg.WriteString(descriptions, "Location", v.Location);
  cfg.WriteString(descriptions, "Script ID", v.ScriptID);
  cfg.WriteString(settings, "MSG Output name", v.MSGOutputName);
  cfg.WriteString(settings, "SSL Output name", v.SSLOutputName);
  cfg.WriteString(settings, "Template", v.ScriptTemplate);
  cfg.Save();
}

void Compile(const std::string& ddfPath, const std::string& npcName, const TExportValues& v) {
  const TCompileResult result = CompileDdfFile(ddfPath);
  if (result.Successful) {
    platform::ShowMessageBox("Dialogue for NPC '" + npcName + "'\r\nsuccessfully exported!\r\n\r\nSSL filename: " +
                                 v.SSLOutputName + "\r\nDLG filename: " + v.MSGOutputName,
                             "Information", platform::MsgIcon::Information);
    platform::DeleteFile(ddfPath);
    return;
  }
  const std::string folder = std::filesystem::current_path().string();
  platform::ShowMessageBox("Errors found in the temporary DDF script!\r\nList file is located at " +
                               platform::JoinPath(folder, kErrorLogFile),
                           "Warning", platform::MsgIcon::Warning);
  platform::WriteFileBytes(kErrorLogFile, result.Listing);
}

void Export(const std::string& basepath) {
  platform::IniFile cfg(pluginfunc::PluginFile(basepath, kExportCfgFile));
  ExportedDialog = pluginfunc::GetDLG();
  const zor::dialog_oldformat& dlg = *ExportedDialog;
  auto form = std::make_unique<TForm1>();
  const std::string sslFolder = pluginfunc::HostText(pluginfunc::GetSSLPath);
  const std::string msgFolder = pluginfunc::HostText(pluginfunc::GetMSGPath);
  FillDialog(*form, dlg, cfg, sslFolder, msgFolder);
  if (form->ShowModal() != ui::Result::Ok) return;
  const TExportValues v = ReadDialog(*form);
  const std::vector<std::string> lines = BuildDdfLines(dlg, v);
  WriteSettings(cfg, *form, v);
  const std::string ddfPath = platform::ChangeFileExt(dlg.FileName.Str(), ".ddf");
  platform::WriteFileBytes(ddfPath, platform::JoinLines(lines));
  if (!v.ProcessDDF) {
    platform::ShowMessageBox("A DDF file was exported to " + ddfPath +
                                 "\r\n\r\nIt can be compiled with the Harrow.EXE commandline application",
                             "Information", platform::MsgIcon::Information);
    return;
  }
  Compile(ddfPath, dlg.NPCName.Str(), v);
}

}  // namespace

void RunExport(const std::string& basepath) {
  // Nothing may escape into the editor: a file that cannot be read or written ends the export
  // with its message.
  try {
    Export(basepath);
  } catch (const ui::UserError&) {
    throw;
  } catch (const std::exception& e) {
    platform::ShowMessageBox(e.what(), kPluginTitle, platform::MsgIcon::Error);
  }
  ExportedDialog = nullptr;
}

}  // namespace osprey
