#include "ddf/DdfModel.h"

#include "platform/convert.h"

namespace ddf {

namespace {

// The skill field words of a DDF skill check, in the order of their numbers from 1.
const char* const kSkillFieldWords[] = {
    "CHECK_FIELD_SKILL_SMALLGUNS", "CHECK_FIELD_SKILL_BIGGUNS",  "CHECK_FIELD_SKILL_ENERGYWEAPONS",
    "CHECK_FIELD_SKILL_UNARMED",   "CHECK_FIELD_SKILL_MELEE",    "CHECK_FIELD_SKILL_THROWING",
    "CHECK_FIELD_SKILL_FIRSTAID",  "CHECK_FIELD_SKILL_DOCTOR",   "CHECK_FIELD_SKILL_SNEAK",
    "CHECK_FIELD_SKILL_LOCKPICK",  "CHECK_FIELD_SKILL_STEAL",    "CHECK_FIELD_SKILL_TRAPS",
    "CHECK_FIELD_SKILL_SCIENCE",   "CHECK_FIELD_SKILL_REPAIR",   "CHECK_FIELD_SKILL_SPEECH",
    "CHECK_FIELD_SKILL_BARTER",    "CHECK_FIELD_SKILL_GAMBLING", "CHECK_FIELD_SKILL_OUTDOORSMAN",
};

std::string Dec(int64_t n) { return platform::IntToStr(n); }

}  // namespace

void TDdfModel::ResetDdfModel() { *this = TDdfModel(); }

bool TDdfModel::MessageTextExists(const std::string& Text) const {
  return MessageIndex_.count(Text) != 0;
}

int32_t TDdfModel::MessageNumberOfText(const std::string& Text) const {
  auto it = MessageIndex_.find(Text);
  return it == MessageIndex_.end() ? 0 : DdfMessages_[it->second].Number;
}

int32_t TDdfModel::RegisterMessage(int32_t ProposedNumber, const std::string& Text,
                                   std::string& Comment, bool& Existed) {
  int32_t n;
  auto it = MessageIndex_.find(Text);
  if (it != MessageIndex_.end()) {
    Existed = true;
    n = DdfMessages_[it->second].Number;
  } else {
    Existed = false;
    n = ProposedNumber;
    MessageIndex_.emplace(Text, DdfMessages_.size());
    DdfMessages_.push_back(msgdata{"", n, Text});
  }
  Comment += " [" + Dec(n) + "] \"" + Text + "\"";
  return n;
}

int32_t TDdfModel::SkillFieldToNumber(const std::string& Word) {
  for (int32_t i = 0; i < 18; ++i)
    if (Word == kSkillFieldWords[i]) return i + 1;
  return 0;
}

bool TDdfModel::IsRandomFloatNode(const std::string& NodeName) const {
  for (const dialoguenode& node : DdfNodes)
    if (node.IsRandomFloats && node.Name == NodeName) return true;
  return false;
}

void TDdfModel::BeginStringdata() {
  CurrentMessageComment.clear();
  PlusCount = 0;
  CurrentMessageExpr.clear();
  StringdataMark = DdfMessageCount();
  FirstItemIsString_ = false;
}

void TDdfModel::StringdataVariable(const std::string& Name) {
  CurrentMessageExpr += Name;
  CurrentMessageComment += "  [variable:  " + Name + "]";
}

void TDdfModel::StringdataString(const std::string& Text) {
  CurrentMessageText = Text;
  int32_t n = RegisterMessage(MessageCounter, CurrentMessageText, CurrentMessageComment,
                              MessageExisted);
  if (!MessageExisted) ++MessageCounter;
  if (PlusCount == 0) {
    FirstItemMessage = n;
    FirstItemIsString_ = true;
    CurrentMessageExpr = Dec(n);
  } else {
    CurrentMessageExpr += "mstr(" + Dec(n) + ")";
  }
}

void TDdfModel::StringdataPlus() {
  if (PlusCount == 0 && FirstItemIsString_)
    CurrentMessageExpr = "mstr(" + Dec(FirstItemMessage) + ")+";
  else
    CurrentMessageExpr += "+";
  ++PlusCount;
}

void TDdfModel::GiveNodeComment(int32_t NodeIndex, bool RandomFloats) {
  const dialoguenode& node = DdfNodes[static_cast<size_t>(NodeIndex)];
  std::string comment = RandomFloats
                            ? "Node " + Dec(NodeIndex) + " [" + node.Name + "]"
                            : node.Name;
  if (!node.Remark.empty()) comment = node.Remark;
  if (DdfMessageCount() > StringdataMark)
    DdfMessages_[static_cast<size_t>(StringdataMark)].Comment = comment;
}

}  // namespace ddf
