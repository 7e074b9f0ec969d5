/*
 * Keeps the message table of a DDF parse and builds the message expressions that the grammar asks
 * for. Each new message goes into DdfMessages_ with its place in Places_ at the same index. An
 * open-addressed index (IndexSlots_, with one tag byte per slot in IndexTags_) maps a text to its
 * first entry, and paged bit sets in NumberPages_ record which numbers have been given out, so
 * that a reused number sets NumberTaken. For each message text the grammar calls BeginStringdata,
 * then an item, then StringdataPlus and another item for each "+"; the items build
 * CurrentMessageExpr and CurrentMessageComment, and GiveNodeComment then labels the first message
 * added since BeginStringdata.
 */
#include "ddf/DdfModel.h"

#include <charconv>
#include <cstring>
#include <utility>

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

// Appends n in decimal, as Dec writes it, without a string of its own: every string of a
// dialogue's texts adds its number to the expression.
void AppendDec(std::string& to, int64_t n) {
  // Any int64_t fits in 20 characters (19 digits and a sign), so to_chars cannot fail here.
  char digits[24];
  to.append(digits, static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, n).ptr - digits));
}

}  // namespace

// The reset covers the index, the number pages and LastPage_, so no lookup can find an entry from
// an earlier parse.
void TDdfModel::ResetDdfModel() { *this = TDdfModel(); }

uint32_t TDdfModel::TextHash(std::string_view Text) {
  // Eight bytes at a step, mixed at the end so that every bit of the text moves both the slot
  // (low bits) and the tag (high bits); the index needs a spread, not a standard hash.
  uint64_t h = 0x9E3779B97F4A7C15ull ^ Text.size();
  const char* p = Text.data();
  size_t n = Text.size();
  // memcpy reads each 8-byte step without alignment; the words take the machine's byte order, so
  // hash values differ between byte orders.
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    h = (h ^ word) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  uint64_t tail = 0;
  // The 0 to 7 bytes that remain fill the low bytes of tail, and the rest stay zero; texts that
  // differ only by trailing zero bytes still differ, because the length went into the seed.
  if (n > 0) std::memcpy(&tail, p, n);
  h ^= tail;
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 33;
  return static_cast<uint32_t>(h ^ (h >> 32));
}

size_t TDdfModel::FindSlot(std::string_view Text, uint32_t Hash) const {
  // The mask works because the slot count is a power of two: 1024 slots give mask 1023.
  const size_t mask = IndexSlots_.size() - 1;
  const uint8_t tag = IndexTag(Hash);
  // Linear probing ends because the index always keeps free slots: RegisterMessage grows it before
  // any insert that would fill more than half.
  for (size_t slot = Hash & mask;; slot = (slot + 1) & mask) {
    const uint8_t t = IndexTags_[slot];
    if (t == 0) return slot;
    if (t != tag) continue;
    const TIndexSlot& s = IndexSlots_[slot];
    // The tag only filters; equal 32-bit hashes still need the exact text compare.
    if (s.Hash == Hash && DdfMessages_[s.Entry - 1].Text == Text) return slot;
  }
}

void TDdfModel::ReserveIndex(size_t Count) {
  // Only an empty index is sized here; once it holds entries, only GrowIndex enlarges it.
  if (!IndexSlots_.empty()) return;
  size_t slots = 1024;
  while (slots < 2 * (Count + 1)) slots *= 2;
  RebuildIndex(slots);
}

void TDdfModel::GrowIndex() { RebuildIndex(IndexSlots_.empty() ? 1024 : IndexSlots_.size() * 2); }

void TDdfModel::RebuildIndex(size_t SlotCount) {
  std::vector<TIndexSlot> slots(SlotCount);
  std::vector<uint8_t> tags(slots.size());
  const size_t mask = slots.size() - 1;
  for (const TIndexSlot& s : IndexSlots_) {
    // Entry holds the index plus one, so 0 marks a free slot.
    if (s.Entry == 0) continue;
    size_t slot = s.Hash & mask;
    while (tags[slot] != 0) slot = (slot + 1) & mask;
    slots[slot] = s;
    tags[slot] = IndexTag(s.Hash);
  }
  IndexSlots_.swap(slots);
  IndexTags_.swap(tags);
}

bool TDdfModel::MessageTextExists(std::string_view Text) const {
  if (IndexSlots_.empty()) return false;
  return IndexTags_[FindSlot(Text, TextHash(Text))] != 0;
}

int32_t TDdfModel::MessageNumberOfText(std::string_view Text) const {
  if (IndexSlots_.empty()) return 0;
  const size_t at = FindSlot(Text, TextHash(Text));
  // Entry is stored as index + 1.
  return IndexTags_[at] == 0 ? 0 : DdfMessages_[IndexSlots_[at].Entry - 1].Number;
}

int32_t TDdfModel::RegisterMessage(int32_t ProposedNumber, std::string_view Text,
                                   std::string& Comment, bool& Existed) {
  // Growing comes before FindSlot so that the slot at stays valid for the insert; at 1024 slots,
  // the insert that would be the 513th message first doubles the index to 2048.
  if (2 * (DdfMessages_.size() + 1) > IndexSlots_.size()) GrowIndex();
  const uint32_t hash = TextHash(Text);
  const size_t at = FindSlot(Text, hash);
  int32_t n;
  // A free slot is told by its tag, without reading the slot itself.
  if (IndexTags_[at] != 0) {
    Existed = true;
    n = DdfMessages_[IndexSlots_[at].Entry - 1].Number;
  } else {
    Existed = false;
    n = ProposedNumber;
  }
  AppendMessageComment(Comment, n, Text);
  // A text that is found keeps NumberTaken false; only AppendMessage sets it, for a new entry.
  NumberTaken = false;
  if (!Existed) {
    // The slot is written after the push, which may throw.
    AppendMessage(n, Text);
    // The new entry's index + 1, which is the table's size after the push.
    IndexSlots_[at] = {hash, static_cast<uint32_t>(DdfMessages_.size())};
    IndexTags_[at] = IndexTag(hash);
  }
  return n;
}

void TDdfModel::AppendMessageComment(std::string& Comment, int32_t Number, std::string_view Text) const {
  if (!KeepMessageComments) return;
  Comment += " [";
  Comment += Dec(Number);
  Comment += "] \"";
  Comment += Text;
  Comment += '"';
}

void TDdfModel::AddMessageAt(int32_t Number, std::string_view Text, std::string& Comment) {
  // The message stands at Number in every case: its number is taken, as that of a new text.
  MessageExisted = false;
  NumberTaken = false;
  // An absent text goes through RegisterMessage, which appends it at Number, because the proposed
  // number is always used for a new text.
  if (!MessageTextExists(Text)) {
    RegisterMessage(Number, Text, Comment, MessageExisted);
    return;
  }
  // The text stands under another number already: a second entry, which the index leaves out,
  // unless the same text stands at Number already.
  bool there = MessageNumberOfText(Text) == Number;
  // The bit test comes before the linear FirstEntryOfNumber scan, so the scan runs only for
  // numbers already given. With "Hi" at 5, AddMessageAt(5, "Hi") adds nothing, while
  // AddMessageAt(9, "Hi") appends a second entry whose number is 9.
  if (!there && NumberGiven(Number)) {
    const int32_t holder = FirstEntryOfNumber(Number);
    there = holder >= 0 && DdfMessages_[static_cast<size_t>(holder)].Text == Text;
  }
  if (!there) AppendMessage(Number, Text);
  AppendMessageComment(Comment, Number, Text);
}

void TDdfModel::AppendMessage(int32_t Number, std::string_view Text) {
  NumberTaken = !TakeNumber(Number);
  DdfMessages_.push_back(msgdata{{}, Number, Texts_.Keep(Text)});
  // Places_ stays parallel to DdfMessages_, so MessagePlace(i) describes entry i.
  Places_.push_back({TextPos, TextOwner});
}

int32_t TDdfModel::FirstEntryOfNumber(int32_t Number) const {
  for (size_t i = 0; i < DdfMessages_.size(); ++i)
    if (DdfMessages_[i].Number == Number) return static_cast<int32_t>(i);
  return -1;
}

const std::vector<uint64_t>* TDdfModel::NumberPage(int32_t Number) const {
  // An arithmetic shift: 70000 has key 1 and low bits 4464, and negative numbers get negative
  // keys.
  const int32_t key = Number >> 16;
  for (const auto& [pageKey, bits] : NumberPages_)
    if (pageKey == key) return &bits;
  return nullptr;
}

bool TDdfModel::NumberGiven(int32_t Number) const {
  const std::vector<uint64_t>* page = NumberPage(Number);
  // The low 16 bits shifted right by 6 give word 0 to 1023; Number & 63 equals the low 6 bits of
  // that same value.
  return page && ((*page)[static_cast<size_t>(Number & 0xFFFF) >> 6] >> (Number & 63) & 1);
}

bool TDdfModel::TakeNumber(int32_t Number) {
  const int32_t key = Number >> 16;
  // LastPage_ skips the page search while numbers stay within one page.
  if (LastPage_ >= NumberPages_.size() || NumberPages_[LastPage_].first != key) {
    LastPage_ = 0;
    while (LastPage_ < NumberPages_.size() && NumberPages_[LastPage_].first != key) ++LastPage_;
    // A new page holds 1024 zero words, one bit for each of its 65536 numbers.
    if (LastPage_ == NumberPages_.size()) NumberPages_.emplace_back(key, std::vector<uint64_t>(1024));
  }
  uint64_t& word = NumberPages_[LastPage_].second[static_cast<size_t>(Number & 0xFFFF) >> 6];
  const uint64_t bit = uint64_t{1} << (Number & 63);
  const bool free = (word & bit) == 0;
  word |= bit;
  return free;
}

std::string TDdfModel::OwnerText(int32_t Owner) const {
  switch (Owner) {
    case kOwnerAddMsg: return "ADDMSG";
    case kOwnerDescUnknown: return "DESCPROC UNKNOWN";
    case kOwnerDescKnown: return "DESCPROC KNOWN";
    case kOwnerDescDetailed: return "DESCPROC DETAILED";
    default:
      if (Owner >= 0 && static_cast<size_t>(Owner) < DdfNodes.size()) return "node " + DdfNodes[static_cast<size_t>(Owner)].Name;
      return "a text";
  }
}

int32_t TDdfModel::SkillFieldToNumber(const std::string& Word) {
  for (int32_t i = 0; i < 18; ++i)
    if (Word == kSkillFieldWords[i]) return i + 1;
  return 0;
}

const char* TDdfModel::SkillFieldWord(int32_t Number) {
  return Number >= 1 && Number <= 18 ? kSkillFieldWords[Number - 1] : "";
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
  // The mark lets GiveNodeComment find the first message that this Stringdata added.
  StringdataMark = DdfMessageCount();
  FirstItemIsString_ = false;
}

void TDdfModel::StringdataVariable(const std::string& Name) {
  CurrentMessageExpr += Name;
  if (!KeepMessageComments) return;
  CurrentMessageComment += "  [variable:  ";
  CurrentMessageComment += Name;
  CurrentMessageComment += ']';
}

void TDdfModel::StringdataString(std::string_view Text) {
  int32_t n = MessageCounter;
  if (EveryStringNew)
    AddMessageAt(n, Text, CurrentMessageComment);
  else
    n = RegisterMessage(n, Text, CurrentMessageComment, MessageExisted);
  // The counter moves only for a new message: a repeated text reuses its number. AddMessageAt
  // always leaves MessageExisted false, so with EveryStringNew every string takes a number.
  if (!MessageExisted) AdvanceMessageCounter();
  // The first item stands as its bare number, such as "12"; later strings are joined as
  // "mstr(13)".
  if (PlusCount == 0) {
    FirstItemMessage = n;
    FirstItemIsString_ = true;
    CurrentMessageExpr.clear();
    AppendDec(CurrentMessageExpr, n);
  } else {
    CurrentMessageExpr += "mstr(";
    AppendDec(CurrentMessageExpr, n);
    CurrentMessageExpr += ')';
  }
}

bool TDdfModel::StringdataStringAt(TSourcePos Pos, std::string_view Text) {
  // A new text takes the next number; a repeated one keeps its own.
  const bool pastEnd = CounterPastEnd;
  TextPos = Pos;
  StringdataString(Text);
  if (!pastEnd || MessageExisted) return false;
  NumberTaken = false;
  return true;
}

void TDdfModel::StringdataPlus() {
  // A first string item's bare number is rewritten: "12" becomes "mstr(12)+". A variable item
  // stays as its name followed by "+".
  if (PlusCount == 0 && FirstItemIsString_) {
    CurrentMessageExpr = "mstr(";
    AppendDec(CurrentMessageExpr, FirstItemMessage);
    CurrentMessageExpr += ")+";
  } else {
    CurrentMessageExpr += "+";
  }
  ++PlusCount;
}

void TDdfModel::GiveNodeComment(int32_t NodeIndex, bool RandomFloats) {
  const dialoguenode& node = DdfNodes[static_cast<size_t>(NodeIndex)];
  std::string comment = RandomFloats
                            ? "Node " + Dec(NodeIndex) + " [" + node.Name + "]"
                            : node.Name;
  if (!node.Remark.empty()) comment = node.Remark;
  // The comment is placed only when this Stringdata added a message; Texts_ keeps it because
  // msgdata holds just a view.
  if (DdfMessageCount() > StringdataMark)
    DdfMessages_[static_cast<size_t>(StringdataMark)].Comment = Texts_.Keep(comment);
}

}  // namespace ddf
