/*
 * Builds the DDF model from the pieces the grammar hands over: header, description texts, start
 * nodes, variables, timed events, procedures, skill checks, nodes with their texts, options and
 * float texts. Most public methods return at once when there is no model (m_). The node methods
 * work on the node opened last by BeginNode, whose index is kept in nodeIndex_. Texts go through
 * Stringdata into the model's message numbering, and conditions are rebuilt as text by Conds. A
 * piece the model refuses makes the builder call GiveUp. TDdfTextOut counts line breaks in
 * appended text and hands its buffer to a sink on Flush.
 */
#include "compiler/ddf_model_builder.h"

#include <algorithm>
#include <cstring>

#include "ddf/CocoBase.h"
#include "ddf/DLGDefScanner.h"
#include "platform/convert.h"

namespace compiler {

namespace {

// The next byte c at or after from in text; text.size() when there is none.
size_t NextByte(std::string_view text, size_t from, char c) {
  // A start at or past the end returns text.size() before memchr runs, so the length text.size() -
  // from can never wrap around.
  if (from >= text.size()) return text.size();
  const void* at = std::memchr(text.data() + from, c, text.size() - from);
  return at ? static_cast<size_t>(static_cast<const char*>(at) - text.data()) : text.size();
}

// Every line gets CR LF, the last one too, and an empty list gives an empty string: {"a", "b"}
// gives "a\r\nb\r\n".
std::string JoinedLines(const std::vector<std::string_view>& lines) {
  std::string code;
  for (const std::string_view line : lines) {
    code += line;
    code += "\r\n";
  }
  return code;
}

bool IsComparison(int32_t sym) {
  return sym == ddf::tkEqual || sym == ddf::tkNotEqual || sym == ddf::tkLess || sym == ddf::tkGreater ||
         sym == ddf::tkGreaterEqual || sym == ddf::tkLessEqual;
}

}  // namespace

// Counts a line for each CR and for each LF that does not follow a CR, so CR LF counts once. For
// "a\r\nb": the CR at 1 counts, and the LF at 2 follows a CR and does not.
void TDdfTextOut::AppendLong(std::string_view piece) {
  // Line ends are rare inside a long piece (a text, a line of code): each kind is looked for once,
  // and again only after it was passed.
  size_t cr = NextByte(piece, 0, '\r'), lf = NextByte(piece, 0, '\n');
  while (cr < piece.size() || lf < piece.size()) {
    const size_t at = std::min(cr, lf);
    // At the start of a piece the byte before is last_, the final byte of the previous piece, so a
    // CR LF split across two pieces still counts once.
    const char before = at == 0 ? last_ : piece[at - 1];
    if (piece[at] == '\r' || before != '\r') {
      ++line_;
      lineStart_ = offset_ + static_cast<int64_t>(at);
    }
    // Only the kind just passed is searched again, from the byte after it.
    if (at == cr)
      cr = NextByte(piece, at + 1, '\r');
    else
      lf = NextByte(piece, at + 1, '\n');
  }
  offset_ += static_cast<int64_t>(piece.size());
  // Kept so that the next piece can tell whether its leading LF ends a CR LF.
  last_ = piece.back();
  Keep(piece);
}

void TDdfTextOut::Flush() {
  // used_ is reset even without a sink, so the buffered bytes are then dropped.
  if (sink_ && used_ > 0) sink_(std::string_view(buffer_.get(), used_));
  used_ = 0;
}

void TDdfModelBuilder::Header(std::string_view msgName, std::string_view scrName, std::string_view scriptTemplate,
                              std::string_view scriptId, std::string_view npcName, std::string_view description,
                              std::string_view location) {
  if (!m_) return;
  m_->DdfMSGOutputName = msgName;
  m_->DdfSCROutputName = scrName;
  m_->DdfScriptTemplate = scriptTemplate;
  m_->DdfScriptID = scriptId;
  m_->DdfNPCName = npcName;
  m_->DdfDescription = description;
  m_->DdfLocation = location;
}

void TDdfModelBuilder::DescText(int32_t which, ddf::TSourcePos pos, std::string_view text) {
  if (!m_) return;
  // The description with index which takes message number 100 + which, for example 101 for which
  // 1. Its owner counts down from kOwnerDescUnknown by the same index.
  m_->SetMessageCounter(100 + which);
  std::string comment;
  m_->TextPos = pos;
  m_->TextOwner = ddf::TDdfModel::kOwnerDescUnknown - which;
  m_->AddMessageAt(m_->MessageCounter, text, comment);
  // Run after each stored text, so a number already taken is reported at that text.
  CheckNumberTaken();
}

void TDdfModelBuilder::BeginStartNodes() {
  if (m_) m_->DdfStartNodes.clear();
}

void TDdfModelBuilder::StartCase(const std::vector<TDdfCondToken>& cond, std::string_view target,
                                 ddf::TSourcePos targetPos) {
  if (!m_) return;
  // A condition that Conds rejects calls GiveUp. Otherwise CurrentCondition holds the text Conds
  // built, and the start node takes it.
  if (!Conds(cond)) GiveUp();
  m_->DdfStartNodes.push_back({m_->CurrentCondition, std::string(ddf::DdfNameRead(target)), targetPos});
}

void TDdfModelBuilder::Variable(int32_t kind, std::string_view name) {
  if (!m_) return;
  ddf::TVariable& v = m_->DdfVariables.emplace_back();
  v.Kind = kind;
  v.Name = ddf::DdfNameRead(name);
  v.ValueType = ddf::vtNone;
}

// Sets the value of the variable added last, so Variable must come first and DdfVariables must not
// be empty.
void TDdfModelBuilder::VariableString(std::string_view value) {
  if (!m_) return;
  m_->DdfVariables.back().Value = std::string(value);
  m_->DdfVariables.back().ValueType = ddf::vtString;
}

void TDdfModelBuilder::VariableInteger(int32_t value) {
  if (!m_) return;
  m_->DdfVariables.back().Value = value;
  m_->DdfVariables.back().ValueType = ddf::vtInteger;
}

void TDdfModelBuilder::VariableFloat(std::string_view written) {
  if (!m_) return;
  // As the grammar reads the written number back.
  double value = 0;
  platform::TryStrToFloat(written, value);
  // A value that the script's float type cannot hold calls GiveUp.
  if (!ddf::FitsScriptFloat(value)) GiveUp();
  m_->DdfVariables.back().Value = value;
  m_->DdfVariables.back().ValueType = ddf::vtFloat;
}

void TDdfModelBuilder::TimedEvents(int32_t defaultEvent, ddf::TSourcePos pos) {
  if (!m_) return;
  m_->DdfDefaultEvent = defaultEvent;
  m_->DdfDefaultEventPos = pos;
}

void TDdfModelBuilder::TimedEvent(std::string_view name, int32_t enumValue, int32_t interval, int32_t intervalMax,
                                  const std::vector<std::string_view>& code) {
  if (!m_) return;
  // A timed event without code lines is refused.
  if (code.empty()) GiveUp();  // "code begin end" holds no string
  ddf::timed_event event;
  event.Name = ddf::DdfNameRead(name);
  event.EnumValue = enumValue;
  event.Interval = interval;
  event.IntervalMax = intervalMax;
  for (const std::string_view line : code) event.Code.emplace_back(line);
  m_->DdfTimedEvents.push_back(std::move(event));
}

void TDdfModelBuilder::BeginNode(std::string_view name) {
  if (!m_) return;
  m_->DdfNodes.emplace_back();
  // The new node is the last one; TextOwner makes the texts stored after this belong to it.
  nodeIndex_ = m_->DdfNodeCount() - 1;
  Node().Name = ddf::DdfNameRead(name);
  m_->TextOwner = nodeIndex_;
}

void TDdfModelBuilder::NodeRemark(std::string_view remark) {
  if (m_) Node().Remark = remark;
}

void TDdfModelBuilder::NodeNotes(std::string_view notes) {
  if (m_) Node().Notes = notes;
}

void TDdfModelBuilder::StartNum(int32_t number) {
  if (m_) m_->SetMessageCounter(number);
}

void TDdfModelBuilder::NewProc(std::string_view name, const std::vector<std::string_view>& code) {
  if (!m_) return;
  if (code.empty()) GiveUp();  // "{" "}" holds no string
  // The procedure body is stored as one string, its lines joined with CR LF.
  m_->DdfNewProcs.push_back({std::string(ddf::DdfNameRead(name)), JoinedLines(code)});
}

void TDdfModelBuilder::SkillCheck(std::string_view name, std::string_view field, ddf::TSourcePos fieldPos,
                                  int32_t modifier, std::string_view success, ddf::TSourcePos successPos,
                                  std::string_view failure, ddf::TSourcePos failurePos) {
  if (!m_) return;
  if (field.empty()) GiveUp();  // no field word
  ddf::skillcheck check;
  check.Name = ddf::DdfNameRead(name);
  // The field word is turned into the skill number here; the position is kept so that an unknown
  // field can be reported at its place.
  check.SkillNum = ddf::TDdfModel::SkillFieldToNumber(std::string(field));
  check.FieldPos = fieldPos;
  check.DifficultyModifier = modifier;
  check.SuccessNode = ddf::DdfNameRead(success);
  check.SuccessPos = successPos;
  check.FailureNode = ddf::DdfNameRead(failure);
  check.FailurePos = failurePos;
  m_->DdfSkillChecks.push_back(std::move(check));
}

void TDdfModelBuilder::CustomCode(const std::vector<std::string_view>& code) {
  if (!m_) return;
  if (code.empty()) GiveUp();
  Node().CustomCode = JoinedLines(code);
}

void TDdfModelBuilder::UseName(std::string_view name, ddf::TSourcePos pos, bool call, bool text) {
  // Does not test m_; every caller has checked it already. A use is recorded only while
  // KeepNameUses is set.
  if (m_->KeepNameUses) m_->NameUses.push_back({std::string(name), pos, call, text});
}

// Items are joined with StringdataPlus between them. A name becomes a variable reference, and a
// string becomes a message, with GiveUp when StringdataStringAt returns true.
void TDdfModelBuilder::Stringdata(const std::vector<TDdfTextItem>& items, bool textNames) {
  m_->BeginStringdata();
  for (size_t k = 0; k < items.size(); ++k) {
    if (k > 0) m_->StringdataPlus();
    const TDdfTextItem& item = items[k];
    if (item.IsName) {
      // A "+", ";" or "," follows a joined name, never a "(".
      if (textNames) UseName(item.Text, item.Pos, false, true);
      m_->StringdataVariable(std::string(item.Text));
    } else {
      if (m_->StringdataStringAt(item.Pos, item.Text)) GiveUp();
      CheckNumberTaken();
    }
  }
}

void TDdfModelBuilder::NpcText(const std::vector<TDdfTextItem>& items) {
  if (!m_) return;
  Stringdata(items, true);
  Node().NPCMessage = m_->CurrentMessageExpr;
  Node().NPCComment = m_->CurrentMessageComment;
  // The node comment is given after the NPC text with false; Floats gives it with true after its
  // first text.
  m_->GiveNodeComment(nodeIndex_, false);
}

void TDdfModelBuilder::FemaleText(const std::vector<TDdfTextItem>& items) {
  if (!m_) return;
  Stringdata(items, true);
  Node().FemaleMessage = m_->CurrentMessageExpr;
  Node().FemaleComment = m_->CurrentMessageComment;
}

void TDdfModelBuilder::ReserveOptions(int32_t count) {
  if (m_ && count > 0) Node().Options.reserve(static_cast<size_t>(count));
}

void TDdfModelBuilder::Option(int32_t intelligence, int32_t reaction, const std::vector<TDdfCondToken>& cond,
                              const std::vector<TDdfTextItem>& text, std::string_view linkTo,
                              ddf::TSourcePos linkToPos, const std::string* notes) {
  if (!m_) return;
  ddf::poption option;
  option.Intelligence = intelligence;
  option.Reaction = reaction;
  if (!cond.empty()) {
    if (!Conds(cond)) GiveUp();
    option.ConditionText = m_->CurrentCondition;
  }
  Stringdata(text, true);
  option.Message = m_->CurrentMessageExpr;
  option.Comment = m_->CurrentMessageComment;
  option.LinkTo = ddf::DdfNameRead(linkTo);
  option.LinkToPos = linkToPos;
  if (notes) option.Notes = *notes;
  Node().Options.push_back(std::move(option));
}

void TDdfModelBuilder::Floats(const std::vector<TDdfTextItem>& texts) {
  if (!m_) return;
  // The first float text takes the counter's current number.
  Node().FirstFloatMsg = m_->MessageCounter;
  // Each text gets its own number in the node's range.
  m_->EveryStringNew = true;
  std::vector<TDdfTextItem> one(1);
  for (size_t k = 0; k < texts.size(); ++k) {
    one[0] = texts[k];
    Stringdata(one, false);
    if (k == 0) m_->GiveNodeComment(nodeIndex_, true);
  }
  // Reset so that texts after the floats share numbers again as usual.
  m_->EveryStringNew = false;
  // The last number taken becomes LastFloatMsg; without one, the builder gives up.
  if (!m_->LastGivenNumber(Node().LastFloatMsg)) GiveUp();
  Node().IsRandomFloats = true;
}

// Conds = "(" Data ")" { ( "AND" | "OR" ) "(" Data ")" } .
// Data = name [ "(" condsdata { "," condsdata } ")" ] [ comparison ( name | integer | string ) ] .
// The condition text and the names used, as the grammar makes them of the same tokens.
bool TDdfModelBuilder::Conds(const std::vector<TDdfCondToken>& t) {
  // The text is rebuilt in CurrentCondition. Tokens ( a ( 1 , x ) = 2 ) AND ( b ) give "(a(1,x)=2)
  // and (b)": the outer parentheses come from data, not from the tokens.
  std::string& cond = m_->CurrentCondition;
  cond.clear();
  size_t i = 0;
  // Past the last token, sym gives tkEOF, so no lookahead reads beyond t.
  const auto sym = [&](size_t k) { return k < t.size() ? t[k].Sym : ddf::tkEOF; };
  const auto expect = [&](int32_t s) {
    if (sym(i) != s) return false;
    ++i;
    return true;
  };
  const auto atName = [&] { return sym(i) == ddf::tkIdentifier || sym(i) == ddf::tkHexLiteral; };
  // A name, noted as used where it stands; false where the grammar reports one.
  const auto name = [&]() {
    if (!atName()) return false;
    std::string_view text = t[i].Text;
    // A hex-literal token loses its first character. An empty rest, or one starting with a digit,
    // is not taken as a name.
    if (t[i].Sym == ddf::tkHexLiteral) {
      text.remove_prefix(1);
      if (text.empty() || ddf::IsDigit(static_cast<uint8_t>(text[0]))) return false;
    }
    cond += text;
    ++i;
    // The use is marked as a call when a "(" follows the name.
    UseName(text, t[i - 1].Pos, sym(i) == ddf::tkLParen, false);
    return true;
  };
  const auto condsdata = [&]() {
    if (atName()) return name();
    if (sym(i) != ddf::tkInteger && sym(i) != ddf::tkString) return false;
    // An integer or string argument is copied as written.
    cond += t[i++].Text;
    return true;
  };
  const auto data = [&]() {
    cond += "(";
    if (!name()) return false;
    if (sym(i) == ddf::tkLParen) {
      ++i;
      cond += "(";
      if (!condsdata()) return false;
      while (sym(i) == ddf::tkComma) {
        ++i;
        cond += ",";
        if (!condsdata()) return false;
      }
      if (!expect(ddf::tkRParen)) return false;
      cond += ")";
    }
    if (IsComparison(sym(i))) {
      // The comparison token's text is copied, and a name, integer or string must follow it.
      cond += t[i++].Text;
      if (!condsdata()) return false;
    }
    cond += ")";
    return true;
  };
  if (!expect(ddf::tkLParen) || !data() || !expect(ddf::tkRParen)) return false;
  while (sym(i) == ddf::tkAnd || sym(i) == ddf::tkOr) {
    cond += sym(i) == ddf::tkAnd ? " and " : " or ";
    ++i;
    if (!expect(ddf::tkLParen) || !data() || !expect(ddf::tkRParen)) return false;
  }
  // Tokens left over after the last group make the condition invalid.
  return i == t.size();
}

}  // namespace compiler
