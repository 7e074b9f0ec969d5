#include "ddf/DdfWriter.h"

#include "platform/clock.h"
#include "platform/convert.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/strings.h"

namespace ddf {

const char* const kTempProcNamesFile = "temp_procnames.tmp";
const char* const kTempCodeFile = "temp_code.tmp";

namespace {

using platform::Format;
using platform::StringList;

const char kCrLf[] = "\r\n";

std::string Dec(int64_t n) { return platform::IntToStr(n); }

// The skill constants of the game's headers, by skill number from 1.
const char* const kSkillNames[] = {
    "SKILL_SMALL_GUNS", "SKILL_BIG_GUNS",  "SKILL_ENERGY_WEAPONS", "SKILL_UNARMED_COMBAT",
    "SKILL_MELEE",      "SKILL_THROWING",  "SKILL_FIRST_AID",      "SKILL_DOCTOR",
    "SKILL_SNEAK",      "SKILL_LOCKPICK",  "SKILL_STEAL",          "SKILL_TRAPS",
    "SKILL_SCIENCE",    "SKILL_REPAIR",    "SKILL_CONVERSANT",     "SKILL_BARTER",
    "SKILL_GAMBLING",   "SKILL_OUTDOORSMAN",
};

std::string VariableValueText(const TVariable& v) {
  switch (v.ValueType) {
    case vtString:
      return "\"" + std::get<std::string>(v.Value) + "\"";
    case vtInteger:
      return Dec(std::get<int32_t>(v.Value));
    case vtFloat:
      return platform::FloatToStr(std::get<double>(v.Value));
    default:
      return "";
  }
}

std::string VariablesText(const TDdfModel& model) {
  std::string text;
  for (size_t i = 0; i < model.DdfVariables.size(); ++i) {
    const TVariable& v = model.DdfVariables[i];
    if (v.Kind == vkLocal) {
      text += "#define LVAR_" + v.Name + " (" + Dec(8 + static_cast<int64_t>(i)) + ")" + kCrLf;
    } else {
      text += "variable " + v.Name;
      if (v.ValueType != vtNone) text += " := " + VariableValueText(v);
      text += std::string(";") + kCrLf;
    }
  }
  return text;
}

// "procedure <name>;" lines.
template <class Table>
std::string ProcedureHeaders(const Table& table) {
  std::string text;
  for (const auto& entry : table) text += "procedure " + entry.Name + ";" + kCrLf;
  return text;
}

std::string CustomProcsText(const TDdfModel& model) {
  std::string text;
  for (const custom_code& proc : model.DdfNewProcs)
    text += "procedure " + proc.Name + " begin" + kCrLf + proc.Code + kCrLf + "end" + kCrLf + kCrLf;
  return text;
}

std::string TimedEventDefinesText(const TDdfModel& model) {
  std::string text;
  for (const timed_event& e : model.DdfTimedEvents)
    text += Format("#define %s (%d)", {e.Name, e.EnumValue}) + kCrLf;
  return text;
}

std::string TimedEventCodeText(const TDdfModel& model) {
  StringList code;
  for (size_t i = 0; i < model.DdfTimedEvents.size(); ++i) {
    const timed_event& e = model.DdfTimedEvents[i];
    code.push_back(Format("if (fixed_param == %s) then", {e.Name}));
    code.push_back("          begin");
    code.insert(code.end(), e.Code.begin(), e.Code.end());
    code.push_back(i + 1 < model.DdfTimedEvents.size() ? "          end else" : "end");
  }
  return platform::JoinLines(code);
}

void AddNpcLines(TLines& out, const dialoguenode& node, bool refs, const std::string& call) {
  AddNpcCallLines(out, call, node.NPCMessage, node.FemaleMessage,
                  refs ? &node.NPCComment : nullptr, refs ? &node.FemaleComment : nullptr);
}

void AddOptionLines(TLines& out, const poption& option, bool refs) {
  if (!option.Notes.empty())
    out.Add("// NOTE: " + platform::ReplaceAll(option.Notes, "\r\n", "\r\n//"));
  out.AddIf(refs, "// " + option.Comment);
  AddOptionCallLines(out, option.ConditionText, option.Reaction, option.Message, option.LinkTo,
                     option.Intelligence);
}

}  // namespace

void TLines::Add(const std::string& line) {
  text_ += line;
  text_ += kCrLf;
}

StringList LoadList(const std::string& path) {
  return platform::SplitLines(platform::ReadFileBytes(path));
}

namespace {

// The script template as a line list. A 0 byte shows a file that is no text (a binary named by
// mistake), whose bytes would otherwise end up in the script.
StringList LoadTemplateList(const std::string& path) {
  std::string bytes = platform::ReadFileBytes(path);
  if (bytes.find('\0') != std::string::npos)
    throw platform::FileError("Script template \"" + path + "\" is not a text file.");
  return platform::SplitLines(bytes);
}

}  // namespace

void ReplaceInList(StringList& list, const std::string& what, const std::string& with,
                   bool every) {
  std::string text = platform::JoinLines(list);
  text = every ? platform::ReplaceAll(text, what, with) : platform::ReplaceFirst(text, what, with);
  list = platform::SplitLines(text);
}

std::string MessageFileText(const std::string& ScriptPath, int32_t NodeCount,
                            std::span<const msgdata> Messages) {
  TLines out;
  out.Add("# Message file for " + platform::ExtractFileName(ScriptPath) + " ");
  out.Add("# Number of nodes: " + Dec(NodeCount));
  out.Add("");
  for (const msgdata& m : Messages) {
    if (!m.Comment.empty()) {
      out.Add("");
      out.Add("# " + m.Comment);
    }
    out.Add("{" + Dec(m.Number) + "}{}{" + m.Text + "}");
  }
  return out.Text();
}

void AddNpcCallLines(TLines& out, const std::string& call, const std::string& npc,
                     const std::string& female, const std::string* npcComment,
                     const std::string* femaleComment) {
  if (npcComment) out.Add("// " + *npcComment);
  if (female.empty()) {
    out.Add(call + "(" + npc + ");");
    return;
  }
  out.Add("if (dude_is_male) then " + call + "(" + npc + "); else");
  if (femaleComment) out.Add("// " + *femaleComment);
  out.Add("if (dude_is_female) then " + call + "(" + female + ");");
}

void AddOptionCallLines(TLines& out, const std::string& condition, int32_t reaction,
                        const std::string& message, const std::string& link,
                        int32_t intelligence) {
  if (!condition.empty()) out.Add("if " + condition + " then ");
  static const char* const kCalls[] = {"NOption(", "GOption(", "BOption("};
  if (reaction >= 1 && reaction <= 3)
    out.Add(kCalls[reaction - 1] + message + "," + link + "," + Dec(intelligence) + ");");
}

std::string TDdfWriter::ErrorText(int32_t ErrorCode, const std::string& Data) {
  switch (ErrorCode) {
    case weNoTimedEvent:
      return "default event " + Data + " names no timed event";
    case weNoSkill:
      return "skill check " + Data + " has an unknown skill field";
    default:
      return "";
  }
}

std::string TDdfWriter::BuildTalkProcText(const TDdfModel& Model) {
  static const std::string kOpening =
      "       start_gdialog(NAME,self_obj,4,-1,-1);\r\n       gSay_Start;\r\n";
  static const std::string kClosing = "       gSay_End;\r\n       end_dialogue;\r\n";
  std::string text;
  const auto& entries = Model.DdfStartNodes;
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string& target = entries[i].TargetNode;
    std::string condition = entries[i].ConditionText;
    if (condition == "(default)") condition.clear();
    if (Model.IsRandomFloatNode(target)) {
      if (!condition.empty())
        text += "if " + condition + " then call " + target + ";" + kCrLf;
      else
        text += "call " + target + ";" + kCrLf;
    } else {
      std::string dialogue = kOpening + "       call " + target + ";" + kCrLf + kClosing;
      if (!condition.empty())
        text += "if " + condition + " then begin " + kCrLf + dialogue + "end ";
      else
        text += "begin" + std::string(kCrLf) + dialogue + "end";
    }
    if (i + 1 < entries.size()) text += "else ";
  }
  return text;
}

std::string TDdfWriter::MessageFileText(const TDdfModel& Model) {
  return ddf::MessageFileText(Model.DdfSCROutputName, Model.DdfNodeCount(), Model.DdfMessages());
}

std::string TDdfWriter::NodeHeadersText(const TDdfModel& Model) {
  return ProcedureHeaders(Model.DdfNodes);
}

std::string TDdfWriter::NodeProcsText(const TDdfModel& Model) const {
  TLines out;
  out.Add("");
  for (const dialoguenode& node : Model.DdfNodes) {
    if (!node.Notes.empty()) {
      for (const std::string& line :
           {"/* Node " + node.Name, std::string(), std::string(" Notes:"), std::string(),
            node.Notes, std::string(), std::string("*/"), std::string()})
        out.Add(line);
    }
    out.Add("procedure " + node.Name);
    out.Add("begin");
    out.AddIf(DebugNodes, "debug_msg(\"Current node == " + node.Name + "\");");
    out.AddIf(!node.CustomCode.empty(), node.CustomCode);
    if (node.IsRandomFloats) {
      out.Add("floater_rand(" + Dec(node.FirstFloatMsg) + "," + Dec(node.LastFloatMsg) + ");");
    } else if (node.OptionCount() > 0) {
      AddNpcLines(out, node, WriteMsgRefs, "Reply");
      for (const poption& option : node.Options) AddOptionLines(out, option, WriteMsgRefs);
    } else {
      if (!node.FemaleMessage.empty()) {
        out.AddIf(WriteMsgRefs, "// Male NPC      : " + node.NPCComment);
        out.AddIf(WriteMsgRefs, "// Female NPC    : " + node.FemaleComment);
        AddNpcCallLines(out, "NMessage", node.NPCMessage, node.FemaleMessage);
      } else {
        AddNpcLines(out, node, WriteMsgRefs, "NMessage");
      }
      out.Add("set_local_var(LVAR_Herebefore,1);");
    }
    out.Add("end");
    out.Add("");
  }
  return out.Text();
}

std::string TDdfWriter::SkillCheckProcsText(const TDdfModel& Model, const TWriterHost& Host) const {
  std::string text;
  for (const skillcheck& check : Model.DdfSkillChecks) {
    // A field word outside the map names no skill: the procedure is written with an empty
    // skill name, and the user is told which check it is.
    std::string skill;
    if (check.SkillNum >= 1 && check.SkillNum <= 18) {
      skill = kSkillNames[check.SkillNum - 1];
    } else if (Host.StoreError) {
      Host.StoreError(weNoSkill, check.FieldPos, check.Name);
    }
    const int32_t modifier = check.DifficultyModifier;
    text += Format("procedure %s begin", {check.Name}) + kCrLf;
    if (!DebugSkillChecks) {
      text += "if is_success(" + Format("roll_vs_skill(dude_obj, %s, %d)", {skill, modifier}) +
              ") then" + kCrLf + "begin" + kCrLf + "call " + check.SuccessNode + ";" + kCrLf +
              "end " + kCrLf + "else begin " + kCrLf + "call " + check.FailureNode + ";" + kCrLf +
              " end " + kCrLf;
    } else {
      text += std::string("variable roll_temp;") + kCrLf;
      text += "debug_msg(\"Skill_Check: " + skill + "\\n\");" + kCrLf;
      text += Format("roll_temp := roll_vs_skill(dude_obj, %s, %d);", {skill, modifier}) + kCrLf;
      text += std::string("debug_msg(\"rolled \"+roll_temp+\" at the skill check.\\n\");") +
              "if is_success(roll_temp) then" + kCrLf;
      text += std::string("begin") + kCrLf;
      text += "debug_msg(\"skill check node \"+\"" + check.Name +
              "\"+\" succeeded check. success_value=\"+how_much(" + skill + ")+\"\\n\");" + kCrLf;
      text += "call " + check.SuccessNode + ";" + kCrLf + "end " + kCrLf + "else begin " + kCrLf;
      text += " debug_msg(\"skill check node \"+\"" + check.Name +
              "\"+\" failed check.  failure_value=\"+how_much(" + skill + ")+\"\\n\"); " + kCrLf;
      text += "call " + check.FailureNode + ";" + kCrLf + " end " + kCrLf;
    }
    text += std::string("end") + kCrLf + kCrLf;
  }
  return text;
}

std::string TDdfWriter::LocalVarDebugText(const TDdfModel& Model) const {
  std::string text;
  if (!DebugLocalVars) return text;
  for (const TVariable& v : Model.DdfVariables)
    if (v.Kind == vkLocal)
      text += "debug_msg(\"local var \"+\"" + v.Name + "\"+\" == \"+local_var(LVAR_" + v.Name +
              "));" + kCrLf;
  return text;
}

std::string TDdfWriter::FirstTimedEventText(const TDdfModel& Model, const TWriterHost& Host) {
  const int32_t index = Model.DdfDefaultEvent;
  if (index == -1) return "";
  // An index outside the table names no event: no first event is written, and the user is told.
  if (index < -1 || index >= Model.DdfTimedEventCount()) {
    if (Host.StoreError) Host.StoreError(weNoTimedEvent, Model.DdfDefaultEventPos, Dec(index));
    return "";
  }
  const timed_event& e = Model.DdfTimedEvents[static_cast<size_t>(index)];
  if (e.IntervalMax != -1)
    return Format("flush_add_timer_event_sec(self_obj,random(%d, %d), %s);",
                  {e.Interval, e.IntervalMax, e.Name});
  return Format("flush_add_timer_event_sec(self_obj,%d, %s);", {e.Interval, e.Name});
}

void TDdfWriter::WriteScriptAndMessages(const TDdfModel& Model, const TWriterHost& Host) {
  // Steps 1 to 4: talk procedure, message file, node headers, node procedures.
  TalkProcText = BuildTalkProcText(Model);
  platform::WriteFileBytes(Model.DdfMSGOutputName, MessageFileText(Model));
  platform::WriteFileBytes(kTempProcNamesFile, NodeHeadersText(Model));
  platform::WriteFileBytes(kTempCodeFile, NodeProcsText(Model));

  // Step 5: the template and the two temporary files as line lists.
  StringList script = LoadTemplateList(Model.DdfScriptTemplate);
  StringList nodeHeaders = LoadList(kTempProcNamesFile);
  StringList nodeProcs = LoadList(kTempCodeFile);

  // Step 6: the placeholders, in this order; true replaces every occurrence.
  ReplaceInList(script, "##VARIABLES##", VariablesText(Model), false);
  ReplaceInList(script, "##SKILLCHECKHEADERS##", ProcedureHeaders(Model.DdfSkillChecks), false);
  ReplaceInList(script, "##CUSTOMPROCHEADERS##", ProcedureHeaders(Model.DdfNewProcs), false);
  ReplaceInList(script, "##CUSTOMPROCS##", CustomProcsText(Model), false);
  std::string skillCheckProcs = SkillCheckProcsText(Model, Host);
  ReplaceInList(script, "##LOCALVARDEBUG##", LocalVarDebugText(Model), true);
  ReplaceInList(script, "##SKILLCHECKPROCS##", skillCheckProcs, true);
  ReplaceInList(script, "##NODEHEADERS##", platform::JoinLines(nodeHeaders), false);
  ReplaceInList(script, "##NODEPROCS##", platform::JoinLines(nodeProcs), false);
  ReplaceInList(script, "##SCRNUM##", Model.DdfScriptID, true);
  ReplaceInList(script, "##TALKPROCCODE##", TalkProcText, false);
  ReplaceInList(script, "##NAME##", Model.DdfNPCName, false);
  ReplaceInList(script, "##HEADERS_PATH##", HeadersPath, true);
  ReplaceInList(script, "##LOCATION##", Model.DdfLocation, false);
  ReplaceInList(script, "##DESCRIPTION##", Model.DdfDescription, false);
  ReplaceInList(script, "##CREATIONDATE##", platform::LocalDateTimeText(), false);
  ReplaceInList(script, "##TIMED_EVENT_DEFINES##", TimedEventDefinesText(Model), false);
  ReplaceInList(script, "##FIRST_TIMED_EVENT##", FirstTimedEventText(Model, Host), false);
  ReplaceInList(script, "##TIMED_EVENT_CODE##", TimedEventCodeText(Model), false);

  // Step 7: the script source.
  platform::WriteFileBytes(Model.DdfSCROutputName, platform::JoinLines(script));

  // Step 8: the compiled script, when asked for and a compiler is installed.
  if (CompileToInt && CompileScript) CompileScript(Model.DdfSCROutputName);

  // Step 9: clean-up.
  platform::DeleteFile(kTempProcNamesFile);
  platform::DeleteFile(kTempCodeFile);

  // Step 10: the grammar's own output goes to the end of its listing.
  if (Host.CopyOutputToList) Host.CopyOutputToList();
}

}  // namespace ddf
