#include "compiler/ddf_output.h"

#include "compiler/ddf_model_builder.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ddf/DdfModel.h"
#include "ddf/OutputEscapes.h"
#include "ddf/ScriptNames.h"
#include "platform/errors.h"
#include "platform/convert.h"
#include "platform/files.h"
#include "platform/strings.h"

namespace compiler {

TDdfOutputSettings DdfOutputSettings;

namespace {

const char* const ReactionWords[] = {"NEUTRAL", "GOOD", "BAD"};
// What the DDF grammar makes of each word.
const int32_t kReactionValues[] = {1, 2, 3};

const char* const VariableKindTexts[] = {" ", " import ", " export ", " local "};

constexpr std::string_view CrLf = "\r\n";

// Every text that goes between DDF double quotes, and every name written where DDF reads an
// identifier, passes through the escaping of ddf/OutputEscapes: a dialogue file may come from
// anyone, and no text of it may end its slot early.
std::string Quoted(std::string_view text, std::string_view what) {
  return "\"" + ddf::EscapeDdfString(text, what) + "\"";
}
std::string Name(const zor::CountedText& name, std::string_view what) {
  return ddf::DdfName(name.View(), what);
}

// A link target as the DDF text writes it: "done" and "combat" as the procedures the template
// has for them, any other target as a name.
std::string Target(const zor::CountedText& target, std::string_view what) {
  const std::string_view procedure = ddf::LinkTargetProcedure(target.View());
  if (procedure != target.View()) return std::string(procedure);
  return Name(target, what);
}

// The script text of an option's condition. The text was built with the variable named as the
// dialogue wrote it; it is built again with the name the script knows, the one its declaration
// gets. A local variable of the dialogue named without its prefix is read through its macro,
// LVAR_<name>, unless the condition's template puts the prefix in front of the name itself; the
// macro goes by case, so only a local variable of this very spelling is meant.
std::string_view ConditionScriptText(const zor::condition& cond, const std::unordered_set<std::string>& locals,
                                     std::string& scratch) {
  if (cond.CheckType < 4 || cond.CheckType > 6) return cond.SSLText.View();
  const std::string_view written = cond.VarName.View();
  std::string name = ddf::ScriptIdentifier(written);
  if (cond.CheckType == 5 && !written.starts_with("LVAR_") && locals.count(name) &&
      cond.SSLText.View().find("LVAR_" + std::string(written)) == std::string_view::npos)
    name = "LVAR_" + name;
  if (name == written) return cond.SSLText.View();
  zor::condition renamed = cond;
  renamed.VarName = name;
  scratch = zor::ConditionToSSL(renamed);
  return scratch;
}

std::string RemoveQuotes(std::string_view text) { return platform::ReplaceAll(text, "\"", ""); }

// The script identifier of the NPC name as the DDF header takes it: an identifier where it is
// one, else quoted. The script puts it only after "SCRIPT_" and between quotes, so a name that
// starts with a digit or is a DDF keyword ("3 Dog", "Begin") serves as well; an empty one
// names no script.
std::string ScriptIdText(const std::string& scriptId) {
  const std::string what = "The script identifier of the NPC name";
  const std::string id = ddf::ScriptIdentifier(scriptId);
  if (id.empty() || ddf::IsDdfIdentifier(id)) return ddf::DdfIdentifier(scriptId, what);
  return Quoted(id, what);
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
  TDdfConverter(const zor::TDialog& dialogue, std::ostream& console, ddf::TDdfModel* model)
      : dlg_(dialogue), console_(console), build_(model) {}

  std::string Convert();
  bool ModelExact() const { return build_.Making() && build_.Exact(); }

 private:
  void Add(std::string_view line) { out_.Line(line); }
  // Quoted lines, each ended by a comma but the last: indent, quote, text, quote. With places,
  // it receives where each string stands.
  template <class Texts>
  void AddQuotedLines(std::string_view indent, const Texts& texts, std::string_view what,
                      std::vector<TDdfTextItem>* places = nullptr) {
    if (places) places->clear();
    for (size_t i = 0; i < texts.size(); ++i) {
      out_.Append(indent);
      if (places) places->push_back({false, texts[i], out_.Pos()});
      out_.Append(Quoted(texts[i], what));
      out_.Line(i + 1 < texts.size() ? "," : "");
    }
  }
  // The code's lines; the pieces go to the model.
  std::vector<std::string_view> AddCodeLines(std::string_view code, std::string_view what) {
    std::vector<std::string_view> pieces = CodePieces(code);
    AddQuotedLines("  ", pieces, what);
    return pieces;
  }
  // Appends text whose DDF tokens begin at the offsets of items (in order), noting each one's place.
  void AppendAt(std::string_view text, std::vector<ddf::TDdfSpeechItem>& items, std::vector<TDdfTextItem>& placed,
                size_t skip = 0);
  // Appends code with its tokens, noting each one's text and place.
  void AppendCode(std::string_view code, const std::vector<ddf::TDdfCodeToken>& tokens,
                  std::vector<TDdfCondToken>& into);
  // Appends a token that the converter writes itself.
  void AppendToken(int32_t sym, std::string_view text, std::vector<TDdfCondToken>& into) {
    into.push_back({sym, text, out_.Pos()});
    out_.Append(text);
  }

  void CheckScriptNames() const;
  std::string MissingTarget(const ddf::TScriptNames& names, const zor::CountedText& target) const;
  void CheckTargets(const ddf::TScriptNames& names) const;
  void CheckTextVariables(const ddf::TScriptNames& names) const;
  void CheckCodeSpellings() const;
  void CheckConditionVariables() const;
  void CheckConditionNames(const ddf::TScriptNames& names) const;
  // A name that nothing defines: an error, or a warning when a mod's own headers may define it.
  void MissingName(const ddf::TScriptNames& names, const std::string& fault) const;
  void CommentBlock();
  void Header();
  void DescProc();
  void StartEntries();
  // The code of a condition as DDF text, its tokens in codeTokens_.
  std::string DdfConditionCode(std::string_view code, std::string_view what);
  // "Case", the code (with its tokens in codeTokens_), the target, "EndCase".
  void StartCase(const std::string& code, const std::string& target);
  void Variables();
  void TimedEvents();
  void DialogueSection();
  void FloatNode(const zor::TFloatNode& node);
  std::string WhatLeadsTo(std::string_view name) const;
  void DialogueNode(const zor::TNode& node, int32_t index);
  // Each returns the number of DDF strings it writes: each string takes a message number.
  int32_t NpcLine(const zor::TNode& node);
  int32_t PlayerLine(const zor::TOption& opt);
  // Moves the start number past a node whose texts take texts numbers.
  void Reserve(int64_t texts) { startNumber_ += std::max<int64_t>(DdfOutputSettings.MsgStep, texts); }

  const zor::TDialog& dlg_;
  std::ostream& console_;
  TDdfTextOut out_;  // the DDF text, line by line, each ended by CR LF
  TDdfModelBuilder build_;
  // Scratch of the texts and conditions, kept over the options so that their memory serves again.
  std::vector<ddf::TDdfSpeechItem> speech_;
  std::vector<TDdfTextItem> items_;
  std::vector<TDdfCondToken> cond_;
  std::vector<ddf::TDdfCodeToken> codeTokens_;
  std::vector<std::string> codes_;
  // The dialogue's variables' names, all by their script key; the local ones by their script
  // name, since the script knows each by a macro, which goes by case.
  std::unordered_set<std::string> variableKeys_, locals_;
  // Counted in 64 bits and checked where it is written: a step as large as -msgstep allows must
  // not wrap the numbers of later nodes.
  int64_t startNumber_ = 200;
  bool nodesWritten_ = false;

  std::string StartNumberText(const std::string& node) const {
    if (startNumber_ > INT32_MAX || startNumber_ < INT32_MIN)
      throw platform::TextError("The start number of node " + node + " (" + std::to_string(startNumber_) +
                                ") is out of the range of message numbers (up to 2147483647).");
    return std::to_string(startNumber_);
  }
};

std::string TDdfConverter::Convert() {
  for (int32_t i = 0; i < dlg_.VariableCount; ++i) {
    const std::string_view name = dlg_.Variables[i]->Name.View();
    if (dlg_.Variables[i]->Kind == ddf::vkLocal) locals_.insert(ddf::ScriptIdentifier(name));
    variableKeys_.insert(ddf::ScriptNameKey(name));
  }
  // Room for the messages of a dialogue whose texts are one string each, as most are: the table
  // is not moved as it grows, nor left with room it never fills.
  size_t texts = 3;
  for (int32_t i = 0; i < dlg_.FloatNodeCount; ++i) texts += static_cast<size_t>(std::max(0, dlg_.FloatNodes[i]->TextCount));
  for (int32_t i = 0; i < dlg_.NodeCount; ++i) texts += 2 + static_cast<size_t>(std::max(0, dlg_.Nodes[i]->OptionCount));
  build_.ReserveMessages(texts);
  std::string ddfName = platform::ChangeFileExt(dlg_.FileName.Str(), ".ddf");
  // The text goes to its file as it is made. What stops the conversion (a text that DDF cannot
  // carry, a name that the script does not have) stops the write too: the file is replaced only
  // once the whole text is written and every check has passed, so a failure leaves the old one.
  platform::WriteFiles({platform::FileContent{ddfName, {}, [this](const platform::FileSink& sink) {
                                                out_ = TDdfTextOut(sink);
                                                CommentBlock();
                                                Header();
                                                DescProc();
                                                StartEntries();
                                                Variables();
                                                TimedEvents();
                                                DialogueSection();
                                                out_.Flush();
                                                CheckScriptNames();
                                              }}});
  return ddfName;
}

void TDdfConverter::AppendAt(std::string_view text, std::vector<ddf::TDdfSpeechItem>& items,
                             std::vector<TDdfTextItem>& placed, size_t skip) {
  placed.clear();
  // The items left out of the text stand first.
  size_t first = 0;
  while (first < items.size() && items[first].Pos < skip) ++first;
  out_.AppendNoting(
      text, items.size() - first, [&](size_t k) { return items[first + k].Pos - skip; },
      [&](size_t k, ddf::TSourcePos at) { placed.push_back({items[first + k].IsName, items[first + k].Text, at}); });
}

void TDdfConverter::AppendCode(std::string_view code, const std::vector<ddf::TDdfCodeToken>& tokens,
                               std::vector<TDdfCondToken>& into) {
  out_.AppendNoting(
      code, tokens.size(), [&](size_t k) { return tokens[k].Pos; },
      [&](size_t k, ddf::TSourcePos at) { into.push_back({tokens[k].Sym, code.substr(tokens[k].Pos, tokens[k].Len), at}); });
}

// The names the dialogue gives the script, as the dialogue wrote them, so that a clash names
// what the user wrote rather than what the DDF text makes of it; nothing is written when one
// clashes.
void TDdfConverter::CheckScriptNames() const {
  ddf::TScriptNames names;
  names.AddTemplateFile(DdfOutputSettings.ScriptTemplatePath);
  const TDdfOutputSettings& settings = DdfOutputSettings;
  names.UseHeaderMacros(
      ddf::ReadTemplateHeaderMacros(settings.ScriptTemplatePath, settings.HeadersPath, settings.HeaderListFolder));
  for (int32_t i = 0; i < dlg_.FloatNodeCount; ++i) names.Add("float node", dlg_.FloatNodes[i]->Name.View());
  for (int32_t i = 0; i < dlg_.NodeCount; ++i) {
    const zor::TNode& node = *dlg_.Nodes[i];
    names.Add("node", node.Name.View());
    for (int32_t s = 0; s < node.SkillCheckCount; ++s) names.Add("skill check", node.SkillChecks[s]->Name.View());
  }
  // A procedure whose node does not exist is not written.
  for (int32_t p = 0; p < dlg_.CustomProcCount; ++p)
    if (dlg_.CustomProcs[p]->NodeIndex >= 0 && dlg_.CustomProcs[p]->NodeIndex < dlg_.NodeCount)
      names.Add("procedure", dlg_.CustomProcs[p]->Name.View());
  for (int32_t i = 0; i < dlg_.VariableCount; ++i)
    names.AddVariable(dlg_.Variables[i]->Name.View(), dlg_.Variables[i]->Kind == ddf::vkLocal);
  for (int32_t i = 0; i < dlg_.TimedEventCount; ++i)
    names.AddMacro("timed event", dlg_.TimedEvents[i]->FixedParamName.View());
  // What the dialogue's own code defines for the preprocessor.
  for (int32_t i = 0; i < dlg_.NodeCount; ++i) names.AddCodeMacros(dlg_.Nodes[i]->CustomCode.View());
  for (int32_t p = 0; p < dlg_.CustomProcCount; ++p) names.AddCodeMacros(dlg_.CustomProcs[p]->Code.View());
  for (int32_t t = 0; t < dlg_.TimedEventCount; ++t)
    for (int32_t k = 0; k < dlg_.TimedEvents[t]->CodeLineCount; ++k)
      names.AddCodeMacros(dlg_.TimedEvents[t]->Code[k]->Line.View());
  CheckTargets(names);
  CheckTextVariables(names);
  CheckCodeSpellings();
  CheckConditionVariables();
  if (names.KnowsMacros()) CheckConditionNames(names);
}

void TDdfConverter::MissingName(const ddf::TScriptNames& names, const std::string& fault) const {
  if (names.KnowsEveryMacro()) throw platform::TextError(fault + ".");
  console_ << "Warning: " << fault << "; unless the mod's own headers define it, the script will not compile."
           << std::endl;
}

// Every name that the script text of an option's condition or of a start condition uses is one
// that the script knows: a name of the dialogue or the template, a macro of the headers, or a
// word of the script language.
void TDdfConverter::CheckConditionNames(const ddf::TScriptNames& names) const {
  std::string scratch;
  // Conditions of the same words share their script text: its fault is worked out once. Only
  // texts that the records hold are kept by their view; a renamed one lives in scratch.
  std::unordered_map<std::string_view, std::string> faults;
  for (int32_t n = 0; n < dlg_.NodeCount; ++n) {
    const auto& node = *dlg_.Nodes[n];
    for (int32_t o = 0; o < node.OptionCount; ++o) {
      const auto& opt = *node.Options[o];
      for (int32_t k = 0; k < opt.ConditionCount; ++k) {
        const zor::condition& cond = *opt.Conditions[k];
        const std::string_view text = ConditionScriptText(cond, locals_, scratch);
        std::string fault;
        if (text.data() == cond.SSLText.View().data()) {
          auto known = faults.find(text);
          if (known == faults.end()) known = faults.emplace(text, names.CodeNameFault(text)).first;
          fault = known->second;
        } else {
          fault = names.CodeNameFault(text);
        }
        if (!fault.empty())
          MissingName(names, "Condition " + platform::IntToStr(k + 1) + " of option " + platform::IntToStr(o + 1) +
                                 " of node \"" + node.Name.Str() + "\" names " + fault);
      }
    }
  }
  for (int32_t i = 0; i < dlg_.StartConditionCount; ++i) {
    const auto& entry = *dlg_.StartConditions[i];
    if (i == dlg_.DefaultStartCondition) continue;  // written without its condition
    for (int32_t k = 0; k < entry.ItemCount; ++k) {
      const std::string fault = names.CodeNameFault(entry.Items[k]->SSL.View());
      if (!fault.empty())
        MissingName(names, "Item " + platform::IntToStr(k + 1) + " of start condition " + platform::IntToStr(i + 1) +
                               " (TARGET_NODE \"" + entry.TargetNode.Str() + "\") names " + fault);
    }
  }
}

// Why the script would have no procedure for the target, in words; empty when it has one.
std::string TDdfConverter::MissingTarget(const ddf::TScriptNames& names, const zor::CountedText& target) const {
  if (names.IsProcedure(ddf::ScriptIdentifier(ddf::LinkTargetProcedure(target.View())))) return "";
  const std::string key = ddf::ScriptNameKey(target.View());
  for (int32_t p = 0; p < dlg_.CustomProcCount; ++p) {
    const zor::custom_proc& proc = *dlg_.CustomProcs[p];
    if (ddf::ScriptNameKey(proc.Name.View()) == key)
      return "the procedure \"" + proc.Name.Str() + "\", whose ASSOCIATE_NODE " + platform::IntToStr(proc.NodeIndex) +
             " names no node, so the script does not have it";
  }
  return "\"" + target.Str() + "\", which names no node, skill check or procedure of the dialogue";
}

// Every procedure that the script calls for the dialogue is one that it has: what a start
// condition, a skill check or an option leads to.
void TDdfConverter::CheckTargets(const ddf::TScriptNames& names) const {
  // The item is named only when its target is missing. Most options of a dialogue lead to a
  // few names: a target found once is not looked up again.
  std::unordered_set<std::string_view> found;
  const auto check = [&](const zor::CountedText& target, auto&& item) {
    if (found.count(target.View())) return;
    const std::string missing = MissingTarget(names, target);
    if (!missing.empty()) throw platform::TextError(item() + " " + missing + ".");
    found.insert(target.View());
  };
  for (int32_t i = 0; i < dlg_.StartConditionCount; ++i)
    check(dlg_.StartConditions[i]->TargetNode, [&] { return "Start condition " + platform::IntToStr(i + 1) + " leads to"; });
  for (int32_t n = 0; n < dlg_.NodeCount; ++n) {
    const zor::TNode& node = *dlg_.Nodes[n];
    const auto where = [&node] { return " of node \"" + node.Name.Str() + "\""; };
    for (int32_t s = 0; s < node.SkillCheckCount; ++s) {
      const zor::skillcheck& c = *node.SkillChecks[s];
      const auto item = [&](const char* leads) { return "Skill check \"" + c.Name.Str() + "\"" + where() + " " + leads; };
      check(c.SuccessNode, [&] { return item("succeeds to"); });
      check(c.FailureNode, [&] { return item("fails to"); });
    }
    for (int32_t o = 0; o < node.OptionCount; ++o)
      check(node.Options[o]->LinkTo, [&] { return "Option " + platform::IntToStr(o + 1) + where() + " leads to"; });
  }
}

// Every "${name}" of a text names what the script can read there: a variable of the dialogue, or
// a variable or macro of the template or the headers, or a built-in of the script language that
// takes no argument.
void TDdfConverter::CheckTextVariables(const ddf::TScriptNames& names) const {
  const auto check = [&](std::string_view text, const std::function<std::string()>& item) {
    // As the DDF text reads them.
    for (size_t at = text.find("${"); at != std::string_view::npos;) {
      const std::optional<ddf::TTextVariable> v = ddf::TextVariableAt(text, at);
      if (!v) return;  // no "}" closes it, nor any later one
      at = text.find("${", v->End);
      const std::string_view name = v->Name;
      // A local variable by its exact spelling, read through its macro; any other name as the
      // script reads a value.
      if (locals_.count(ddf::ScriptIdentifier(name))) continue;
      const std::string fault = names.ValueFault(ddf::ScriptIdentifier(name));
      if (!fault.empty() && names.KnowsMacros())
        MissingName(names, item() + " names ${" + std::string(name) + "}: " + fault);
    }
  };
  for (int32_t n = 0; n < dlg_.NodeCount; ++n) {
    const zor::TNode& node = *dlg_.Nodes[n];
    const auto where = [&node] { return " of node \"" + node.Name.Str() + "\""; };
    check(node.NPCText.View(), [&] { return "The NPC text" + where(); });
    check(node.NPCFemaleText.View(), [&] { return "The female text" + where(); });
    for (int32_t o = 0; o < node.OptionCount; ++o)
      check(node.Options[o]->PlayerText.View(), [&] { return "The text of option " + platform::IntToStr(o + 1) + where(); });
  }
}

// A condition on a variable whose name the script spells otherwise reads the variable of the
// dialogue that has that name, under the script's spelling. When the dialogue has no such
// variable, nothing can define the name as written (the script takes no such letters), and the
// condition would name what the script does not have: it is refused.
void TDdfConverter::CheckConditionVariables() const {
  for (int32_t n = 0; n < dlg_.NodeCount; ++n) {
    const zor::TNode& node = *dlg_.Nodes[n];
    for (int32_t o = 0; o < node.OptionCount; ++o) {
      const zor::TOption& opt = *node.Options[o];
      for (int32_t k = 0; k < opt.ConditionCount; ++k) {
        const zor::condition& cond = *opt.Conditions[k];
        if (cond.CheckType < 4 || cond.CheckType > 6) continue;
        const std::string_view written = cond.VarName.View();
        if (ddf::ScriptIdentifier(written) == written) continue;
        std::string_view name = written;
        if (cond.CheckType == 5 && name.starts_with("LVAR_")) name.remove_prefix(5);
        const bool declared = cond.CheckType == 5 ? locals_.count(ddf::ScriptIdentifier(name)) > 0
                                                  : variableKeys_.count(ddf::ScriptNameKey(name)) > 0;
        if (declared) continue;
        throw platform::TextError("Condition " + platform::IntToStr(k + 1) + " of option " + platform::IntToStr(o + 1) +
                                  " of node \"" + node.Name.Str() + "\" names the " +
                                  (cond.CheckType == 5 ? "local variable " : "variable ") + std::string(written) +
                                  ", which is no " + (cond.CheckType == 5 ? "local variable" : "variable") +
                                  " of the dialogue; the script would call it " + ddf::ScriptIdentifier(written) +
                                  ", which nothing defines.");
      }
    }
  }
}

// Script code of the user's own that names a name of the dialogue as the dialogue spells it,
// where the script spells it otherwise, would name what the script does not have: it is refused
// with both spellings, rather than compiled into an undefined name.
void TDdfConverter::CheckCodeSpellings() const {
  struct TSpelling {
    std::string What, Name, Written, Script;
  };
  std::vector<TSpelling> spellings;
  // A name whose script identifier is not its spelling: code may write it after the prefix
  // written, and the script knows it as its identifier after the prefix script.
  const auto add = [&spellings](const char* what, std::string_view name, const char* written = "",
                                const char* script = "") {
    std::string identifier = ddf::ScriptIdentifier(name);
    if (identifier != name)
      spellings.push_back({what, std::string(name), written + std::string(name), script + std::move(identifier)});
  };
  for (int32_t i = 0; i < dlg_.FloatNodeCount; ++i) add("float node", dlg_.FloatNodes[i]->Name.View());
  for (int32_t i = 0; i < dlg_.NodeCount; ++i) {
    const zor::TNode& node = *dlg_.Nodes[i];
    add("node", node.Name.View());
    for (int32_t s = 0; s < node.SkillCheckCount; ++s) add("skill check", node.SkillChecks[s]->Name.View());
  }
  for (int32_t p = 0; p < dlg_.CustomProcCount; ++p) add("procedure", dlg_.CustomProcs[p]->Name.View());
  for (int32_t i = 0; i < dlg_.VariableCount; ++i) {
    const zor::TVariable& v = *dlg_.Variables[i];
    if (v.Kind != ddf::vkLocal) {
      add("variable", v.Name.View());
      continue;
    }
    // A local variable is known to the script only by its macro, whichever way the code names it.
    add("local variable", v.Name.View(), "LVAR_", "LVAR_");
    add("local variable", v.Name.View(), "", "LVAR_");
  }
  for (int32_t i = 0; i < dlg_.TimedEventCount; ++i) add("timed event", dlg_.TimedEvents[i]->FixedParamName.View());
  const auto check = [&spellings](std::string_view code, const std::function<std::string()>& item) {
    for (const TSpelling& s : spellings)
      if (ddf::CodeHoldsSpelling(code, s.Written))
        throw platform::TextError(item() + " writes " + s.Written + ", but the script calls the " + s.What + " \"" +
                                  s.Name + "\" " + s.Script + ": write " + s.Script + " there.");
    // Any other such word names what the script cannot have: its compiler ends a name there.
    if (const std::string_view word = ddf::FirstHighLetterWord(code); !word.empty())
      throw platform::TextError(item() + " writes " + std::string(word) +
                                ", which no name of the script can be: the script takes only A-Z, a-z, 0-9 and _ "
                                "in names.");
  };
  for (int32_t i = 0; i < dlg_.NodeCount; ++i) {
    const zor::TNode& node = *dlg_.Nodes[i];
    check(node.CustomCode.View(), [&] { return "The custom code of node \"" + node.Name.Str() + "\""; });
  }
  for (int32_t p = 0; p < dlg_.CustomProcCount; ++p) {
    const zor::custom_proc& proc = *dlg_.CustomProcs[p];
    check(proc.Code.View(), [&] { return "The code of procedure \"" + proc.Name.Str() + "\""; });
  }
  for (int32_t t = 0; t < dlg_.TimedEventCount; ++t) {
    const zor::TTimedEvent& event = *dlg_.TimedEvents[t];
    for (int32_t k = 0; k < event.CodeLineCount; ++k)
      check(event.Code[k]->Line.View(), [&] { return "The code of timed event \"" + event.FixedParamName.Str() + "\""; });
  }
  for (int32_t i = 0; i < dlg_.StartConditionCount; ++i) {
    const zor::TStartCondition& entry = *dlg_.StartConditions[i];
    for (int32_t k = 0; k < entry.ItemCount; ++k)
      check(entry.Items[k]->SSL.View(), [&] { return "The SSL of start condition " + platform::IntToStr(i + 1); });
  }
}

void TDdfConverter::CommentBlock() {
  Add("/*");
  Add("");
  Add(" Intermediate DDF File");
  Add(" Exported by ZOR Dialogue tool Script Export plugin.");
  Add("");
  Add("NPC: " + ddf::EscapeDdfComment(dlg_.NPCName.View()));
  Add("Location: " + ddf::EscapeDdfComment(dlg_.Location.View()));
  Add("description: " + ddf::EscapeDdfComment(dlg_.Description.View()));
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
  Add("MSGOutputName = " + Quoted(messagePath, "The message file name"));
  Add("SCROutputName = " + Quoted(scriptPath, "The script file name"));
  Add("ScriptTemplate = " + Quoted(settings.ScriptTemplatePath, "The script template name"));
  Add("ScriptID = " + ScriptIdText(scriptId));
  Add("NPCName = " + Quoted(dlg_.NPCName.View(), "The NPC name"));
  Add("Description = " + Quoted(dlg_.Description.View(), "The description"));
  Add("Location = " + Quoted(dlg_.Location.View(), "The location"));
  Add("");
  // The identifier, quoted or not, reads as the script's identifier of the name.
  build_.Header(messagePath, scriptPath, settings.ScriptTemplatePath, ddf::ScriptIdentifier(scriptId),
                dlg_.NPCName.View(), dlg_.Description.View(), dlg_.Location.View());
}

void TDdfConverter::DescProc() {
  Add("descproc");
  Add("begin;");
  const auto text = [this](int32_t which, std::string_view key, std::string_view value, std::string_view what) {
    out_.Append(key);
    const ddf::TSourcePos at = out_.Pos();
    Add(Quoted(value, what));
    build_.DescText(which, at, value);
  };
  text(0, "unknown = ", dlg_.UnknownDesc.View(), "The unknown description");
  text(1, "known = ", dlg_.KnownDesc.View(), "The known description");
  text(2, "detailed = ", dlg_.DetailedDesc.View(), "The detailed description");
  Add("end;");
  Add("");
}

void TDdfConverter::StartEntries() {
  Add("StartNodes");
  Add("Begin");
  build_.BeginStartNodes();
  if (dlg_.StartConditionCount == 0) {
    // Without nodes there is no name to start with; the DDF compiler reports the empty block.
    if (dlg_.NodeCount > 0)
      StartCase(DdfConditionCode("(default)", "The start condition"), Name(dlg_.Nodes[0]->Name, "Node name"));
    else
      build_.GiveUp();
  } else {
    int32_t defaultIndex = dlg_.DefaultStartCondition;
    if (defaultIndex != -1 && (defaultIndex < 0 || defaultIndex >= dlg_.StartConditionCount)) {
      console_ << "Warning: default start condition " << defaultIndex
               << " does not exist; no default start node is written." << std::endl;
      defaultIndex = -1;
    }
    for (int32_t i = 0; i < dlg_.StartConditionCount; ++i) {
      const zor::TStartCondition& entry = *dlg_.StartConditions[i];
      if (i == defaultIndex)
        console_ << "Skipped default startnode: " << entry.TargetNode.View() << std::endl;
      else
        StartCase(DdfConditionCode(StartConditionText(entry), "The start condition"),
                  Target(entry.TargetNode, "Start node"));
    }
    if (defaultIndex != -1)
      StartCase(DdfConditionCode("(default)", "The start condition"),
                Target(dlg_.StartConditions[defaultIndex]->TargetNode, "Start node"));
  }
  Add("End");
  Add("");
}

std::string TDdfConverter::DdfConditionCode(std::string_view code, std::string_view what) {
  return ddf::DdfConditionCode(code, what, codeTokens_);
}

void TDdfConverter::StartCase(const std::string& code, const std::string& target) {
  cond_.clear();
  out_.Append("Case ");
  AppendCode(code, codeTokens_, cond_);
  out_.Append(": ");
  const ddf::TSourcePos at = out_.Pos();
  Add(target + " EndCase");
  build_.StartCase(cond_, target, at);
}

void TDdfConverter::Variables() {
  if (dlg_.VariableCount <= 0) return;
  Add("/* Variable definitions */");
  for (int32_t i = 0; i < dlg_.VariableCount; ++i) {
    const zor::TVariable& var = *dlg_.Variables[i];
    std::string value;
    std::string text;
    switch (var.ValueType) {
      case -1: break;
      case 0: text = TextOf(var.Value); value = " = " + Quoted(text, "The value of variable " + var.Name.Str()); break;
      case 1: value = " = " + platform::IntToStr(var.Value.AsInteger()); break;
      case 2: {
        // The script holds floats in 32 bits: a larger value would not be the dialogue's.
        const double number = FloatOf(var.Value);
        if (!ddf::FitsScriptFloat(number))
          throw platform::TextError("The value " + platform::FloatToStr(number) + " of variable " + var.Name.Str() +
                                    " is beyond the range of the script's floats (32 bits, at most about 3.4E38).");
        text = ddf::PlainFloatText(number);
        value = " = " + text;
        break;
      }
      default: continue;  // no value kind the DDF text knows
    }
    const bool knownKind = var.Kind >= 0 && var.Kind <= 3;
    std::string kind = knownKind ? VariableKindTexts[var.Kind] : " ";
    const std::string name = Name(var.Name, "Variable name");
    Add("variable" + kind + name + value + ";");
    build_.Variable(knownKind ? var.Kind : ddf::vkPlain, name);
    if (var.ValueType == 0) build_.VariableString(text);
    if (var.ValueType == 1) build_.VariableInteger(var.Value.AsInteger());
    if (var.ValueType == 2) build_.VariableFloat(text);
  }
  Add("");
}

void TDdfConverter::TimedEvents() {
  if (dlg_.TimedEventCount <= 0) return;
  Add("timed_events_block");
  out_.Append("default_event=");
  build_.TimedEvents(dlg_.DefaultEvent, out_.Pos());
  Add(platform::IntToStr(dlg_.DefaultEvent) + ";");
  Add("begin");
  for (int32_t i = 0; i < dlg_.TimedEventCount; ++i) {
    const zor::TTimedEvent& event = *dlg_.TimedEvents[i];
    const std::string name = Name(event.FixedParamName, "Timed event name");
    Add("    time_event " + name + "=" + platform::IntToStr(event.EnumValue) + ";");
    if (event.IsRandomInterval)
      Add("    interval " + platform::IntToStr(event.IntervalMin) + " - " +
          platform::IntToStr(event.IntervalMax) + ";");
    else
      Add("    interval " + platform::IntToStr(event.Interval) + ";");
    Add("    code");
    Add("       begin");
    std::vector<std::string_view> code;
    for (int32_t k = 0; k < event.CodeLineCount; ++k) code.push_back(event.Code[k]->Line.View());
    AddQuotedLines("      ", code, "A line of timed event code");
    Add("        end");
    build_.TimedEvent(name, event.EnumValue, event.IsRandomInterval ? event.IntervalMin : event.Interval,
                      event.IsRandomInterval ? event.IntervalMax : -1, code);
  }
  Add("  end");
}

void TDdfConverter::DialogueSection() {
  Add("dialogue:");
  Add("begin");
  startNumber_ = 200;
  for (int32_t i = 0; i < dlg_.FloatNodeCount; ++i) FloatNode(*dlg_.FloatNodes[i]);
  for (int32_t i = 0; i < dlg_.NodeCount; ++i) DialogueNode(*dlg_.Nodes[i], i);
  if (!nodesWritten_) build_.GiveUp();  // the grammar reads at least one node
  Add("end");
}

void TDdfConverter::FloatNode(const zor::TFloatNode& node) {
  const std::string name = Name(node.Name, "Float node name");
  if (node.TextCount <= 0) {
    // DDF has no float node without texts, and an empty text would share its number with any
    // earlier empty text (an empty description), leaving the node an empty range of messages.
    // A node that nothing leads to is left out, as unfinished work; a node that something
    // leads to would be a call of a procedure that the script lacks.
    const std::string reference = WhatLeadsTo(name);
    if (!reference.empty())
      throw platform::TextError("Float node " + name + " has no texts, but " + reference +
                                " names it: give it a text.");
    console_ << "Warning: float node " << name << " has no texts and nothing leads to it; it is left out."
             << std::endl;
    // Its numbers stay reserved, so that the other nodes keep theirs once it gets texts.
    Reserve(0);
    return;
  }
  nodesWritten_ = true;
  build_.BeginNode(name);
  if (node.Notes.Empty()) {
    Add("  " + name + ": ");
  } else {
    std::string notes = Quoted(node.Notes.View(), "The notes of float node " + name);
    Add("  " + name + ": (" + notes + ") notes " + notes);
    build_.NodeRemark(node.Notes.View());
    build_.NodeNotes(node.Notes.View());
  }
  Add("  StartNum=" + StartNumberText(name) + ";");
  build_.StartNum(static_cast<int32_t>(startNumber_));
  Add("");
  Add("   begin");
  Add("    RandomFloats");
  Add("    (");
  std::vector<std::string_view> texts;
  for (int32_t k = 0; k < node.TextCount; ++k) texts.push_back(node.Texts[k].View());
  AddQuotedLines("    ", texts, "A text of float node " + name, &items_);
  build_.Floats(items_);
  Add("    )");
  Add("   end");
  Reserve(node.TextCount);
}

// What in the dialogue leads to the node of this name, in words; empty when nothing does: a
// start entry, an option or a skill check that names it, or script code that holds the name.
std::string TDdfConverter::WhatLeadsTo(std::string_view name) const {
  const std::string key = ddf::ScriptNameKey(name);
  const auto is = [&](const zor::CountedText& target) { return ddf::ScriptNameKey(target.View()) == key; };
  for (int32_t i = 0; i < dlg_.StartConditionCount; ++i) {
    const zor::TStartCondition& entry = *dlg_.StartConditions[i];
    if (is(entry.TargetNode)) return "a start condition";
    for (int32_t k = 0; k < entry.ItemCount; ++k)
      if (ddf::CodeUsesName(entry.Items[k]->SSL.View(), key)) return "the code of a start condition";
  }
  for (int32_t n = 0; n < dlg_.NodeCount; ++n) {
    const zor::TNode& node = *dlg_.Nodes[n];
    const std::string where = " of node " + node.Name.Str();
    for (int32_t o = 0; o < node.OptionCount; ++o) {
      const zor::TOption& opt = *node.Options[o];
      if (is(opt.LinkTo)) return "an option" + where;
      for (int32_t k = 0; k < opt.ConditionCount; ++k)
        if (ddf::CodeUsesName(opt.Conditions[k]->SSLText.View(), key)) return "the condition of an option" + where;
    }
    for (int32_t s = 0; s < node.SkillCheckCount; ++s) {
      const zor::skillcheck& check = *node.SkillChecks[s];
      if (is(check.SuccessNode) || is(check.FailureNode)) return "skill check " + check.Name.Str();
    }
    if (ddf::CodeUsesName(node.CustomCode.View(), key)) return "the custom code" + where;
  }
  for (int32_t p = 0; p < dlg_.CustomProcCount; ++p)
    if (ddf::CodeUsesName(dlg_.CustomProcs[p]->Code.View(), key)) return "procedure " + dlg_.CustomProcs[p]->Name.Str();
  for (int32_t t = 0; t < dlg_.TimedEventCount; ++t) {
    const zor::TTimedEvent& event = *dlg_.TimedEvents[t];
    for (int32_t k = 0; k < event.CodeLineCount; ++k)
      if (ddf::CodeUsesName(event.Code[k]->Line.View(), key)) return "timed event " + event.FixedParamName.Str();
  }
  return "";
}

void TDdfConverter::DialogueNode(const zor::TNode& node, int32_t index) {
  const std::string name = Name(node.Name, "Node name");
  nodesWritten_ = true;
  build_.BeginNode(name);
  if (node.Notes.Empty()) {
    Add("     " + name + ": ");
  } else {
    Add("     " + name + ": notes " + Quoted(node.Notes.View(), "The notes of node " + name));
    build_.NodeNotes(node.Notes.View());
  }
  Add("     StartNum=" + StartNumberText(name) + ";");
  build_.StartNum(static_cast<int32_t>(startNumber_));
  for (int32_t p = 0; p < dlg_.CustomProcCount; ++p) {
    const zor::custom_proc& proc = *dlg_.CustomProcs[p];
    if (proc.NodeIndex != index) continue;
    const std::string procName = Name(proc.Name, "Procedure name");
    Add("add_new_proc " + procName + " {");
    build_.NewProc(procName, AddCodeLines(proc.Code.View(), "A line of procedure " + procName));
    Add("}");
  }
  Add("    begin");
  for (int32_t s = 0; s < node.SkillCheckCount; ++s) {
    const zor::skillcheck& check = *node.SkillChecks[s];
    const std::string checkName = Name(check.Name, "Skill check name");
    Add("addskillcheck " + checkName + " {");
    out_.Append("field = ");
    const ddf::TSourcePos fieldAt = out_.Pos();
    const std::string field = SkillNumberToField(check.SkillNum);
    Add(field);
    Add("modifier = " + platform::IntToStr(check.DifficultyModifier));
    out_.Append("onsuccess => ");
    const ddf::TSourcePos successAt = out_.Pos();
    const std::string success = Target(check.SuccessNode, "Skill check target");
    Add(success);
    out_.Append("onfailure => ");
    const ddf::TSourcePos failureAt = out_.Pos();
    const std::string failure = Target(check.FailureNode, "Skill check target");
    Add(failure);
    Add("}");
    Add("");
    build_.SkillCheck(checkName, field, fieldAt, check.DifficultyModifier, success, successAt, failure, failureAt);
  }
  if (!node.CustomCode.Empty()) {
    Add("custom_code {");
    build_.CustomCode(AddCodeLines(node.CustomCode.View(), "A line of custom code of node " + name));
    Add("}");
  }
  Add("");
  // A node with more texts than the step would otherwise share numbers with the next node.
  int64_t texts = NpcLine(node);
  build_.ReserveOptions(node.OptionCount);
  for (int32_t o = 0; o < node.OptionCount; ++o) texts += PlayerLine(*node.Options[o]);
  Add("    end");
  Reserve(texts);
}

// A text that opens with a variable loses the quote and plus sign that the rewriting put before
// it, so that the DDF line starts with the variable itself.
bool StripOpeningVariable(std::string& text) {
  if (text.rfind("\"+", 0) != 0) return false;
  text.erase(0, 2);
  return true;
}

int32_t TDdfConverter::NpcLine(const zor::TNode& node) {
  int32_t npcStrings = 0, femaleStrings = 0;
  std::string npc = ddf::EscapeDdfSpeech(node.NPCText.View(), true, true, "The NPC text of node " + node.Name.Str(),
                                         ddf::DdfLexis, &npcStrings, build_.Making() ? &speech_ : nullptr);
  std::vector<ddf::TDdfSpeechItem> femaleItems;
  std::string female = ddf::EscapeDdfSpeech(node.NPCFemaleText.View(), true, true,
                                            "The female text of node " + node.Name.Str(), ddf::DdfLexis, &femaleStrings,
                                            build_.Making() ? &femaleItems : nullptr);
  // A text that opens with a variable loses its first, empty string: the quote and the "+"
  // before the variable go, with the string's place.
  const auto text = [this](std::string& escaped, std::vector<ddf::TDdfSpeechItem>& items) {
    const bool opensWithVariable = StripOpeningVariable(escaped);
    if (opensWithVariable)
      AppendAt(escaped, items, items_, 3);
    else
      AppendAt("\"" + escaped, items, items_);
    out_.Append("\"");
    return opensWithVariable;
  };
  out_.Append("     NPC: ");
  int32_t strings = npcStrings - text(npc, speech_);
  build_.NpcText(items_);
  if (!female.empty()) {
    out_.Append(" female: ");
    strings += femaleStrings - text(female, femaleItems);
    build_.FemaleText(items_);
  }
  Add(";");
  return strings;
}

int32_t TDdfConverter::PlayerLine(const zor::TOption& opt) {
  const char* reaction = opt.Reaction >= 0 && opt.Reaction <= 2 ? ReactionWords[opt.Reaction] : "NEUTRAL";
  const bool hasGender = opt.Gender == 1 || opt.Gender == 2;
  TDdfTextOut& out = out_;
  out.Append("    Player [int=");
  out.Append(platform::IntToStr(opt.Intelligence));
  out.Append("] [reaction=");
  out.Append(reaction);
  cond_.clear();
  if (opt.ConditionCount == 0 && !hasGender) {
    out.Append("]: ");
  } else {
    out.Append("] condition: ");
    std::string scratch;
    // The codes stay while the model reads their tokens.
    codes_.resize(static_cast<size_t>(opt.ConditionCount));
    for (int32_t k = 0; k < opt.ConditionCount; ++k) {
      const zor::condition& cond = *opt.Conditions[k];
      std::string& code = codes_[static_cast<size_t>(k)];
      code = DdfConditionCode(ConditionScriptText(cond, locals_, scratch), "The condition");
      AppendToken(ddf::tkLParen, "(", cond_);
      AppendCode(code, codeTokens_, cond_);
      AppendToken(ddf::tkRParen, ")", cond_);
      if (k + 1 == opt.ConditionCount) break;
      switch (cond.LinkNext) {
        case 0: out.Append(" "); break;
        case 1: out.Append(" "); AppendToken(ddf::tkAnd, "and", cond_); out.Append(" "); break;
        case 2: out.Append(" "); AppendToken(ddf::tkOr, "or", cond_); out.Append(" "); break;
        default: break;
      }
    }
    if (hasGender) {
      if (opt.ConditionCount > 0) {
        out.Append(" ");
        AppendToken(ddf::tkAnd, "and", cond_);
        out.Append(" ");
      }
      AppendToken(ddf::tkLParen, "(", cond_);
      AppendToken(ddf::tkIdentifier, opt.Gender == 2 ? "dude_is_female" : "dude_is_male", cond_);
      AppendToken(ddf::tkRParen, ")", cond_);
    }
    out.Append(": ");
  }
  int32_t strings = 0;
  const std::string speech = ddf::EscapeDdfSpeech(opt.PlayerText.View(), false, true, "A player text", ddf::DdfLexis,
                                                  &strings, build_.Making() ? &speech_ : nullptr);
  AppendAt("\"" + speech, speech_, items_);
  out.Append("\", Goto=>");
  const ddf::TSourcePos linkAt = out.Pos();
  const std::string target = Target(opt.LinkTo, "Link target");
  out.Append(target);
  std::string notes;
  if (!opt.Notes.Empty()) {
    notes = Quoted(opt.Notes.View(), "The notes of a player option");
    out.Append(" notes ");
    out.Append(notes);
  }
  out.Line(";");
  if (build_.Making()) {
    const std::string notesText = opt.Notes.Empty() ? std::string() : opt.Notes.Str();
    build_.Option(opt.Intelligence, opt.Reaction >= 0 && opt.Reaction <= 2 ? kReactionValues[opt.Reaction] : 1, cond_,
                  items_, target, linkAt, opt.Notes.Empty() ? nullptr : &notesText);
  }
  return strings;
}

}  // namespace

std::string ConvertDialogToDdf(const zor::TDialog& dialogue, std::ostream& console) {
  return TDdfConverter(dialogue, console, nullptr).Convert();
}

std::string ConvertDialogToDdf(const zor::TDialog& dialogue, std::ostream& console, ddf::TDdfModel& model,
                               bool& modelExact) {
  TDdfConverter converter(dialogue, console, &model);
  std::string name = converter.Convert();
  modelExact = converter.ModelExact();
  return name;
}

std::string SkillNumberToField(int32_t skillNum) { return ddf::TDdfModel::SkillFieldWord(skillNum); }

std::string StartConditionText(const zor::TStartCondition& entry) {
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
