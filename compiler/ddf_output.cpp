#include "compiler/ddf_output.h"

#include <string_view>
#include <vector>

#include "ddf/DdfModel.h"
#include "platform/convert.h"
#include "platform/files.h"
#include "platform/strings.h"

namespace compiler {

TDdfOutputSettings DdfOutputSettings;

namespace {

const char* const ReactionWords[] = {"NEUTRAL", "GOOD", "BAD"};

const char* const VariableKindTexts[] = {" ", " import ", " export ", " local "};

constexpr std::string_view CrLf = "\r\n";

// The rewritings of texts that go between DDF double quotes.
std::string EscapeQuotes(std::string_view text) { return platform::ReplaceAll(text, "\"", "\\\""); }
std::string EscapeLineBreaks(std::string_view text) { return platform::ReplaceAll(text, CrLf, "\\n"); }
// Appends text with each quote escaped and each CR LF written as "\n": what EscapeQuotes and
// EscapeLineBreaks give one after the other, in either order, in one pass.
void AppendEscaped(std::string& out, std::string_view text) {
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') {
      out.append(text, start, i - start);
      out += "\\\"";
      start = i + 1;
    } else if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out.append(text, start, i - start);
      out += "\\n";
      start = i + 2;
      ++i;
    }
  }
  out.append(text, start, text.size() - start);
}
std::string EscapeQuotesAndLineBreaks(std::string_view text) {
  std::string out;
  AppendEscaped(out, text);
  return out;
}
std::string RewriteVariables(std::string_view text) {
  return platform::ReplaceAll(platform::ReplaceAll(text, "${", "\"+"), "}", "+\"");
}
std::string RewritePlayerName(std::string_view text) {
  return platform::ReplaceAll(text, "<PC>", "\"+dude_name+\"");
}

// NPC speech: "|" joins two texts, "${name}" inserts a script variable, "<PC>" the player's name.
std::string RewriteNpcText(std::string_view text) {
  std::string out = EscapeQuotesAndLineBreaks(text);
  out = platform::ReplaceAll(out, "|", "\"+\"");
  return RewritePlayerName(RewriteVariables(out));
}


// Player texts keep "|"; the other speech rewritings apply only when the text uses them.
void AppendPlayerText(std::string& out, std::string_view text) {
  const bool variables = text.find("${") != std::string_view::npos;
  const bool playerName = text.find("<PC>") != std::string_view::npos;
  if (!variables && !playerName) return AppendEscaped(out, text);
  std::string rewritten = EscapeQuotesAndLineBreaks(text);
  if (variables) rewritten = RewriteVariables(rewritten);
  if (playerName) rewritten = RewritePlayerName(rewritten);
  out += rewritten;
}

// A path in a DDF string: the reader resolves backslash escapes, so a backslash is doubled to
// arrive as itself (a folder "\new" would otherwise become a line break).
std::string EscapePath(std::string_view path) { return platform::ReplaceAll(path, "\\", "\\\\"); }

std::string RemoveQuotes(std::string_view text) { return platform::ReplaceAll(text, "\"", ""); }

// A float as the DDF scanner reads it: the general form, but never in exponent form (which the
// scanner cannot read) and with a point for values too large for an integer token.
std::string DdfFloatText(double value) {
  std::string text = platform::FloatToStr(value);
  size_t e = text.find('E');
  if (e == std::string::npos) return text;
  std::string mantissa = text.substr(0, e);
  int32_t exponent = platform::StrToInt(text.substr(e + 1));
  std::string sign;
  if (!mantissa.empty() && mantissa[0] == '-') {
    sign = "-";
    mantissa.erase(0, 1);
  }
  std::string digits = platform::ReplaceAll(mantissa, ".", "");
  int32_t point = exponent + 1;  // digits before the decimal point
  if (point <= 0) return sign + "0." + std::string(static_cast<size_t>(-point), '0') + digits;
  if (static_cast<size_t>(point) >= digits.size())
    return sign + digits + std::string(static_cast<size_t>(point) - digits.size(), '0') + ".0";
  return sign + digits.substr(0, static_cast<size_t>(point)) + "." +
         digits.substr(static_cast<size_t>(point));
}

// The initial value as the kind that ValueType names; the reader stores it as that kind already.
double FloatOf(const zor::TaggedValue& value) {
  return value.Tag() == zor::TagInteger ? value.AsInteger() : value.AsDouble();
}
std::string TextOf(const zor::TaggedValue& value) {
  if (value.Tag() == zor::TagInteger) return platform::IntToStr(value.AsInteger());
  if (value.Tag() == zor::TagDouble) return platform::FloatToStr(value.AsDouble());
  return std::string(value.AsText());
}

// Code text cut at every CR LF; a final CR LF gives no empty last piece.
std::vector<std::string_view> CodePieces(std::string_view code) {
  std::vector<std::string_view> pieces;
  while (!code.empty()) {
    size_t end = code.find(CrLf);
    if (end == std::string_view::npos) {
      pieces.push_back(code);
      break;
    }
    pieces.push_back(code.substr(0, end));
    code.remove_prefix(end + CrLf.size());
  }
  return pieces;
}

// The working state of one conversion.
class TDdfConverter {
 public:
  TDdfConverter(const zor::dialog& dialogue, std::ostream& console)
      : dlg_(dialogue), console_(console) {}

  std::string Convert();

 private:
  void Add(std::string_view line) {
    text_ += line;
    text_ += CrLf;
  }
  // Quoted lines, each ended by a comma but the last: indent, quote, text, quote.
  template <class Texts>
  void AddQuotedLines(const std::string& indent, const Texts& texts) {
    for (size_t i = 0; i < texts.size(); ++i)
      Add(indent + "\"" + EscapeQuotes(texts[i]) + "\"" + (i + 1 < texts.size() ? "," : ""));
  }
  void AddCodeLines(std::string_view code) { AddQuotedLines("  ", CodePieces(code)); }

  void CommentBlock();
  void Header();
  void DescProc();
  void StartEntries();
  void Variables();
  void TimedEvents();
  void DialogueSection();
  void FloatNode(const zor::floatnode& node);
  void DialogueNode(const zor::dlgnode& node, int32_t index);
  void NpcLine(const zor::dlgnode& node);
  void PlayerLine(const zor::option& opt);

  const zor::dialog& dlg_;
  std::ostream& console_;
  std::string text_;  // the DDF text, line by line, each ended by CR LF
  int32_t startNumber_ = 200;
};

std::string TDdfConverter::Convert() {
  // Some 160 bytes of text per option: the text grows without copying itself over and over.
  int64_t options = 0;
  for (int32_t i = 0; i < dlg_.NodeCount; ++i) options += dlg_.Nodes[i]->OptionCount;
  text_.reserve(static_cast<size_t>(4096 + 160 * options));
  CommentBlock();
  Header();
  DescProc();
  StartEntries();
  Variables();
  TimedEvents();
  DialogueSection();
  std::string ddfName = platform::ChangeFileExt(dlg_.FileName.Str(), ".ddf");
  platform::WriteFileBytes(ddfName, text_);
  return ddfName;
}

void TDdfConverter::CommentBlock() {
  Add("/*");
  Add("");
  Add(" Intermediate DDF File");
  Add(" Exported by ZOR Dialogue tool Script Export plugin.");
  Add("");
  Add("NPC: " + dlg_.NPCName.Str());
  Add("Location: " + dlg_.Location.Str());
  Add("description: " + dlg_.Description.Str());
  Add("");
  Add("*/");
  Add("");
}

void TDdfConverter::Header() {
  const TDdfOutputSettings& settings = DdfOutputSettings;
  std::string filePart = platform::ExtractFileName(dlg_.FileName.Str());
  // An empty default folder is the current folder, not the root.
  std::string scriptPath = RemoveQuotes(
      platform::JoinPath(RemoveQuotes(settings.DefaultSSLPath), platform::ChangeFileExt(filePart, ".ssl")));
  std::string messagePath = RemoveQuotes(
      platform::JoinPath(RemoveQuotes(settings.DefaultMSGPath), platform::ChangeFileExt(filePart, ".msg")));
  std::string scriptId = platform::ReplaceAll(platform::UpperCase(dlg_.NPCName.View()), " ", "_");
  Add("MSGOutputName = \"" + EscapePath(messagePath) + "\"");
  Add("SCROutputName = \"" + EscapePath(scriptPath) + "\"");
  Add("ScriptTemplate = \"" + EscapePath(settings.ScriptTemplatePath) + "\"");
  Add("ScriptID = " + scriptId);
  Add("NPCName = \"" + dlg_.NPCName.Str() + "\"");
  Add("Description = \"" + EscapeLineBreaks(dlg_.Description.View()) + "\"");
  Add("Location = \"" + dlg_.Location.Str() + "\"");
  Add("");
}

void TDdfConverter::DescProc() {
  Add("descproc");
  Add("begin;");
  Add("unknown = \"" + EscapeLineBreaks(dlg_.UnknownDesc.View()) + "\"");
  Add("known = \"" + EscapeLineBreaks(dlg_.KnownDesc.View()) + "\"");
  Add("detailed = \"" + EscapeLineBreaks(dlg_.DetailedDesc.View()) + "\"");
  Add("end;");
  Add("");
}

void TDdfConverter::StartEntries() {
  Add("StartNodes");
  Add("Begin");
  if (dlg_.StartConditionCount == 0) {
    // Without nodes there is no name to start with; the DDF compiler reports the empty block.
    if (dlg_.NodeCount > 0) Add("Case (default): " + dlg_.Nodes[0]->Name.Str() + " EndCase");
  } else {
    int32_t defaultIndex = dlg_.DefaultStartCondition;
    if (defaultIndex != -1 && (defaultIndex < 0 || defaultIndex >= dlg_.StartConditionCount)) {
      console_ << "Warning: default start condition " << defaultIndex
               << " does not exist; no default start node is written." << std::endl;
      defaultIndex = -1;
    }
    for (int32_t i = 0; i < dlg_.StartConditionCount; ++i) {
      const zor::starting_condition& entry = *dlg_.StartConditions[i];
      if (i == defaultIndex)
        console_ << "Skipped default startnode: " << entry.TargetNode.View() << std::endl;
      else
        Add("Case " + StartConditionText(entry) + ": " + entry.TargetNode.Str() + " EndCase");
    }
    if (defaultIndex != -1)
      Add("Case (default): " + dlg_.StartConditions[defaultIndex]->TargetNode.Str() + " EndCase");
  }
  Add("End");
  Add("");
}

void TDdfConverter::Variables() {
  if (dlg_.VariableCount <= 0) return;
  Add("/* Variable definitions */");
  for (int32_t i = 0; i < dlg_.VariableCount; ++i) {
    const zor::TVariable& var = *dlg_.Variables[i];
    std::string value;
    switch (var.ValueType) {
      case -1: break;
      case 0: value = " = \"" + TextOf(var.Value) + "\""; break;
      case 1: value = " = " + platform::IntToStr(var.Value.AsInteger()); break;
      case 2: value = " = " + DdfFloatText(FloatOf(var.Value)); break;
      default: continue;  // no value kind the DDF text knows
    }
    std::string kind = var.Kind >= 0 && var.Kind <= 3 ? VariableKindTexts[var.Kind] : " ";
    Add("variable" + kind + var.Name.Str() + value + ";");
  }
  Add("");
}

void TDdfConverter::TimedEvents() {
  if (dlg_.TimedEventCount <= 0) return;
  Add("timed_events_block");
  Add("default_event=" + platform::IntToStr(dlg_.DefaultEvent) + ";");
  Add("begin");
  for (int32_t i = 0; i < dlg_.TimedEventCount; ++i) {
    const zor::time_event_data& event = *dlg_.TimedEvents[i];
    Add("    time_event " + event.FixedParamName.Str() + "=" + platform::IntToStr(event.EnumValue) + ";");
    if (event.IsRandomInterval)
      Add("    interval " + platform::IntToStr(event.IntervalMin) + " - " +
          platform::IntToStr(event.IntervalMax) + ";");
    else
      Add("    interval " + platform::IntToStr(event.Interval) + ";");
    Add("    code");
    Add("       begin");
    std::vector<std::string_view> code;
    for (int32_t k = 0; k < event.CodeLineCount; ++k) code.push_back(event.Code[k]->Line.View());
    AddQuotedLines("      ", code);
    Add("        end");
  }
  Add("  end");
}

void TDdfConverter::DialogueSection() {
  Add("dialogue:");
  Add("begin");
  startNumber_ = 200;
  for (int32_t i = 0; i < dlg_.FloatNodeCount; ++i) FloatNode(*dlg_.FloatNodes[i]);
  for (int32_t i = 0; i < dlg_.NodeCount; ++i) DialogueNode(*dlg_.Nodes[i], i);
  Add("end");
}

void TDdfConverter::FloatNode(const zor::floatnode& node) {
  if (node.Notes.Empty()) {
    Add("  " + node.Name.Str() + ": ");
  } else {
    std::string notes = "\"" + EscapeQuotesAndLineBreaks(node.Notes.View()) + "\"";
    Add("  " + node.Name.Str() + ": (" + notes + ") notes " + notes);
  }
  Add("  StartNum=" + platform::IntToStr(startNumber_) + ";");
  Add("");
  Add("   begin");
  Add("    RandomFloats");
  Add("    (");
  std::vector<std::string_view> texts;
  for (int32_t k = 0; k < node.TextCount; ++k) texts.push_back(node.Texts[k].View());
  AddQuotedLines("    ", texts);
  Add("    )");
  Add("   end");
  int32_t step = DdfOutputSettings.MsgStep;
  startNumber_ += node.TextCount > step ? node.TextCount : step;
}

void TDdfConverter::DialogueNode(const zor::dlgnode& node, int32_t index) {
  if (node.Notes.Empty())
    Add("     " + node.Name.Str() + ": ");
  else
    Add("     " + node.Name.Str() + ": notes \"" + EscapeQuotesAndLineBreaks(node.Notes.View()) + "\"");
  Add("     StartNum=" + platform::IntToStr(startNumber_) + ";");
  for (int32_t p = 0; p < dlg_.CustomProcCount; ++p) {
    const zor::custom_proc& proc = *dlg_.CustomProcs[p];
    if (proc.NodeIndex != index) continue;
    Add("add_new_proc " + proc.Name.Str() + " {");
    AddCodeLines(proc.Code.View());
    Add("}");
  }
  Add("    begin");
  for (int32_t s = 0; s < node.SkillCheckCount; ++s) {
    const zor::skillcheck& check = *node.SkillChecks[s];
    Add("addskillcheck " + check.Name.Str() + " {");
    Add("field = " + SkillNumberToField(check.SkillNum));
    Add("modifier = " + platform::IntToStr(check.DifficultyModifier));
    Add("onsuccess => " + check.SuccessNode.Str());
    Add("onfailure => " + check.FailureNode.Str());
    Add("}");
    Add("");
  }
  if (!node.CustomCode.Empty()) {
    Add("custom_code {");
    AddCodeLines(node.CustomCode.View());
    Add("}");
  }
  Add("");
  NpcLine(node);
  for (int32_t o = 0; o < node.OptionCount; ++o) PlayerLine(*node.Options[o]);
  Add("    end");
  startNumber_ += DdfOutputSettings.MsgStep;
}

// A text that opens with a variable loses the quote and plus sign that the rewriting put before
// it, so that the DDF line starts with the variable itself.
bool StripOpeningVariable(std::string& text) {
  if (text.rfind("\"+", 0) != 0) return false;
  text.erase(0, 2);
  return true;
}

void TDdfConverter::NpcLine(const zor::dlgnode& node) {
  std::string npc = RewriteNpcText(node.NPCText.View());
  std::string female = RewriteNpcText(node.NPCFemaleText.View());
  bool npcOpensWithVariable = StripOpeningVariable(npc);
  bool femaleOpensWithVariable = StripOpeningVariable(female);
  std::string line = "     NPC: " + std::string(npcOpensWithVariable ? "" : "\"") + npc + "\"";
  if (!female.empty())
    line += " female: " + std::string(femaleOpensWithVariable ? "" : "\"") + female + "\"";
  Add(line + ";");
}

void TDdfConverter::PlayerLine(const zor::option& opt) {
  const char* reaction = opt.Reaction >= 0 && opt.Reaction <= 2 ? ReactionWords[opt.Reaction] : "NEUTRAL";
  const bool hasGender = opt.Gender == 1 || opt.Gender == 2;
  // Written piece by piece into the text: this line stands once for every option.
  std::string& out = text_;
  out += "    Player [int=";
  out += platform::IntToStr(opt.Intelligence);
  out += "] [reaction=";
  out += reaction;
  if (opt.ConditionCount == 0 && !hasGender) {
    out += "]: \"";
  } else {
    out += "] condition: ";
    for (int32_t k = 0; k < opt.ConditionCount; ++k) {
      const zor::condition& cond = *opt.Conditions[k];
      out += '(';
      out += cond.SSLText.View();
      out += ')';
      if (k + 1 == opt.ConditionCount) break;
      switch (cond.LinkNext) {
        case 0: out += ' '; break;
        case 1: out += " and "; break;
        case 2: out += " or "; break;
        default: break;
      }
    }
    if (hasGender) {
      if (opt.ConditionCount > 0) out += " and ";
      out += opt.Gender == 2 ? "(dude_is_female)" : "(dude_is_male)";
    }
    out += ": \"";
  }
  AppendPlayerText(out, opt.PlayerText.View());
  out += "\", Goto=>";
  if (opt.LinkTo == "done")
    out += "Node999";
  else if (opt.LinkTo == "combat")
    out += "Node998";
  else
    out += opt.LinkTo.View();
  if (!opt.Notes.Empty()) {
    out += " notes \"";
    AppendEscaped(out, opt.Notes.View());
    out += '"';
  }
  out += ";";
  out += CrLf;
}

}  // namespace

std::string ConvertDialogToDdf(const zor::dialog& dialogue, std::ostream& console) {
  return TDdfConverter(dialogue, console).Convert();
}

std::string SkillNumberToField(int32_t skillNum) { return ddf::TDdfModel::SkillFieldWord(skillNum); }

std::string StartConditionText(const zor::starting_condition& entry) {
  std::string text;
  for (int32_t k = 0; k < entry.ItemCount; ++k) {
    const zor::cond_data& item = *entry.Items[k];
    text += "(" + item.SSL.Str() + ")";
    if (k + 1 == entry.ItemCount) break;
    if (item.Link == 1) text += " and ";
    else if (item.Link == 2) text += " or ";
  }
  return text;
}

}  // namespace compiler
