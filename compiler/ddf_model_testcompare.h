/*
 * Each check that TModelDiff is given is skipped once a difference is held, so the order of calls
 * in FirstModelDifference decides which difference is reported when there are several.
 * FirstModelDifference goes through the header fields, then the nodes with their options, then the
 * variables, procedures, start nodes, timed events, skill checks, name uses and messages. It ends
 * with the working state that the last text left in the model. Each list's count is compared
 * before its elements, and the Shown overloads turn every kind of field into the text of the
 * report.
 */
#pragma once
// Test helper: the first difference between two DDF models, field by field, named by where it
// lies ("node 3 (Node7) option 2 LinkToPos: 88:12 against 88:13"); empty when they are equal.
#include <sstream>
#include <string>
#include <variant>

#include "ddf/DdfModel.h"

namespace compiler::testing {

class TModelDiff {
 public:
  // Returned by value; it is empty until some Field or Pos call has found a difference.
  std::string First() const { return first_; }

  template <class T>
  void Field(const std::string& where, const T& a, const T& b) {
    // T needs an == and a Shown overload; a call after the first difference does nothing, even
    // when its own values differ.
    if (!first_.empty() || a == b) return;
    first_ = where + ": " + Shown(a) + " against " + Shown(b);
  }
  void Pos(const std::string& where, const ddf::TSourcePos& a, const ddf::TSourcePos& b) {
    // Positions are compared by Line and Col here, so TSourcePos needs no == of its own.
    if (!first_.empty() || (a.Line == b.Line && a.Col == b.Col)) return;
    first_ = where + ": " + Shown(a) + " against " + Shown(b);
  }
  bool Found() const { return !first_.empty(); }

 private:
  // Strings are shown between quotes so that an empty text still shows up, as "".
  static std::string Shown(const std::string& s) { return "\"" + s + "\""; }
  static std::string Shown(std::string_view s) { return "\"" + std::string(s) + "\""; }
  static std::string Shown(bool b) { return b ? "true" : "false"; }
  static std::string Shown(const ddf::TSourcePos& p) { return std::to_string(p.Line) + ":" + std::to_string(p.Col); }
  // The kind is named before the value, so integer 5 and string "5" read differently. Precision 17
  // prints two doubles that differ only in their last bits as different numbers.
  static std::string Shown(const std::variant<std::string, int32_t, double>& v) {
    std::ostringstream s;
    s.precision(17);
    if (const auto* t = std::get_if<std::string>(&v)) s << "string \"" << *t << "\"";
    if (const auto* i = std::get_if<int32_t>(&v)) s << "integer " << *i;
    if (const auto* d = std::get_if<double>(&v)) s << "float " << *d;
    return s.str();
  }
  // Each line is quoted and followed by a comma, the last one too: {"a","b"} shows as ["a","b",].
  static std::string Shown(const platform::StringList& l) {
    std::string s = "[";
    for (const std::string& line : l) s += Shown(line) + ",";
    return s + "]";
  }
  // The fallback for numbers. A bool takes the non-template overload above, which is preferred
  // over this template for an exact match.
  template <class T>
  static std::string Shown(const T& n) {
    return std::to_string(n);
  }

  // Empty while the two models agree on everything compared so far.
  std::string first_;
};

// The first difference of b from a; empty when none.
inline std::string FirstModelDifference(const ddf::TDdfModel& a, const ddf::TDdfModel& b) {
  TModelDiff d;
  // Labels a size mismatch as, for example, "node count: 4 against 5".
  const auto count = [&d](const std::string& what, size_t x, size_t y) { d.Field(what + " count", x, y); };
  d.Field("DdfMSGOutputName", a.DdfMSGOutputName, b.DdfMSGOutputName);
  d.Field("DdfSCROutputName", a.DdfSCROutputName, b.DdfSCROutputName);
  d.Field("DdfScriptTemplate", a.DdfScriptTemplate, b.DdfScriptTemplate);
  d.Field("DdfScriptID", a.DdfScriptID, b.DdfScriptID);
  d.Field("DdfNPCName", a.DdfNPCName, b.DdfNPCName);
  d.Field("DdfDescription", a.DdfDescription, b.DdfDescription);
  d.Field("DdfLocation", a.DdfLocation, b.DdfLocation);
  d.Field("DdfDefaultEvent", a.DdfDefaultEvent, b.DdfDefaultEvent);
  d.Pos("DdfDefaultEventPos", a.DdfDefaultEventPos, b.DdfDefaultEventPos);
  d.Field("KeepMessageComments", a.KeepMessageComments, b.KeepMessageComments);

  // When the counts differ this records the difference, so the loop below never runs and never
  // reads b past its end. Each loop runs only while the sizes are equal.
  count("node", a.DdfNodes.size(), b.DdfNodes.size());
  for (size_t i = 0; !d.Found() && i < a.DdfNodes.size(); ++i) {
    const ddf::dialoguenode &x = a.DdfNodes[i], &y = b.DdfNodes[i];
    // The label carries a's node name, so a report reads like "node 3 (Node7) option 2 LinkToPos".
    const std::string at = "node " + std::to_string(i) + " (" + x.Name + ") ";
    d.Field(at + "Name", x.Name, y.Name);
    d.Field(at + "Notes", x.Notes, y.Notes);
    d.Field(at + "Remark", x.Remark, y.Remark);
    d.Field(at + "NPCMessage", x.NPCMessage, y.NPCMessage);
    d.Field(at + "FemaleMessage", x.FemaleMessage, y.FemaleMessage);
    d.Field(at + "NPCComment", x.NPCComment, y.NPCComment);
    d.Field(at + "FemaleComment", x.FemaleComment, y.FemaleComment);
    d.Field(at + "IsRandomFloats", x.IsRandomFloats, y.IsRandomFloats);
    d.Field(at + "FirstFloatMsg", x.FirstFloatMsg, y.FirstFloatMsg);
    d.Field(at + "LastFloatMsg", x.LastFloatMsg, y.LastFloatMsg);
    d.Field(at + "CustomCode", x.CustomCode, y.CustomCode);
    count(at + "option", x.Options.size(), y.Options.size());
    // The option count was compared just before, so q indexes y.Options within its size.
    for (size_t o = 0; !d.Found() && o < x.Options.size(); ++o) {
      const ddf::poption &p = x.Options[o], &q = y.Options[o];
      const std::string on = at + "option " + std::to_string(o) + " ";
      d.Field(on + "Notes", p.Notes, q.Notes);
      d.Field(on + "ConditionText", p.ConditionText, q.ConditionText);
      d.Field(on + "Intelligence", p.Intelligence, q.Intelligence);
      d.Field(on + "Comment", p.Comment, q.Comment);
      d.Field(on + "Message", p.Message, q.Message);
      d.Field(on + "Reaction", p.Reaction, q.Reaction);
      d.Field(on + "LinkTo", p.LinkTo, q.LinkTo);
      d.Pos(on + "LinkToPos", p.LinkToPos, q.LinkToPos);
    }
  }
  count("variable", a.DdfVariables.size(), b.DdfVariables.size());
  for (size_t i = 0; !d.Found() && i < a.DdfVariables.size(); ++i) {
    const ddf::TVariable &x = a.DdfVariables[i], &y = b.DdfVariables[i];
    const std::string at = "variable " + std::to_string(i) + " ";
    d.Field(at + "Name", x.Name, y.Name);
    d.Field(at + "Kind", x.Kind, y.Kind);
    d.Field(at + "ValueType", x.ValueType, y.ValueType);
    // Value is a variant, so the report names its kind: "string", "integer" or "float".
    d.Field(at + "Value", x.Value, y.Value);
  }
  count("procedure", a.DdfNewProcs.size(), b.DdfNewProcs.size());
  for (size_t i = 0; !d.Found() && i < a.DdfNewProcs.size(); ++i) {
    d.Field("procedure " + std::to_string(i) + " Name", a.DdfNewProcs[i].Name, b.DdfNewProcs[i].Name);
    d.Field("procedure " + std::to_string(i) + " Code", a.DdfNewProcs[i].Code, b.DdfNewProcs[i].Code);
  }
  count("start node", a.DdfStartNodes.size(), b.DdfStartNodes.size());
  for (size_t i = 0; !d.Found() && i < a.DdfStartNodes.size(); ++i) {
    const std::string at = "start node " + std::to_string(i) + " ";
    d.Field(at + "ConditionText", a.DdfStartNodes[i].ConditionText, b.DdfStartNodes[i].ConditionText);
    d.Field(at + "TargetNode", a.DdfStartNodes[i].TargetNode, b.DdfStartNodes[i].TargetNode);
    d.Pos(at + "TargetPos", a.DdfStartNodes[i].TargetPos, b.DdfStartNodes[i].TargetPos);
  }
  count("timed event", a.DdfTimedEvents.size(), b.DdfTimedEvents.size());
  for (size_t i = 0; !d.Found() && i < a.DdfTimedEvents.size(); ++i) {
    const ddf::timed_event &x = a.DdfTimedEvents[i], &y = b.DdfTimedEvents[i];
    const std::string at = "timed event " + std::to_string(i) + " ";
    d.Field(at + "Name", x.Name, y.Name);
    d.Field(at + "EnumValue", x.EnumValue, y.EnumValue);
    d.Field(at + "Interval", x.Interval, y.Interval);
    d.Field(at + "IntervalMax", x.IntervalMax, y.IntervalMax);
    d.Field(at + "Code", x.Code, y.Code);
  }
  count("skill check", a.DdfSkillChecks.size(), b.DdfSkillChecks.size());
  for (size_t i = 0; !d.Found() && i < a.DdfSkillChecks.size(); ++i) {
    const ddf::skillcheck &x = a.DdfSkillChecks[i], &y = b.DdfSkillChecks[i];
    const std::string at = "skill check " + std::to_string(i) + " ";
    d.Field(at + "Name", x.Name, y.Name);
    d.Field(at + "SkillNum", x.SkillNum, y.SkillNum);
    d.Field(at + "DifficultyModifier", x.DifficultyModifier, y.DifficultyModifier);
    d.Field(at + "SuccessNode", x.SuccessNode, y.SuccessNode);
    d.Field(at + "FailureNode", x.FailureNode, y.FailureNode);
    d.Pos(at + "FieldPos", x.FieldPos, y.FieldPos);
    d.Pos(at + "SuccessPos", x.SuccessPos, y.SuccessPos);
    d.Pos(at + "FailurePos", x.FailurePos, y.FailurePos);
  }
  count("name use", a.NameUses.size(), b.NameUses.size());
  for (size_t i = 0; !d.Found() && i < a.NameUses.size(); ++i) {
    // The name in the label is a's, so when the Name itself differs the report shows a's name in
    // the label and both names after it.
    const std::string at = "name use " + std::to_string(i) + " (" + a.NameUses[i].Name + ") ";
    d.Field(at + "Name", a.NameUses[i].Name, b.NameUses[i].Name);
    d.Pos(at + "Pos", a.NameUses[i].Pos, b.NameUses[i].Pos);
    d.Field(at + "Call", a.NameUses[i].Call, b.NameUses[i].Call);
    d.Field(at + "Text", a.NameUses[i].Text, b.NameUses[i].Text);
  }
  // DdfMessages() is called for every access rather than held in a local.
  count("message", a.DdfMessages().size(), b.DdfMessages().size());
  for (size_t i = 0; !d.Found() && i < a.DdfMessages().size(); ++i) {
    const ddf::msgdata &x = a.DdfMessages()[i], &y = b.DdfMessages()[i];
    const std::string at = "message " + std::to_string(i) + " ";
    d.Field(at + "Number", x.Number, y.Number);
    d.Field(at + "Text", x.Text, y.Text);
    d.Field(at + "Comment", x.Comment, y.Comment);
    // A message's place and owner come from MessagePlace(i) of each model, not from the msgdata
    // itself.
    d.Pos(at + "place", a.MessagePlace(i).Pos, b.MessagePlace(i).Pos);
    d.Field(at + "owner", a.MessagePlace(i).Owner, b.MessagePlace(i).Owner);
    // The index from text to number.
    d.Field(at + "number of its text", a.MessageNumberOfText(x.Text), b.MessageNumberOfText(x.Text));
  }
  // The state that the last text left.
  d.Field("CurrentCondition", a.CurrentCondition, b.CurrentCondition);
  // These fields are reached only when all the lists above matched, so a difference here points at
  // state that is left over rather than at the content.
  d.Field("CurrentMessageExpr", a.CurrentMessageExpr, b.CurrentMessageExpr);
  d.Field("CurrentMessageComment", a.CurrentMessageComment, b.CurrentMessageComment);
  d.Field("MessageExisted", a.MessageExisted, b.MessageExisted);
  d.Pos("TextPos", a.TextPos, b.TextPos);
  d.Field("TextOwner", a.TextOwner, b.TextOwner);
  d.Field("NumberTaken", a.NumberTaken, b.NumberTaken);
  d.Field("FirstItemMessage", a.FirstItemMessage, b.FirstItemMessage);
  d.Field("StringdataMark", a.StringdataMark, b.StringdataMark);
  d.Field("PlusCount", a.PlusCount, b.PlusCount);
  d.Field("EveryStringNew", a.EveryStringNew, b.EveryStringNew);
  d.Field("MessageCounter", a.MessageCounter, b.MessageCounter);
  d.Field("CounterPastEnd", a.CounterPastEnd, b.CounterPastEnd);
  // This is the text of the first difference, or empty when the models match in every field
  // compared.
  return d.First();
}

}  // namespace compiler::testing
