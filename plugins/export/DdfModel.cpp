/*
 * Holds the tables that one parse of the older DDF text fills: messages with numbers and comments,
 * nodes with their options, and start entries, each with a fixed capacity. A text is found through
 * MessageIndex_, so a repeated text keeps its first number. BeginNode must come before AddOption
 * and GiveNodeComment, which act on Building_: the newest table node, or Scratch_ when the node
 * table is full.
 */
#include "plugins/export/DdfModel.h"

#include "platform/convert.h"

namespace osprey {

namespace {

std::string Dec(int64_t n) { return platform::IntToStr(n); }

}  // namespace

TDdfModel& TDdfModel::Shared() {
  // Built on the first call and kept afterwards, which is how header values and start entries
  // outlive ResetDdfModel.
  static TDdfModel model;
  return model;
}

// Every entry exists from the start, so GiveNodeComment can set the comment of the entry at
// MessageCount_ before any text is registered there.
TDdfModel::TDdfModel() : Messages_(kMaxMessages) {}

std::string_view TDdfModel::MessageComment(int32_t index) const {
  if (index < 0 || index >= kMaxMessages) return {};
  return Messages_[static_cast<size_t>(index)].Comment;
}

void TDdfModel::ResetDdfModel() {
  for (msgdata& m : Messages_) m = msgdata();
  Texts_ = ddf::TTextStore();
  MessageCount_ = 0;
  CounterPastEnd = false;
  MessageIndex_.clear();
  Nodes_.clear();
  Scratch_ = dialoguenode();
  // Nodes_ was just emptied, so Building_ must not keep pointing at a destroyed node.
  Building_ = &Scratch_;
  BuildingInTable_ = false;
}

bool TDdfModel::MessageTextExists(const std::string& Text) const {
  return MessageIndex_.count(Text) != 0;
}

int32_t TDdfModel::MessageNumberOfText(const std::string& Text) const {
  auto it = MessageIndex_.find(Text);
  return it == MessageIndex_.end() ? 0 : Messages_[static_cast<size_t>(it->second)].Number;
}

int32_t TDdfModel::RegisterMessage(int32_t ProposedNumber, const std::string& Text) {
  auto it = MessageIndex_.find(Text);
  // Registering "Halt!" under 200 and then proposing 300 for "Halt!" returns 200 and adds nothing.
  if (it != MessageIndex_.end()) return Messages_[static_cast<size_t>(it->second)].Number;
  if (MessageCount_ >= kMaxMessages) {
    Refuse(mtMessages);
    // A refused text gets neither an entry nor an index entry, so MessageNumberOfText gives 0 for
    // it.
    return ProposedNumber;
  }
  // The entry's comment may already be set by a node whose line added no text.
  msgdata& entry = Messages_[static_cast<size_t>(MessageCount_)];
  entry.Number = ProposedNumber;
  entry.Text = Texts_.Keep(Text);
  MessageIndex_.emplace(Text, MessageCount_);
  ++MessageCount_;
  return ProposedNumber;
}

void TDdfModel::BeginStringdata() {
  PlusCount = 0;
  CurrentMessageExpr.clear();
  StringdataMark = MessageCount_;
  FirstItemIsString_ = false;
}

void TDdfModel::StringdataVariable(const std::string& Name) { CurrentMessageExpr += Name; }

void TDdfModel::StringdataString(const std::string& Text) {
  CurrentMessageText = Text;
  const int32_t n = RegisterMessage(MessageCounter, CurrentMessageText);
  // With the counter at 200 and "Halt!" as first item, the expression is "200"; a following
  // StringdataPlus rewrites it to "mstr(200)+".
  if (PlusCount == 0) {
    FirstItemMessage = n;
    FirstItemIsString_ = true;
    CurrentMessageExpr = Dec(n);
  } else {
    CurrentMessageExpr += "mstr(" + Dec(n) + ")";
  }
  // Also when the text had a number already: that proposed number then goes to no message.
  AdvanceMessageCounter();
}

void TDdfModel::StringdataPlus() {
  if (PlusCount == 0 && FirstItemIsString_)
    CurrentMessageExpr = "mstr(" + Dec(FirstItemMessage) + ")+";
  else
    CurrentMessageExpr += "+";
  ++PlusCount;
}

dialoguenode& TDdfModel::BeginNode(const std::string& Name) {
  if (DdfNodeCount() < kMaxNodes) {
    // Nodes are held by pointer, so the reference returned stays valid when the vector grows.
    Nodes_.push_back(std::make_unique<dialoguenode>());
    Building_ = Nodes_.back().get();
    BuildingInTable_ = true;
  } else {
    Refuse(mtNodes);
    Scratch_ = dialoguenode();
    Building_ = &Scratch_;
    BuildingInTable_ = false;
  }
  Building_->Name = Name;
  return *Building_;
}

void TDdfModel::AddOption(poption Option) {
  if (Building_->OptionCount() >= kMaxOptions) {
    Refuse(mtOptions);
    return;
  }
  Building_->Options.push_back(std::move(Option));
}

void TDdfModel::GiveNodeComment() {
  // A node outside the table has no index, and an entry beyond the table takes no comment.
  if (!BuildingInTable_ || StringdataMark >= kMaxMessages) return;
  const dialoguenode& node = *Building_;
  // A third node read into the table makes DdfNodeCount() 3 and gives the comment "Node 2 [name]".
  const std::string comment =
      node.Remark.empty() ? "Node " + Dec(DdfNodeCount() - 1) + " [" + node.Name + "]" : node.Remark;
  Messages_[static_cast<size_t>(StringdataMark)].Comment = Texts_.Keep(comment);
}

void TDdfModel::AddStartNode(startnode Entry) {
  if (DdfStartNodeCount() >= kMaxStartNodes) {
    Refuse(mtStartNodes);
    return;
  }
  StartNodes_.push_back(std::move(Entry));
}

}  // namespace osprey
