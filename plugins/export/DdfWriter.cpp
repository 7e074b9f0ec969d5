#include "plugins/export/DdfWriter.h"

#include "ddf/DdfWriter.h"
#include "ddf/OutputEscapes.h"
#include "platform/clock.h"
#include "platform/convert.h"
#include "platform/filelock.h"
#include "platform/files.h"
#include "platform/strings.h"

namespace osprey {

namespace {

using ddf::TLines;

const char kCrLf[] = "\r\n";

std::string Dec(int64_t n) { return platform::IntToStr(n); }

// Option notes stay on comment lines: a line break in them would otherwise put the rest of the
// notes into the script as code.
std::string OptionNoteLines(const std::string& notes) { return "// NOTE: " + ddf::EscapeSslLineComment(notes); }

}  // namespace

std::string TDdfWriter::BuildTalkProcText(const TDdfModel& Model) {
  std::string text;
  const auto& entries = Model.DdfStartNodes();
  for (size_t i = 0; i < entries.size(); ++i) {
    const startnode& entry = entries[i];
    if (!entry.ConditionText.empty())
      text += "if " + entry.ConditionText + " then call " + entry.TargetNode + ";" + kCrLf;
    else
      text += "call " + entry.TargetNode + ";" + kCrLf;
    if (i + 1 < entries.size()) text += "else ";
  }
  return text;
}

std::string TDdfWriter::MessageFileText(const TDdfModel& Model) {
  return ddf::MessageFileText(Model.DdfSCROutputName, Model.DdfNodeCount(), Model.DdfMessages(),
                              [&Model](int32_t number) {
                                for (int32_t i = 0; i < Model.DdfNodeCount(); ++i)
                                  if (ddf::NodeUsesMessage(Model.DdfNode(i), number)) return Model.DdfNode(i).Name;
                                return std::string();
                              });
}

std::string TDdfWriter::NodeHeadersText(const TDdfModel& Model) {
  TLines out;
  for (int32_t i = 0; i < Model.DdfNodeCount(); ++i)
    out.Add("procedure " + Model.DdfNode(i).Name + ";");
  return out.Text();
}

std::string TDdfWriter::NodeProcsText(const TDdfModel& Model) {
  TLines out;
  out.Add("");
  for (int32_t i = 0; i < Model.DdfNodeCount(); ++i) {
    const dialoguenode& node = Model.DdfNode(i);
    out.Add("procedure " + node.Name);
    out.Add("begin");
    if (node.IsRandomFloats) {
      out.Add("floater_rand(" + Dec(node.FirstFloatMsg) + "," + Dec(node.LastFloatMsg) + ");");
    } else {
      if (!node.Notes.empty()) {
        for (const std::string& line : {std::string("/* Notes: (From ZOR dialogue tool)"),
                                        std::string(), ddf::EscapeSslBlockComment(node.Notes), std::string(),
                                        std::string("*/"), std::string()})
          out.Add(line);
      }
      if (node.OptionCount() > 0) {
        ddf::AddNpcCallLines(out, "Reply", node.NPCMessage, node.FemaleMessage);
        for (const poption& option : node.Options) {
          if (!option.Notes.empty()) out.Add(OptionNoteLines(option.Notes));
          ddf::AddOptionCallLines(out, option.ConditionText, option.Reaction, option.Message,
                                  option.LinkTo, option.Intelligence);
        }
      } else {
        ddf::AddNpcCallLines(out, "NMessage", node.NPCMessage, node.FemaleMessage);
      }
    }
    out.Add("end");
    out.Add("");
  }
  return out.Text();
}

void TDdfWriter::WriteScriptAndMessages(const TDdfModel& Model,
                                        const std::function<void()>& CopyOutputToList) {
  // Steps 1 to 4: talk procedure, message file, node headers, node procedures.
  // The message file is saved together with the script, so that a failure on the way keeps both
  // earlier files.
  TalkProcText = BuildTalkProcText(Model);
  const std::string messages = MessageFileText(Model);
  // The same temporary files as the compiler's: a compile in this folder, or into the same
  // outputs, waits, and so does this.
  const platform::FileLocks runLocks = ddf::LockRunFolders(Model.DdfMSGOutputName, Model.DdfSCROutputName);
  ddf::TTempFilesMade tempFiles;
  tempFiles.Write(ddf::kTempProcNamesFile, {{}, NodeHeadersText(Model)});
  tempFiles.Write(ddf::kTempCodeFile, {{}, NodeProcsText(Model)});

  // Step 5: the template and the two temporary files as line lists.
  ddf::TTemplateText script(platform::ReadFileBytes(Model.DdfScriptTemplate));
  const platform::StringList nodeHeaders = ddf::LoadList(ddf::kTempProcNamesFile);
  const platform::StringList nodeProcs = ddf::LoadList(ddf::kTempCodeFile);

  // Step 6: the placeholders, in this order; true replaces every occurrence.
  script.Replace("##NODEHEADERS##", platform::JoinLines(nodeHeaders), false);
  script.Replace("##NODEPROCS##", platform::JoinLines(nodeProcs), false);
  script.Replace("##SCRNUM##", Model.DdfScriptID, true);
  script.Replace("##TALKPROCCODE##", TalkProcText, false);
  // The shipped template names the NPC, place and description in its opening block comment.
  script.Replace("##NAME##", ddf::EscapeSslBlockComment(Model.DdfNPCName), false);
  script.Replace("##LOCATION##", ddf::EscapeSslBlockComment(Model.DdfLocation), false);
  script.Replace("##DESCRIPTION##", ddf::EscapeSslBlockComment(Model.DdfDescription), false);
  script.Replace("##CREATIONDATE##", platform::LocalDateTimeText(), false);

  // Steps 7 and 8: the message file and the script source, each replaced only when both are
  // written; the temporary files go (tempFiles), also when a step fails.
  const std::string scriptText = script.Text();
  platform::WriteFiles({{Model.DdfMSGOutputName, messages}, {Model.DdfSCROutputName, scriptText}});

  // Step 9: the grammar's own output goes to the end of its listing. The node records stay
  // with the model until its next reset.
  if (CopyOutputToList) CopyOutputToList();
}

}  // namespace osprey
