#pragma once
// The DDF model: what the DDF grammar fills while it reads a dialogue definition text and what the
// writer turns into the message file and the script source. It also numbers the messages: equal
// texts share one number across the whole text, and every text knows the comment that goes with
// it. One object holds one parse, so tests can run many parses in one process. The tables grow
// with the input.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ddf/TextStore.h"
#include "platform/strings.h"

namespace ddf {

// Where a token stood in the DDF text (line from 1; 0 when unknown), for errors found later.
struct TSourcePos {
  int32_t Line = 0;
  int32_t Col = 0;
};

// One player option.
struct poption {
  std::string Notes;          // NOTES text
  std::string ConditionText;  // built by Conds; empty without CONDITION
  int32_t Intelligence = 0;   // INT value
  std::string Comment;        // comment text of the option's message expression; the grammar
                              // keeps it only for a writer that writes message references
  std::string Message;        // message expression of the option's text
  int32_t Reaction = 0;       // 1 NEUTRAL, 2 GOOD, 3 BAD (0 only after "invalid PlayerOpt")
  std::string LinkTo;         // GOTO target
  TSourcePos LinkToPos = {};  // where the target stood
};

// One dialogue node.
struct dialoguenode {
  std::string Notes;          // written as a comment block before the node procedure
  std::string Name;           // procedure name, target of options and start entries
  std::string Remark;         // text in parentheses after the name; replaces the node comment
  std::string NPCMessage;     // message expression of the NPC line
  std::string FemaleMessage;  // message expression of the FEMALE line; empty without one
  std::string NPCComment;     // comment text of the NPC line
  std::string FemaleComment;  // comment text of the FEMALE line
  bool IsRandomFloats = false;
  int32_t FirstFloatMsg = 0;  // first message number of a random-float node's texts
  int32_t LastFloatMsg = 0;   // last message number of a random-float node's texts
  std::string CustomCode;     // CUSTOM_CODE lines, each followed by CR LF
  std::vector<poption> Options;

  int32_t OptionCount() const { return static_cast<int32_t>(Options.size()); }
};

// One message of the message file.
// The texts are views of what the model that made the entry keeps (see TTextStore).
struct msgdata {
  std::string_view Comment;  // "# " line before the message; empty for most
  int32_t Number = 0;
  std::string_view Text;     // escapes resolved; a line break stands as CR LF
};

// One skill check.
struct skillcheck {
  std::string Name;
  int32_t SkillNum = 0;  // 1 to 18, 0 for a field word outside the map
  int32_t DifficultyModifier = 0;
  std::string SuccessNode;
  std::string FailureNode;
  TSourcePos FieldPos;  // where the field word stood
  TSourcePos SuccessPos = {}, FailurePos = {};  // where the targets stood
};

// One script variable.
struct TVariable {
  std::string Name;
  int32_t Kind = 0;        // 0 plain, 1 IMPORT, 2 EXPORT, 3 LOCAL
  int32_t ValueType = -1;  // -1 no value, 0 string, 1 integer, 2 float
  std::variant<std::string, int32_t, double> Value;
};

// One timed event.
struct timed_event {
  std::string Name;          // the name the script defines for the event
  int32_t EnumValue = 0;     // the value of that definition
  int32_t Interval = 0;      // fixed interval, or the lower bound of a random one
  int32_t IntervalMax = -1;  // upper bound of a random interval; -1 for a fixed one
  platform::StringList Code;
};

// One start entry.
struct startnode {
  std::string ConditionText;  // empty for DEFAULTNODE, "(default)" for the converter's default case
  std::string TargetNode;
  TSourcePos TargetPos = {};  // where the target stood
};

// One added procedure.
struct custom_code {
  std::string Name;
  std::string Code;  // lines each followed by CR LF
};

// Kinds of TVariable::Kind.
enum TVariableKind : int32_t { vkPlain = 0, vkImport = 1, vkExport = 2, vkLocal = 3 };
// Kinds of TVariable::ValueType.
enum TValueType : int32_t { vtNone = -1, vtString = 0, vtInteger = 1, vtFloat = 2 };

// The proposed number of the next new message, counted in 32 bits as message numbers are. Both
// dialects' models count with it.
struct TMessageCounter {
  int32_t MessageCounter = 0;  // proposed number of the next new message
  // The counter has passed 2147483647: it stays there, and the grammar reports every further
  // number that it would give out.
  bool CounterPastEnd = false;
  void SetMessageCounter(int32_t n) {
    MessageCounter = n;
    CounterPastEnd = false;
  }
  void AdvanceMessageCounter() {
    if (MessageCounter == INT32_MAX)
      CounterPastEnd = true;
    else
      ++MessageCounter;
  }
  // The number given out last (the last of a node's random floats); false when it lies below the
  // range, with n the lowest number.
  bool LastGivenNumber(int32_t& n) const {
    if (CounterPastEnd) {
      n = INT32_MAX;
      return true;
    }
    n = MessageCounter == INT32_MIN ? INT32_MIN : MessageCounter - 1;
    return MessageCounter != INT32_MIN;
  }
};

class TDdfModel : public TMessageCounter {
 public:
  // Tables, in the order of the DDF text.
  std::vector<dialoguenode> DdfNodes;
  std::vector<TVariable> DdfVariables;
  std::vector<custom_code> DdfNewProcs;
  std::vector<startnode> DdfStartNodes;
  std::vector<timed_event> DdfTimedEvents;
  std::vector<skillcheck> DdfSkillChecks;

  // Header values.
  std::string DdfMSGOutputName;   // path of the message file
  std::string DdfSCROutputName;   // path of the script source
  std::string DdfScriptTemplate;  // path of the script template
  std::string DdfScriptID;        // the script identifier as written
  std::string DdfNPCName;
  std::string DdfDescription;
  std::string DdfLocation;
  int32_t DdfDefaultEvent = -1;  // DEFAULT_EVENT of the timed events; -1 for none
  TSourcePos DdfDefaultEventPos;  // where its value stood

  // A name that the script's expressions use, as the text wrote it: a name of a condition (of an
  // option or a start entry) or a variable joined into an NPC, female or option text.
  struct TNameUse {
    std::string Name;
    TSourcePos Pos;      // where it stood
    bool Call = false;   // "(" follows it: a call
    bool Text = false;   // joined into a text: a value to show
  };
  std::vector<TNameUse> NameUses;

  // Whether the message expressions' comment texts are built (CurrentMessageComment and the
  // Comment of RegisterMessage); only a script written with message references shows them.
  bool KeepMessageComments = true;
  // Whether the names used are noted (NameUses); only a writer that checks the names reads them.
  bool KeepNameUses = true;

  // Parse state shared by the productions.
  std::string CurrentCondition;       // condition being built by Conds
  std::string CurrentMessageExpr;     // message expression of the last Stringdata
  std::string CurrentMessageComment;  // comment text of the last Stringdata
  // The last RegisterMessage found its text already there; false after AddMessageAt, whose
  // message takes its number as a new one does.
  bool MessageExisted = false;
  // Where the text being registered stands and what it belongs to (TextOwner: a node's index
  // from 0, or one of the kOwner values), set by the grammar before each text; kept with every
  // new message, for the report of a number given twice.
  TSourcePos TextPos;
  int32_t TextOwner = kOwnerAddMsg;
  static constexpr int32_t kOwnerAddMsg = -1;        // an ADDMSG text
  static constexpr int32_t kOwnerDescUnknown = -2;   // the DESCPROC texts: unknown, known,
  static constexpr int32_t kOwnerDescKnown = -3;     // detailed
  static constexpr int32_t kOwnerDescDetailed = -4;
  // The last new message was given a number that an earlier message of another text holds: the
  // game's loader keeps one text per number, so one of the two would be lost. False when the
  // number was free, or held by the same text (which then takes no second entry).
  bool NumberTaken = false;
  int32_t FirstItemMessage = 0;       // number of the first item of a Stringdata, when a string
  int32_t StringdataMark = 0;         // message count when the last Stringdata began
  int32_t PlusCount = 0;              // "+" read in the current Stringdata

  int32_t DdfNodeCount() const { return Count(DdfNodes); }
  int32_t DdfMessageCount() const { return Count(DdfMessages_); }
  int32_t DdfVariableCount() const { return Count(DdfVariables); }
  int32_t DdfNewProcCount() const { return Count(DdfNewProcs); }
  int32_t DdfStartNodeCount() const { return Count(DdfStartNodes); }
  int32_t DdfTimedEventCount() const { return Count(DdfTimedEvents); }
  int32_t DdfSkillCheckCount() const { return Count(DdfSkillChecks); }

  // The message table, in the order of registration. Only RegisterMessage adds to it, so that
  // the index from text to entry stays true.
  const std::vector<msgdata>& DdfMessages() const { return DdfMessages_; }
  // Where the text of entry Entry stood, and what it belongs to (TextPos, TextOwner).
  struct TMessagePlace {
    TSourcePos Pos;
    int32_t Owner = kOwnerAddMsg;
  };
  const TMessagePlace& MessagePlace(size_t Entry) const { return Places_[Entry]; }
  // The first entry with Number; -1 when no message has it. Looks through the table: for reports.
  int32_t FirstEntryOfNumber(int32_t Number) const;
  // What owner names in words: "node <name>", "ADDMSG", "DESCPROC KNOWN", ...
  std::string OwnerText(int32_t Owner) const;

  // Room for about this many messages, so that a large text does not move the table as it grows.
  void ReserveMessages(size_t Count) {
    DdfMessages_.reserve(Count);
    Places_.reserve(Count);
  }
  // Sizes the empty index for Count texts at once, so that a large dialogue's index is not made
  // anew at every doubling (each time in fresh memory); more texts grow it as before.
  void ReserveIndex(size_t Count);

  // Prepares the model for a parse. Unlike a single process-wide model, an object is cleared
  // completely: a second parse sees nothing of the first.
  void ResetDdfModel();

  // The number under which Text stands in the message table; a new text is appended with
  // ProposedNumber. Comment grows by " [n] \"Text\"" (with KeepMessageComments).
  // A new text is kept without a copy when it lies in the source named by UseSource.
  int32_t RegisterMessage(int32_t ProposedNumber, std::string_view Text, std::string& Comment,
                          bool& Existed);
  // A message that must stand at its own Number whatever the table holds (a text that the
  // template shows by a fixed number, a random float of a node's range): appended even when an
  // earlier message has the same text, which then keeps its own number for later repeats.
  void AddMessageAt(int32_t Number, std::string_view Text, std::string& Comment);
  bool MessageTextExists(std::string_view Text) const;
  // The number of the first entry with exactly this text; 0 when there is none.
  int32_t MessageNumberOfText(std::string_view Text) const;

  // The text being parsed, shared with the scanner that reads it: message texts that stand in it
  // as they are take no copy, and the model keeps the text for them.
  void UseSource(platform::SharedText Source) { Texts_.UseSource(std::move(Source)); }

  static int32_t SkillFieldToNumber(const std::string& Word);
  // The other way: the word of skill field 1 to 18; "" for any other number.
  static const char* SkillFieldWord(int32_t Number);
  bool IsRandomFloatNode(const std::string& NodeName) const;

  // The numbering steps of one message text (the Stringdata production): BeginStringdata, one
  // item, then for every "+" StringdataPlus and the next item. An item that is neither a variable
  // nor a string adds nothing.
  void BeginStringdata();
  void StringdataVariable(const std::string& Name);
  void StringdataString(std::string_view Text);
  // A string item that stands at Pos (TextPos): StringdataString, and whether it was given a
  // number past the range of message numbers, which its reader reports (NumberTaken is then
  // cleared: that report says it).
  bool StringdataStringAt(TSourcePos Pos, std::string_view Text);
  // While set, every string item of a Stringdata is a new message (AddMessageAt), so that a
  // node's random floats fill a range of their own.
  bool EveryStringNew = false;
  void StringdataPlus();

  // Gives the first new message of the last Stringdata the comment of the node at NodeIndex: its
  // name (for the first text of a random-float node "Node <index> [<name>]"), or its Remark when
  // it has one.
  void GiveNodeComment(int32_t NodeIndex, bool RandomFloats);

 private:
  template <class T>
  static int32_t Count(const std::vector<T>& table) {
    return static_cast<int32_t>(table.size());
  }

  // The entry of Text in the index: the slot that holds its message, or the free slot where it
  // would go.
  size_t FindSlot(std::string_view Text, uint32_t Hash) const;
  static uint32_t TextHash(std::string_view Text);
  // Comment grows by " [Number] \"Text\"" (with KeepMessageComments).
  void AppendMessageComment(std::string& Comment, int32_t Number, std::string_view Text) const;
  void GrowIndex();
  // Appends a message with its place; sets NumberTaken when an earlier message has its number.
  void AppendMessage(int32_t Number, std::string_view Text);
  // Marks Number as given out; false when it was already.
  bool TakeNumber(int32_t Number);
  bool NumberGiven(int32_t Number) const;
  // The page of Number's bits; nullptr when none is made.
  const std::vector<uint64_t>* NumberPage(int32_t Number) const;
  // The index anew with SlotCount slots (a power of two), every entry placed again.
  void RebuildIndex(size_t SlotCount);

  // One slot of the index: 32 bits of the text's hash and the entry's index + 1 (0: free).
  struct TIndexSlot {
    uint32_t Hash = 0;
    uint32_t Entry = 0;
  };
  // A slot's tag: 0 for a free slot, else 8 bits of its hash that do not place it (never 0).
  static uint8_t IndexTag(uint32_t Hash) {
    const uint8_t tag = static_cast<uint8_t>(Hash >> 24);
    return tag == 0 ? 1 : tag;
  }

  TTextStore Texts_;  // the message texts and comments
  std::vector<msgdata> DdfMessages_;
  std::vector<TMessagePlace> Places_;  // by entry, beside DdfMessages_
  // The numbers given out, as bits in pages of 65536 numbers keyed by the number's upper 16
  // bits: a dialogue's numbers lie in one or two pages, so a look-up costs a bit test.
  std::vector<std::pair<int32_t, std::vector<uint64_t>>> NumberPages_;
  size_t LastPage_ = 0;  // the page used last
  // Open-addressed index from a text to its entry, so that a lookup never scans the table and
  // the texts are not held twice; there are at least twice as many slots as entries, a power of
  // two, and a slot is placed by its hash bits.
  std::vector<TIndexSlot> IndexSlots_;
  // The slots' tags, by slot: a lookup of a new text, which most are, reads only these, an
  // eighth of the slots' bytes, which stay in the processor's cache where the slots do not.
  std::vector<uint8_t> IndexTags_;
  bool FirstItemIsString_ = false;  // the current Stringdata began with a string
};

}  // namespace ddf
