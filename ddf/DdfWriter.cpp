#include "ddf/DdfWriter.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "ddf/OutputEscapes.h"
#include "ddf/ScriptNames.h"
#include "platform/clock.h"
#include "platform/convert.h"
#include "platform/errors.h"
#include "platform/filelock.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/strings.h"

namespace ddf {

const char* const kTempProcNamesFile = "temp_procnames.tmp";
const char* const kTempCodeFile = "temp_code.tmp";
const char* const kTempFilesLock = "temp_files.lock";

void TTempFilesMade::Write(const char* File, platform::FileContent Content) {
  Content.path = File;
  platform::WriteFiles({std::move(Content)});
  made_.push_back(File);
}

TTempFilesMade::~TTempFilesMade() {
  for (const char* file : made_) {
    try {
      if (!platform::DirectoryExists(file)) platform::DeleteFile(file);
    } catch (...) {
      // A clean-up that fails must not hide the failure that ended the run.
    }
  }
}

platform::FileLocks LockRunFolders(const std::string& MsgPath, const std::string& ScriptPath,
                                   const std::vector<std::string>& Others) {
  // An output folder that cannot take a lock file is one that no run can write its outputs to.
  const auto folderLock = [](const std::string& output) {
    return platform::LockRequest{platform::ExtractFilePath(output) + kTempFilesLock, false};
  };
  std::vector<platform::LockRequest> requests = {{kTempFilesLock, true}, folderLock(MsgPath), folderLock(ScriptPath)};
  for (const std::string& other : Others) requests.push_back(folderLock(other));
  return platform::FileLocks(requests);
}

namespace {

using platform::Format;
using platform::StringList;

const char kCrLf[] = "\r\n";

std::string Dec(int64_t n) { return platform::IntToStr(n); }

// A number in decimal, as Dec writes it, for a line's pieces without a text of its own.
class TDecimal {
 public:
  explicit TDecimal(int64_t n) : size_(static_cast<size_t>(std::to_chars(text_, text_ + sizeof text_, n).ptr - text_)) {}
  operator std::string_view() const { return {text_, size_}; }

 private:
  char text_[24];
  size_t size_;
};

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
      return "\"" + EscapeSslString(std::get<std::string>(v.Value)) + "\"";
    case vtInteger:
      return Dec(std::get<int32_t>(v.Value));
    case vtFloat:
      return PlainFloatText(std::get<double>(v.Value));
    default:
      return "";
  }
}

std::string VariablesText(const TDdfModel& model, const std::function<void(const std::string&)>& warning) {
  std::string text;
  for (size_t i = 0; i < model.DdfVariables.size(); ++i) {
    const TVariable& v = model.DdfVariables[i];
    if (v.Kind == vkLocal) {
      text += "#define LVAR_" + v.Name + " (" + Dec(8 + static_cast<int64_t>(i)) + ")" + kCrLf;
      continue;
    }
    if (v.Kind == vkImport) text += "import ";
    if (v.Kind == vkExport) text += "export ";
    text += "variable " + v.Name;
    // An imported variable gets its value from the script that exports it; the script compiler
    // refuses an initial value on it.
    if (v.ValueType != vtNone && v.Kind == vkImport) {
      if (warning) warning("Warning: the imported variable " + v.Name + " takes no initial value; " +
                           VariableValueText(v) + " is left out.");
    } else if (v.ValueType != vtNone) {
      text += " := " + VariableValueText(v);
    }
    text += std::string(";") + kCrLf;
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
    out.Add("// NOTE: ", EscapeSslLineComment(option.Notes));
  if (refs) out.Add("// ", EscapeSslLineComment(option.Comment));
  AddOptionCallLines(out, option.ConditionText, option.Reaction, option.Message, option.LinkTo,
                     option.Intelligence);
}

}  // namespace

StringList LoadList(const std::string& path) {
  return platform::SplitLines(platform::ReadFileBytes(path));
}

namespace {

// Whether text holds a CR that is not followed by an LF or an LF that does not follow a CR.
bool HasLoneLineEnd(std::string_view text) {
  // Every LF must follow a CR and every CR be followed by an LF; the searches run over the text
  // in large steps, since a text of many lines is mostly neither.
  for (size_t lf = text.find('\n'); lf != std::string_view::npos; lf = text.find('\n', lf + 1))
    if (lf == 0 || text[lf - 1] != '\r') return true;
  for (size_t cr = text.find('\r'); cr != std::string_view::npos; cr = text.find('\r', cr + 1))
    if (cr + 1 >= text.size() || text[cr + 1] != '\n') return true;
  return false;
}

// When text holds a lone CR or LF: out is set to the text with every lone CR and lone LF made
// CR LF (no line end added at the end), and true returned. Otherwise out stays as it is.
bool MakeCrLf(std::string_view text, std::string& out) {
  if (!HasLoneLineEnd(text)) return false;
  out.clear();
  out.reserve(text.size() + text.size() / 8 + 2);
  for (size_t from = 0; from < text.size();) {
    const size_t end = text.find_first_of("\r\n", from);
    out.append(text.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from));
    if (end == std::string_view::npos) break;
    out += kCrLf;
    from = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  return true;
}

// The text of a string list whose text was set to text: split at CR LF, lone CR and lone LF,
// each line followed by CR LF.
std::string ListText(std::string_view text) {
  std::string list;
  const platform::FileSink sink = [&list](std::string_view piece) { list += piece; };
  TListTextFilter filter(sink);
  filter.Add(text);
  filter.Finish();
  return list;
}

// The temporary file at path read back as its line list's text, each time the script is
// written, rather than held whole meanwhile.
TTemplateText::TProducer ListTextOfFile(std::string path) {
  return [path = std::move(path)](const platform::FileSink& sink) {
    TListTextFilter text(sink);
    platform::ReadFilePieces(path, [&text](std::string_view piece) { text.Add(piece); });
    text.Finish();
  };
}

// What a template that cannot be read is told by, after the system's reason: that the DDF text
// names it, and for a relative path the folder it was taken from and the file tried there. That
// folder is the one zormake runs in, neither the DDF text's own nor the install folder, whose
// template the run may have named before.
std::string TemplateLookup(const std::string& path, const std::string& sourceName) {
  namespace fs = std::filesystem;
  std::string text = "It is the ScriptTemplate of " + (sourceName.empty() ? std::string("the DDF text") : sourceName);
  if (path.empty()) return text + ", which is empty.";
  fs::path tried(platform::NativePath(path));
  std::error_code ec;
  if (tried.is_relative()) {
    const fs::path from = fs::current_path(ec);
    if (ec) return text + ".";
    tried = (from / tried).lexically_normal();
    text += ", looked for from the folder zormake runs in (" + from.string() + ") as " + tried.string();
  }
  // The folder that is missing, where that is what the system's reason means ("Path not found").
  if (const fs::path folder = tried.lexically_normal().parent_path(); !folder.empty()) {
    if (!fs::exists(folder, ec)) text += "; the folder " + folder.string() + " does not exist";
    else if (!fs::is_directory(folder, ec)) text += "; " + folder.string() + " is no folder";
  }
  return text + ".";
}

// The script template as a template text. A 0 byte shows a file that is no text (a binary named
// by mistake), whose bytes would otherwise end up in the script.
TTemplateText LoadScriptTemplate(const std::string& path, const std::string& sourceName) {
  std::string bytes;
  try {
    bytes = platform::ReadFileBytes(path);
  } catch (const platform::FileError& e) {
    throw platform::FileError(platform::WithoutFinalStop(e.what()) + ". " + TemplateLookup(path, sourceName));
  }
  if (bytes.find('\0') != std::string::npos)
    throw platform::FileError("Script template \"" + path + "\" is not a text file.");
  return TTemplateText(std::move(bytes));
}

}  // namespace

// The list's text is set anew after every replacement, so the text is always what ListText
// makes of it. In such a text no CR stands before a placeholder and no LF after one
// (placeholders hold no line end), so the same text comes out when the replacement's own lone
// CRs and LFs become CR LF before it goes in, and the rest need not be split again.
TTemplateText::TTemplateText(std::string text) { pieces_.push_back({ListText(text), true, nullptr}); }

void TTemplateText::Replace(std::string_view what, std::string&& with, bool every) {
  std::string crLf;
  if (MakeCrLf(with, crLf)) with = std::move(crLf);
  Put(what, {std::move(with), false, nullptr}, every);
}

void TTemplateText::Replace(std::string_view what, TProducer with, bool every) {
  Put(what, {std::string(), false, std::move(with)}, every);
}

void TTemplateText::Put(std::string_view what, TPiece&& with, bool every) {
  if (what.empty()) return;
  std::vector<TPiece> pieces;
  bool done = false;
  for (TPiece& piece : pieces_) {
    size_t at = done || !piece.FromTemplate ? std::string::npos : piece.Text.find(what);
    if (at == std::string::npos) {
      pieces.push_back(std::move(piece));
      continue;
    }
    // The template's text is cut around each occurrence; the pieces of the template stay
    // searchable, the replacement between them does not. A single replacement takes the text
    // itself, which may be large.
    size_t from = 0;
    for (; at != std::string::npos; at = every ? piece.Text.find(what, from) : std::string::npos) {
      pieces.push_back({piece.Text.substr(from, at - from), true, nullptr});
      pieces.push_back(every ? with : std::move(with));
      from = at + what.size();
    }
    pieces.push_back({piece.Text.substr(from), true, nullptr});
    done = !every;
  }
  pieces_ = std::move(pieces);
}

std::string TTemplateText::Text() const {
  size_t bytes = 0;
  for (const TPiece& piece : pieces_) bytes += piece.Text.size();
  std::string text;
  text.reserve(bytes);
  WriteTo([&text](std::string_view piece) { text += piece; });
  return text;
}

void TTemplateText::WriteTo(const platform::FileSink& sink) const {
  for (const TPiece& piece : pieces_) {
    if (piece.Produce)
      piece.Produce(sink);
    else if (!piece.Text.empty())
      sink(piece.Text);
  }
}

void TListTextFilter::Add(std::string_view piece) {
  if (piece.empty()) return;
  if (heldCr_) {
    // A lone CR or the first half of a CR LF: either way one CR LF.
    sink_(kCrLf);
    heldCr_ = false;
    openLine_ = false;
    if (piece.front() == '\n') piece.remove_prefix(1);
  }
  // A CR at the end may be the first half of a CR LF that the next piece completes.
  if (!piece.empty() && piece.back() == '\r') {
    heldCr_ = true;
    piece.remove_suffix(1);
  }
  if (piece.empty()) return;
  sink_(MakeCrLf(piece, crLf_) ? std::string_view(crLf_) : piece);
  openLine_ = piece.back() != '\n' && piece.back() != '\r';
}

void TListTextFilter::Finish() {
  if (heldCr_ || openLine_) sink_(kCrLf);
  heldCr_ = false;
  openLine_ = false;
}

void CheckMessageTexts(std::span<const msgdata> Messages,
                       const std::function<std::string(int32_t Number)>& NodeOfMessage) {
  for (const msgdata& m : Messages) {
    // The node is looked for only for a text that does not fit.
    if (MsgTextFits(m.Text)) continue;
    const std::string node = NodeOfMessage ? NodeOfMessage(m.Number) : std::string();
    CheckMsgText(m.Text, "The text of message " + Dec(m.Number) + (node.empty() ? "" : " of node " + node));
  }
}

namespace {

// The numbers of a table's entries in decimal, as "%d" writes them: the next number is mostly one
// more than the last, whose digits are then counted on in place.
class TNumberCounter {
 public:
  std::string_view Of(int32_t n) {
    if (size_ > 0 && last_ >= 0 && n == static_cast<int64_t>(last_) + 1) {
      size_t i = size_;
      while (i > 0 && text_[i - 1] == '9') text_[--i] = '0';
      if (i > 0) {
        ++text_[i - 1];
      } else {  // 99 becomes 100
        std::memmove(text_ + 1, text_, size_++);
        text_[0] = '1';
      }
    } else {
      size_ = static_cast<size_t>(std::to_chars(text_, text_ + sizeof text_, n).ptr - text_);
    }
    last_ = n;
    return {text_, size_};
  }

 private:
  char text_[16];
  size_t size_ = 0;
  int32_t last_ = 0;
};

}  // namespace

void WriteMessageFile(const platform::FileSink& sink, const std::string& ScriptPath, int32_t NodeCount,
                      std::span<const msgdata> Messages) {
  TLines out(sink);
  out.Add("# Message file for ", EscapeMsgComment(platform::ExtractFileName(ScriptPath)), " ");
  out.Add("# Number of nodes: ", Dec(NodeCount));
  out.Add("");
  // "{" number "}{}{" text "}" CR LF: the number in decimal as "%d" writes it, without the
  // formatting machinery, which cost a tenth of the run for the largest dialogues.
  TNumberCounter numbers;
  for (const msgdata& m : Messages) {
    if (!m.Comment.empty()) {
      out.Add("");
      out.Add("# ", EscapeMsgComment(m.Comment));
    }
    out.Add("{", numbers.Of(m.Number), "}{}{", m.Text, "}");
  }
  out.Flush();
}

std::string MessageFileText(const std::string& ScriptPath, int32_t NodeCount,
                            std::span<const msgdata> Messages,
                            const std::function<std::string(int32_t Number)>& NodeOfMessage) {
  // Every text is checked first: a text that the game cannot read costs the whole file, so
  // none of it is written.
  CheckMessageTexts(Messages, NodeOfMessage);
  std::string text;
  size_t bytes = 128 + ScriptPath.size();
  for (const msgdata& m : Messages) bytes += m.Text.size() + m.Comment.size() + 24;
  text.reserve(bytes);
  WriteMessageFile([&text](std::string_view piece) { text += piece; }, ScriptPath, NodeCount, Messages);
  return text;
}

bool ExpressionUsesMessage(std::string_view Expression, int32_t Number) {
  const std::string number = Dec(Number);
  return Expression == number || Expression.find("mstr(" + number + ")") != std::string_view::npos;
}

void AddNpcCallLines(TLines& out, const std::string& call, const std::string& npc,
                     const std::string& female, const std::string* npcComment,
                     const std::string* femaleComment) {
  if (npcComment) out.Add("// ", EscapeSslLineComment(*npcComment));
  if (female.empty()) {
    out.Add(call, "(", npc, ");");
    return;
  }
  out.Add("if (dude_is_male) then ", call, "(", npc, "); else");
  if (femaleComment) out.Add("// ", EscapeSslLineComment(*femaleComment));
  out.Add("if (dude_is_female) then ", call, "(", female, ");");
}

void AddOptionCallLines(TLines& out, const std::string& condition, int32_t reaction,
                        const std::string& message, const std::string& link,
                        int32_t intelligence) {
  if (!condition.empty()) out.Add("if ", condition, " then ");
  static const char* const kCalls[] = {"NOption(", "GOption(", "BOption("};
  if (reaction >= 1 && reaction <= 3)
    out.Add(kCalls[reaction - 1], message, ",", link, ",", TDecimal(intelligence), ");");
}

std::string TDdfWriter::ErrorText(int32_t ErrorCode, const std::string& Data) {
  switch (ErrorCode) {
    case weNoTimedEvent:
      return "default event " + Data + " names no timed event";
    case weNoSkill:
      return "skill check " + Data + " has an unknown skill field";
    case weNoTarget:
      return Data + " names no node, skill check or procedure of the script";
    case weNoName:
      return Data;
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
  // The names of the random-float nodes, so that many start entries never walk all nodes each.
  std::unordered_set<std::string_view> floatNodes;
  if (!entries.empty())
    for (const dialoguenode& node : Model.DdfNodes)
      if (node.IsRandomFloats) floatNodes.insert(node.Name);
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string& target = entries[i].TargetNode;
    std::string condition = entries[i].ConditionText;
    if (condition == "(default)") condition.clear();
    if (floatNodes.count(target)) {  // the model's IsRandomFloatNode
      if (!condition.empty())
        text += "if " + condition + " then call " + target + ";" + kCrLf;
      else
        text += "call " + target + ";" + kCrLf;
    } else {
      std::string dialogue = kOpening + "       call " + target + ";" + kCrLf + kClosing;
      if (!condition.empty())
        text += "if " + condition + " then begin " + kCrLf + dialogue + "end ";
      else
        // A following "else " needs the blank: "endelse" is no keyword.
        text += "begin" + std::string(kCrLf) + dialogue + (i + 1 < entries.size() ? "end " : "end");
    }
    if (i + 1 < entries.size()) text += "else ";
  }
  return text;
}

namespace {

// The node whose texts use the message number, for a report; empty for none.
std::string NodeOfMessage(const TDdfModel& Model, int32_t number) {
  for (const dialoguenode& node : Model.DdfNodes)
    if (NodeUsesMessage(node, number)) return node.Name;
  return std::string();
}

}  // namespace

std::string TDdfWriter::MessageFileText(const TDdfModel& Model) {
  return ddf::MessageFileText(Model.DdfSCROutputName, Model.DdfNodeCount(), Model.DdfMessages(),
                              [&Model](int32_t number) { return NodeOfMessage(Model, number); });
}

void TDdfWriter::CheckMessageTexts(const TDdfModel& Model) {
  ddf::CheckMessageTexts(Model.DdfMessages(), [&Model](int32_t number) { return NodeOfMessage(Model, number); });
}

std::string TDdfWriter::NodeHeadersText(const TDdfModel& Model) {
  return ProcedureHeaders(Model.DdfNodes);
}

std::string TDdfWriter::NodeProcsText(const TDdfModel& Model) const {
  std::string text;
  WriteNodeProcs(Model, [&text](std::string_view piece) { text += piece; });
  return text;
}

void TDdfWriter::WriteNodeProcs(const TDdfModel& Model, const platform::FileSink& sink) const {
  TLines out(sink);
  out.Add("");
  for (const dialoguenode& node : Model.DdfNodes) {
    if (!node.Notes.empty()) {
      for (const std::string& line :
           {"/* Node " + node.Name, std::string(), std::string(" Notes:"), std::string(),
            EscapeSslBlockComment(node.Notes), std::string(), std::string("*/"), std::string()})
        out.Add(line);
    }
    out.Add("procedure ", node.Name);
    out.Add("begin");
    if (DebugNodes) out.Add("debug_msg(\"Current node == ", EscapeSslString(node.Name), "\");");
    out.AddIf(!node.CustomCode.empty(), node.CustomCode);
    if (node.IsRandomFloats) {
      out.Add("floater_rand(", TDecimal(node.FirstFloatMsg), ",", TDecimal(node.LastFloatMsg), ");");
    } else if (node.OptionCount() > 0) {
      AddNpcLines(out, node, WriteMsgRefs, "Reply");
      for (const poption& option : node.Options) AddOptionLines(out, option, WriteMsgRefs);
    } else {
      if (!node.FemaleMessage.empty()) {
        if (WriteMsgRefs) {
          out.Add("// Male NPC      : ", EscapeSslLineComment(node.NPCComment));
          out.Add("// Female NPC    : ", EscapeSslLineComment(node.FemaleComment));
        }
        AddNpcCallLines(out, "NMessage", node.NPCMessage, node.FemaleMessage);
      } else {
        AddNpcLines(out, node, WriteMsgRefs, "NMessage");
      }
      out.Add("set_local_var(LVAR_Herebefore,1);");
    }
    out.Add("end");
    out.Add("");
  }
  out.Flush();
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
      text += "debug_msg(\"skill check node \"+\"" + EscapeSslString(check.Name) +
              "\"+\" succeeded check. success_value=\"+how_much(" + skill + ")+\"\\n\");" + kCrLf;
      text += "call " + check.SuccessNode + ";" + kCrLf + "end " + kCrLf + "else begin " + kCrLf;
      text += " debug_msg(\"skill check node \"+\"" + EscapeSslString(check.Name) +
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
      text += "debug_msg(\"local var \"+\"" + EscapeSslString(v.Name) + "\"+\" == \"+local_var(LVAR_" +
              v.Name + "));" + kCrLf;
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

namespace {

// Whether every procedure that the model's options, start entries and skill checks call is one
// that the script has; each one missing is stored at its place (or, without a host to store it,
// raised as platform::TextError).
bool TargetsExist(const TDdfModel& Model, const TScriptNames& names, const TWriterHost& Host) {
  bool found = true;
  // Most targets are named by many options: each is looked up once.
  std::unordered_map<std::string_view, bool> isProcedure;
  const auto check = [&](const std::string& target, TSourcePos pos, const char* what) {
    if (target.empty()) return;
    const auto [known, added] = isProcedure.try_emplace(target, false);
    if (added) known->second = names.IsProcedure(ScriptIdentifier(target));
    if (known->second) return;
    found = false;
    const std::string data = std::string(what) + " " + target;
    if (!Host.StoreError) throw platform::TextError(TDdfWriter::ErrorText(weNoTarget, data) + ".");
    Host.StoreError(weNoTarget, pos, data);
  };
  for (const startnode& entry : Model.DdfStartNodes) check(entry.TargetNode, entry.TargetPos, "start node");
  for (const skillcheck& c : Model.DdfSkillChecks) {
    check(c.SuccessNode, c.SuccessPos, "ONSUCCESS target");
    check(c.FailureNode, c.FailurePos, "ONFAILURE target");
  }
  for (const dialoguenode& node : Model.DdfNodes)
    for (const poption& option : node.Options) check(option.LinkTo, option.LinkToPos, "GOTO target");
  return found;
}

// Whether every name that the model's conditions and texts use is one that the script knows;
// each one missing is stored at its place (without a host raised as platform::TextError). When
// the header macros come from the shipped lists, a mod's own headers may define what they lack:
// each such name is a warning, once.
bool NamesExist(const TDdfModel& Model, const TScriptNames& names, const TWriterHost& Host,
                const std::function<void(const std::string&)>& warning) {
  std::unordered_set<std::string> locals;
  for (const TVariable& v : Model.DdfVariables)
    if (v.Kind == vkLocal) locals.insert(ScriptIdentifier(v.Name));
  if (!names.KnowsMacros()) return true;
  std::unordered_set<std::string> warned;
  bool found = true;
  // A large dialogue uses the same few names at every condition and text: each name's fault, of
  // each kind of use, is worked out once.
  struct TFaults {
    std::optional<std::string> ByKind[3];  // a bare name, a call, a value to show
  };
  std::unordered_map<std::string_view, TFaults> seen;
  for (const TDdfModel::TNameUse& use : Model.NameUses) {
    std::optional<std::string>& known = seen[use.Name].ByKind[use.Text ? 2 : use.Call ? 1 : 0];
    if (!known) {
      const std::string name = ScriptIdentifier(use.Name);
      // A text names a local variable by its exact spelling; the script reads it through its macro.
      known = use.Text && locals.count(name) ? std::string()
              : use.Text                    ? names.ValueFault(name)
                                            : names.NameFault(name, use.Call);
    }
    const std::string& fault = *known;
    if (fault.empty()) continue;
    const std::string name = ScriptIdentifier(use.Name);
    if (!names.KnowsEveryMacro()) {
      if (warning && warned.insert(name).second)
        warning("Warning: " + fault + " (line " + Dec(use.Pos.Line) + " column " + Dec(use.Pos.Col) +
                "); unless the mod's own headers define it, the script will not compile.");
      continue;
    }
    found = false;
    if (!Host.StoreError) throw platform::TextError(fault + ".");
    Host.StoreError(weNoName, use.Pos, fault);
  }
  return found;
}

}  // namespace

void TDdfWriter::WriteScriptAndMessages(const TDdfModel& Source, const TWriterHost& Host) {
  // A text with errors is not the dialogue that was meant: it replaces no output, wherever its
  // parse stopped.
  if (Host.ParseFailed) {
    // What the writer finds on its own is still told, for the user to mend it in one go.
    SkillCheckProcsText(Source, Host);
    FirstTimedEventText(Source, Host);
    if (Host.CopyOutputToList) Host.CopyOutputToList();
    return;
  }
  // Names that would be one name in the script, or a word it reserves, stop the run before
  // anything is written; the script gets every name in the letters it takes. So does a call of
  // a procedure that the script would not have.
  if (!NamesChecked) {
    THeaderMacros macros = ReadTemplateHeaderMacros(Source.DdfScriptTemplate, HeadersPath, HeaderListFolder);
    if (!macros.Missing.empty() && Warning) Warning(macros.Missing);
    const TScriptNames names = CheckScriptNames(Source, std::move(macros));
    const bool targets = TargetsExist(Source, names, Host);
    if (!NamesExist(Source, names, Host, Warning) || !targets) {
      if (Host.CopyOutputToList) Host.CopyOutputToList();
      return;
    }
  }
  // The model with the script's names, where any name needs another form.
  const std::optional<TDdfModel> renamed = WithScriptIdentifiers(Source);
  const TDdfModel& Model = renamed ? *renamed : Source;
  // Steps 1 to 4: talk procedure, message file, node headers, node procedures. The message file
  // is saved together with the script, so that a failure on the way keeps both earlier files.
  TalkProcText = BuildTalkProcText(Model);
  // The message texts, before anything is written; the file is made as it is saved. The message
  // file holds no script names: its texts are checked from the model as written, so that a
  // message it refuses is named with its node's name as the text wrote it. What they hold counts
  // after the names: a run that the names stop says nothing of the texts.
  CheckMessageTexts(Source);
  // The texts that find errors of their own (a skill field word outside the map, a default event
  // that names none), before anything is written: an error stored here replaces no output.
  bool writerErrors = false;
  TWriterHost counted = Host;
  if (Host.StoreError)
    counted.StoreError = [&Host, &writerErrors](int32_t code, TSourcePos pos, const std::string& data) {
      writerErrors = true;
      Host.StoreError(code, pos, data);
    };
  std::string skillCheckProcs = SkillCheckProcsText(Model, counted);
  std::string firstTimedEvent = FirstTimedEventText(Model, counted);
  if (writerErrors) {
    if (Host.CopyOutputToList) Host.CopyOutputToList();
    return;
  }
  // Another run in this folder, or into the same outputs, waits from here to the clean-up.
  const platform::FileLocks runLocks = LockRunFolders(Model.DdfMSGOutputName, Model.DdfSCROutputName);
  TTempFilesMade tempFiles;
  tempFiles.Write(kTempProcNamesFile, {{}, NodeHeadersText(Model)});
  // Step 7's message file, made as it is saved. A large one is begun now and made while the
  // script is (it reads only the model); a small one is made in its turn, where it costs little
  // and a full disk then always leaves the same file without room.
  const auto messages = [&Source](const platform::FileSink& sink) {
    WriteMessageFile(sink, Source.DdfSCROutputName, Source.DdfNodeCount(), Source.DdfMessages());
  };
  size_t messageBytes = 0;
  for (const msgdata& m : Source.DdfMessages()) messageBytes += m.Text.size();
  // The most the file can take (a comment's line breaks each add a "# "), had on the disk before
  // the script is written beside it: on a full disk the same file then finds no room every time.
  const auto room = [&Source] {
    size_t bytes = 256 + 2 * Source.DdfSCROutputName.size();
    for (const msgdata& m : Source.DdfMessages())
      bytes += m.Text.size() + 3 * m.Comment.size() + 32;
    return bytes;
  };
  const std::shared_ptr<platform::TFileMadeAhead> messageFile =
      messageBytes >= kMessagesMadeAhead ? platform::MakeFileAhead(Model.DdfMSGOutputName, messages, room())
                                         : nullptr;
  // The largest text of the script: made straight into its file, never held whole.
  tempFiles.Write(kTempCodeFile, {{}, {}, [this, &Model](const platform::FileSink& sink) { WriteNodeProcs(Model, sink); }});

  // Step 5: the template as a line list. The two temporary files are read back as line lists
  // where the script takes them, while it is written (step 7), so that neither is held whole; a
  // file that cannot be read then fails the script's write.
  TTemplateText script = LoadScriptTemplate(Model.DdfScriptTemplate, Host.SourceName);

  // Step 6: the placeholders, in this order; true replaces every occurrence.
  script.Replace("##VARIABLES##", VariablesText(Model, Warning), false);
  script.Replace("##SKILLCHECKHEADERS##", ProcedureHeaders(Model.DdfSkillChecks), false);
  script.Replace("##CUSTOMPROCHEADERS##", ProcedureHeaders(Model.DdfNewProcs), false);
  script.Replace("##CUSTOMPROCS##", CustomProcsText(Model), false);
  script.Replace("##LOCALVARDEBUG##", LocalVarDebugText(Model), true);
  script.Replace("##SKILLCHECKPROCS##", skillCheckProcs, true);
  script.Replace("##NODEHEADERS##", ListTextOfFile(kTempProcNamesFile), false);
  script.Replace("##NODEPROCS##", ListTextOfFile(kTempCodeFile), false);
  script.Replace("##SCRNUM##", Model.DdfScriptID, true);
  script.Replace("##TALKPROCCODE##", TalkProcText, false);
  // The shipped template names the NPC, place and description in its opening block comment.
  script.Replace("##NAME##", EscapeSslBlockComment(Model.DdfNPCName), false);
  if (HeadersPath.empty()) {
    // No header folder: "##HEADERS_PATH##/define.h" becomes "define.h", which the preprocessor
    // finds through its own include folders, rather than "/define.h" at the filesystem root.
    script.Replace("##HEADERS_PATH##/", "", true);
    script.Replace("##HEADERS_PATH##\\", "", true);
  }
  script.Replace("##HEADERS_PATH##", HeadersPath, true);
  script.Replace("##LOCATION##", EscapeSslBlockComment(Model.DdfLocation), false);
  script.Replace("##DESCRIPTION##", EscapeSslBlockComment(Model.DdfDescription), false);
  script.Replace("##CREATIONDATE##", platform::LocalDateTimeText(), false);
  script.Replace("##TIMED_EVENT_DEFINES##", TimedEventDefinesText(Model), false);
  script.Replace("##FIRST_TIMED_EVENT##", firstTimedEvent, false);
  script.Replace("##TIMED_EVENT_CODE##", TimedEventCodeText(Model), false);

  // Step 7: the message file and the script source, each replaced only when both are written.
  // Both are made as they are written, so that neither is held whole beside the model.
  platform::WriteFiles(
      {{Model.DdfMSGOutputName, {}, messages, messageFile},
       {Model.DdfSCROutputName, {}, [&script](const platform::FileSink& sink) { script.WriteTo(sink); }}});

  // Step 8: the compiled script, when asked for and a compiler is installed.
  if (CompileToInt && CompileScript) CompileScript(Model.DdfSCROutputName);

  // Step 9: clean-up (tempFiles).

  // Step 10: the grammar's own output goes to the end of its listing.
  if (Host.CopyOutputToList) Host.CopyOutputToList();
}

}  // namespace ddf
