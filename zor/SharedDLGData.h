#pragma once
// The dialogue model: one ZOR dialogue in memory, shared by the host and its plug-ins.
//
// Plug-ins read the records in place, by position, so the records they are handed are
// standard-layout structs whose 32-bit layout is fixed byte for byte (checked at the end of this
// header when sizeof(void*) == 4). A text field is a pointer-sized handle to a counted text; a table
// is a fixed array of record pointers followed by its count. The model itself keeps the same
// records with tables that hold only what was stored in them (TDialog, TNode, TOption, ...); the
// plug-ins' layout is made from them when a plug-in asks (PluginLayout). Records are allocated one
// by one as the reader meets them and stay allocated until the process ends.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace zor {

// ---------------------------------------------------------------------------------------------
// Counted text: a reference-counted 8-bit text. The handle holds only a pointer to the first
// character; the 32-bit reference count and the 32-bit length stand in the 8 bytes before it and
// a 0 byte follows the last character. Null is the empty text. Copying shares the characters and
// raises the count. Plug-ins only read texts: they never change or release them.
class CountedText {
 public:
  constexpr CountedText() noexcept = default;
  CountedText(std::string_view text) : chars_(Allocate(text)) {}  // NOLINT: texts convert freely
  CountedText(const char* text) : CountedText(std::string_view(text ? text : "")) {}
  CountedText(const std::string& text) : CountedText(std::string_view(text)) {}
  CountedText(const CountedText& other) noexcept : chars_(other.chars_) { AddRef(chars_); }
  CountedText(CountedText&& other) noexcept : chars_(other.chars_) { other.chars_ = nullptr; }
  ~CountedText() { Release(chars_); }

  CountedText& operator=(const CountedText& other) noexcept {
    AddRef(other.chars_);  // first, so that assigning a text to itself keeps it alive
    Release(chars_);
    chars_ = other.chars_;
    return *this;
  }
  CountedText& operator=(CountedText&& other) noexcept {
    if (this != &other) {
      Release(chars_);
      chars_ = other.chars_;
      other.chars_ = nullptr;
    }
    return *this;
  }
  CountedText& operator=(std::string_view text) { return *this = CountedText(text); }
  CountedText& operator=(const char* text) { return *this = CountedText(text); }
  CountedText& operator=(const std::string& text) { return *this = CountedText(text); }

  bool Empty() const noexcept { return chars_ == nullptr; }
  int32_t Length() const noexcept { return LengthOf(chars_); }
  // Holders of these characters; 0 for the empty text.
  int32_t RefCount() const noexcept { return chars_ ? Header(chars_)->refcount : 0; }
  // The characters, 0-terminated; "" for the empty text.
  const char* Chars() const noexcept { return chars_ ? chars_ : ""; }
  // The stored pointer itself: null for the empty text.
  const char* Data() const noexcept { return chars_; }
  std::string_view View() const noexcept { return {Chars(), static_cast<size_t>(Length())}; }
  std::string Str() const { return std::string(View()); }

  friend bool operator==(const CountedText& a, std::string_view b) noexcept { return a.View() == b; }
  friend bool operator==(const CountedText& a, const char* b) noexcept {
    return a.View() == std::string_view(b ? b : "");
  }
  friend bool operator==(const CountedText& a, const std::string& b) noexcept { return a.View() == b; }
  friend bool operator==(const CountedText& a, const CountedText& b) noexcept {
    return a.View() == b.View();
  }

  // Raw reference handling for holders that keep the character pointer themselves.
  static int32_t LengthOf(const char* chars) noexcept { return chars ? Header(chars)->length : 0; }
  static void AddRef(const char* chars) noexcept {
    if (chars) ++Header(chars)->refcount;
  }
  static void Release(const char* chars) noexcept;
  // A new text with reference count 1; null for the empty text.
  static char* Allocate(std::string_view text);

 private:
  struct TextHeader {
    int32_t refcount;
    int32_t length;
  };
  static TextHeader* Header(const char* chars) noexcept {
    return reinterpret_cast<TextHeader*>(const_cast<char*>(chars)) - 1;
  }

  char* chars_ = nullptr;
};

// Test output shows a text as its characters.
void PrintTo(const CountedText& text, std::ostream* os);

// ---------------------------------------------------------------------------------------------
// Tagged value (16 bytes): a 16-bit type tag at offset 0, six unused bytes, the payload at 8.
enum ValueTag : uint16_t { TagEmpty = 0, TagInteger = 3, TagDouble = 5, TagText = 256 };

class TaggedValue {
 public:
  TaggedValue() noexcept { payload_.double_ = 0; }
  TaggedValue(const TaggedValue& other) noexcept : tag_(other.tag_), payload_(other.payload_) {
    if (tag_ == TagText) CountedText::AddRef(payload_.text_);
  }
  ~TaggedValue() { Clear(); }
  TaggedValue& operator=(const TaggedValue& other) noexcept {
    if (other.tag_ == TagText) CountedText::AddRef(other.payload_.text_);
    Clear();
    tag_ = other.tag_;
    payload_ = other.payload_;
    return *this;
  }

  uint16_t Tag() const noexcept { return tag_; }
  bool IsEmpty() const noexcept { return tag_ == TagEmpty; }
  void Clear() noexcept {
    if (tag_ == TagText) CountedText::Release(payload_.text_);
    tag_ = TagEmpty;
    payload_.double_ = 0;
  }
  void SetInteger(int32_t value) noexcept {
    Clear();
    tag_ = TagInteger;
    payload_.integer_ = value;
  }
  void SetDouble(double value) noexcept {
    Clear();
    tag_ = TagDouble;
    payload_.double_ = value;
  }
  void SetText(std::string_view text) {
    char* chars = CountedText::Allocate(text);
    Clear();
    tag_ = TagText;
    payload_.text_ = chars;
  }
  // Each reads 0 or the empty text when the tag is another one.
  int32_t AsInteger() const noexcept { return tag_ == TagInteger ? payload_.integer_ : 0; }
  double AsDouble() const noexcept { return tag_ == TagDouble ? payload_.double_ : 0.0; }
  std::string_view AsText() const noexcept;

 private:
  union Payload {
    int32_t integer_;
    double double_;
    char* text_;  // characters of a counted text; null for the empty text
  };
  uint16_t tag_ = TagEmpty;
  [[maybe_unused]] uint8_t unused_[6] = {};
  Payload payload_;

  static void CheckLayout() noexcept {
    static_assert(offsetof(TaggedValue, tag_) == 0);
    static_assert(offsetof(TaggedValue, payload_) == 8);
    static_assert(sizeof(Payload) == 8);
  }
};

inline std::string_view TaggedValue::AsText() const noexcept {
  if (tag_ != TagText || !payload_.text_) return {};
  return {payload_.text_, static_cast<size_t>(CountedText::LengthOf(payload_.text_))};
}

// ---------------------------------------------------------------------------------------------
// Capacities of the tables. They are part of the layout: never change one.
inline constexpr int32_t MaxStartConditions = 513;
inline constexpr int32_t MaxCustomProcs = 401;
inline constexpr int32_t MaxTimedEvents = 129;
inline constexpr int32_t MaxFloatNodes = 513;
inline constexpr int32_t MaxNodes = 513;
inline constexpr int32_t MaxVariables = 1001;
inline constexpr int32_t MaxSkillChecks = 21;
inline constexpr int32_t MaxOptions = 513;
inline constexpr int32_t MaxConditions = 65;
inline constexpr int32_t MaxFloatTexts = 257;
inline constexpr int32_t MaxEventCodeLines = 65;
inline constexpr int32_t MaxCondItems = 31;
inline constexpr int32_t PlayerSkillCount = 18;
inline constexpr int32_t PlayerAttributeCount = 10;

// One option condition.
struct condition {
  int32_t CheckType;    // 1 stat, 2 skill, 3 money, 4 global, 5 local, 6 script variable, 7 item, 0 unknown
  int32_t FieldNumber;  // stat or skill number 1..18 of the field word, 0 for another word
  int32_t Operator;     // 1 ==, 2 !=, 3 >, 4 <, 5 >=, 6 <=, 0 none
  CountedText VarName;  // for check types 4 to 7 the field word; empty otherwise
  CountedText Value;    // compared value as written, quotes and escapes kept
  CountedText SSLText;  // script expression of the condition
  int32_t LinkNext;     // join with the next condition: 0 none, 1 and, 2 or
};

// A skill check of a node.
struct skillcheck {
  CountedText Name;            // what options link to
  int32_t SkillNum;            // skill tested, 1..18
  int32_t DifficultyModifier;  // added to the roll
  CountedText SuccessNode;
  CountedText FailureNode;
};

// ---------------------------------------------------------------------------------------------
// Tables. The records that hold tables come in two layouts made from one field list:
// - the plug-ins' layout (FixedTables): a table is a fixed array of N record pointers (or N texts
//   held inline), as plug-ins read it by position;
// - the model's own (HeldTables): a table holds as many entries as were stored in it, at most N,
//   so that a record costs what it holds (an option with no conditions holds no room for 65).
// The count of a table is a field of its record in both.

// The entries stored so far, at most N. Reading an entry that was never stored gives null (or the
// empty text); writing one makes the entries up to it.
template <class E, std::size_t N>
class HeldTable {
 public:
  static constexpr std::size_t Capacity = N;
  E& operator[](std::size_t index) {
    if (index >= entries_.size()) Make(index);
    return entries_[index];
  }
  const E& operator[](std::size_t index) const noexcept {
    return index < entries_.size() ? entries_[index] : Unstored();
  }
  // How many entries were made: every index below is stored, null or not.
  std::size_t Made() const noexcept { return entries_.size(); }

 private:
  void Make(std::size_t index) {
    if (index >= N) throw std::out_of_range("table entry beyond its capacity");
    // The first room as large as the smallest block the heap gives anyway (24 bytes on 64-bit
    // builds): an option's two or three conditions then cost one allocation, not three.
    constexpr std::size_t kFirstRoom = std::max<std::size_t>(1, 24 / sizeof(E));
    if (entries_.capacity() <= index)
      entries_.reserve(std::min(N, std::max({index + 1, 2 * entries_.capacity(), kFirstRoom})));
    entries_.resize(index + 1);
  }
  static const E& Unstored() noexcept {
    static const E unstored{};
    return unstored;
  }
  std::vector<E> entries_;
};

struct FixedTables {
  template <class T, std::size_t N>
  using Records = T* [N];
  template <std::size_t N>
  using Texts = CountedText[N];
};

struct HeldTables {
  template <class T, std::size_t N>
  using Records = HeldTable<T*, N>;
  template <std::size_t N>
  using Texts = HeldTable<CountedText, N>;
};

// A player option.
template <class L>
struct basic_option {
  CountedText PlayerText;
  CountedText LinkTo;  // node, skill check or custom procedure name
  int32_t Reserved;    // never written or read
  bool LinkIsCustomProc;
  bool LinkIsSkillCheck;
  int32_t Reaction;      // 0 neutral, 1 good, 2 bad; 0 when the file gives none
  int32_t Gender;        // 0 any, 1 male, 2 female
  int32_t Intelligence;  // required intelligence
  CountedText Notes;
  typename L::template Records<condition, MaxConditions> Conditions;
  int32_t ConditionCount;
};

// A dialogue node.
template <class L>
struct basic_dlgnode {
  bool IsWTG;
  CountedText CustomCode;  // the node's custom code strings joined without separator
  typename L::template Records<skillcheck, MaxSkillChecks> SkillChecks;
  int32_t SkillCheckCount;
  CountedText Name;  // key of FindNodeIndex
  CountedText NPCText;
  CountedText NPCFemaleText;
  CountedText Notes;
  uint8_t Reserved;  // 0 at creation, read by nobody
  typename L::template Records<basic_option<L>, MaxOptions> Options;
  int32_t OptionCount;  // while an option is read, also its index
};

// A float node: lines of which one is floated at random.
template <class L>
struct basic_floatnode {
  CountedText Name;
  CountedText Notes;
  typename L::template Texts<MaxFloatTexts> Texts;  // entries from TextCount on are empty
  int32_t TextCount;
};

// One script line of a timed event.
struct action {
  CountedText Line;
};

// A timed event.
template <class L>
struct basic_time_event_data {
  CountedText FixedParamName;
  int32_t EnumValue;
  typename L::template Records<action, MaxEventCodeLines> Code;
  int32_t CodeLineCount;
  bool IsRandomInterval;  // true: drawn between IntervalMin and IntervalMax; false: Interval
  int32_t IntervalMin;
  int32_t IntervalMax;
  int32_t Interval;
};

// A dialogue variable.
struct TVariable {
  CountedText Name;
  int32_t Kind;       // 0 plain, 1 import, 2 export, 3 local
  int32_t ValueType;  // -1 no initial value, 0 text, 1 integer, 2 float
  CountedText Notes;
  TaggedValue Value;  // initial value as ValueType says; empty for -1
};

// One item of a start condition.
struct cond_data {
  CountedText SSL;  // script expression of the item
  CountedText VarParam;
  int32_t Eval;
  CountedText ValueToCheck;
  int32_t IniIndex;
  int32_t Link;  // join with the next item: 1 and, 2 or, other values nothing
};

// A start condition: the dialogue starts at TargetNode when its items hold.
template <class L>
struct basic_starting_condition {
  typename L::template Records<cond_data, MaxCondItems> Items;
  int32_t ItemCount;
  CountedText TargetNode;
};

// A custom procedure.
struct custom_proc {
  CountedText Name;
  CountedText Code;   // the lines, each followed by CR LF
  int32_t NodeIndex;  // node with which the procedure is written
};

// The whole dialogue.
template <class L>
struct basic_dialog {
  CountedText FileName;
  CountedText NPCName;
  CountedText Description;
  CountedText Location;
  CountedText UnknownDesc;
  CountedText KnownDesc;
  CountedText DetailedDesc;
  int32_t DefaultEvent;
  typename L::template Records<basic_starting_condition<L>, MaxStartConditions> StartConditions;
  int32_t StartConditionCount;
  int32_t DefaultStartCondition;  // -1 none
  typename L::template Records<custom_proc, MaxCustomProcs> CustomProcs;
  int32_t CustomProcCount;
  typename L::template Records<basic_time_event_data<L>, MaxTimedEvents> TimedEvents;
  int32_t TimedEventCount;
  typename L::template Records<basic_floatnode<L>, MaxFloatNodes> FloatNodes;
  int32_t FloatNodeCount;
  typename L::template Records<basic_dlgnode<L>, MaxNodes> Nodes;
  int32_t NodeCount;  // while a node is read, also its index
  typename L::template Records<TVariable, MaxVariables> Variables;
  int32_t VariableCount;
};

// The records as plug-ins read them.
using option = basic_option<FixedTables>;
using dlgnode = basic_dlgnode<FixedTables>;
using floatnode = basic_floatnode<FixedTables>;
using time_event_data = basic_time_event_data<FixedTables>;
using starting_condition = basic_starting_condition<FixedTables>;
using dialog = basic_dialog<FixedTables>;

// The records of the model, which the reader fills and the converter reads.
using TOption = basic_option<HeldTables>;
using TNode = basic_dlgnode<HeldTables>;
using TFloatNode = basic_floatnode<HeldTables>;
using TTimedEvent = basic_time_event_data<HeldTables>;
using TStartCondition = basic_starting_condition<HeldTables>;
using TDialog = basic_dialog<HeldTables>;

// The editor's player character.
struct _skill {
  CountedText Name;
  int32_t Value;
};

struct PlayerChar {
  CountedText Name;
  int32_t Attributes[PlayerAttributeCount];  // gender, age, seven statistics, money
  _skill Skills[PlayerSkillCount];
};

// The older, shorter layouts that GetDLG hands out.
struct option_oldformat {
  CountedText PlayerText;
  CountedText LinkTo;
  int32_t Reserved;  // written as 0
  int32_t Reaction;
  int32_t Gender;
  int32_t Intelligence;
  CountedText Notes;
};

struct dlgnode_oldformat {
  CountedText Name;
  CountedText NPCText;
  CountedText NPCFemaleText;
  CountedText Notes;
  option_oldformat* Options[MaxOptions];  // unused entries null
  int32_t OptionCount;
};

struct dialog_oldformat {
  CountedText FileName;
  CountedText NPCName;
  CountedText Description;
  CountedText Location;
  CountedText UnknownDesc;
  CountedText KnownDesc;
  CountedText DetailedDesc;
  dlgnode_oldformat* Nodes[MaxNodes];  // unused entries null
  int32_t NodeCount;
};

// ---------------------------------------------------------------------------------------------
// Globals of the model.

// The one dialogue of the process; all empty and 0 at program start.
extern TDialog CurrentDialog;
// The editor's player character; null in zormake.
extern PlayerChar* CurrentPlayer;

// Frees every record made so far and empties CurrentDialog (texts, entries and counts). Only for
// programs that read many dialogues in one process, such as benchmarks, or that are done with
// the dialogue (zormake once it has converted it): nothing may hold on to a record across it.
void ReleaseRecords();
// How many records the store holds: what ReleaseRecords would free.
size_t RecordCount();

// Index of the first node of CurrentDialog whose Name is exactly name, or -1.
int32_t FindNodeIndex(std::string_view name);
// The same over any dialogue, such as a plug-in's snapshot.
int32_t FindNodeIndex(const dialog& dlg, std::string_view name);
int32_t FindNodeIndex(const TDialog& dlg, std::string_view name);

// The dialogue in the plug-ins' layout, made from the model's records: a dialog whose tables
// point at records of that layout. Each record of the model has one such copy, made when it is
// first asked for and brought up to date by every call, so that all the copies handed out share
// their records as plug-ins expect; records without tables (conditions, skill checks, variables,
// ...) are the model's own. The copies live as long as the model's records.
const dialog& PluginLayout(const TDialog& dlg);
// True when a counted custom procedure of CurrentDialog has exactly this Name.
bool CustomProcExists(std::string_view name);

// The script expression of a condition, built from ConditionsIni (module condcheck); empty when
// there is no template or building it fails (the failure is shown in a message box).
std::string ConditionToSSL(const condition& cond);

// The script expression of a condition and what the DDF text makes of it. A dialogue holds many
// conditions of a few kinds (the same check, item, comparison and value), so each such kind is
// built and read once per run and its text shared by every condition of that kind.
struct TConditionScript {
  CountedText SSLText;  // ConditionToSSL's text, shared
  // Why the DDF grammar cannot read SSLText as the term of a condition (ddf::DdfConditionTermFault),
  // found the first time it is asked for; empty when it can.
  const std::string& TermFault() const;

 private:
  mutable bool faultKnown_ = false;
  mutable std::string fault_;
};
// The entry of cond's kind, valid until ConditionsIni changes or the records are released; a
// failed build (shown in its message box every time, as ConditionToSSL shows it) is kept by no
// entry.
const TConditionScript& ConditionScript(const condition& cond);
// The condition that the words of a dialogue file give (check word, field word, operator text
// and value as written; LinkNext 0), with its script entry, shared by every condition written
// with the same words, texts included. Valid as ConditionScript's entries are.
struct TConditionOfWords {
  condition Condition{};
  const TConditionScript* Script = nullptr;
};
const TConditionOfWords& ConditionOfWords(std::string_view check, std::string_view field, std::string_view op,
                                          std::string_view value);

// ---------------------------------------------------------------------------------------------
// Allocation. Records live until the process ends; the store that owns them releases them then.

namespace detail {
// Room for one record in the store's blocks: a large dialogue has hundreds of thousands of
// records, which one heap allocation each would make the bulk of the reading time. The room is
// given back only when the store releases its records.
void* RecordRoom(size_t size, size_t alignment);
void KeepRecord(void* record, void (*destroy)(void*));
template <class T>
void DestroyRecord(void* record) {
  static_cast<T*>(record)->~T();
}
}  // namespace detail

// A new record: texts empty, tagged values empty, every other field 0.
template <class T>
T* NewRecord() {
  T* record = new (detail::RecordRoom(sizeof(T), alignof(T))) T();
  try {
    detail::KeepRecord(record, &detail::DestroyRecord<T>);
  } catch (...) {
    record->~T();
    throw;
  }
  return record;
}

// A new record holding a copy of source (texts shared, table entries pointing at the same records).
template <class T>
T* NewRecord(const T& source) {
  T* record = NewRecord<T>();
  *record = source;
  return record;
}

// Table helpers. A table is filled at index count and counted afterwards; these refuse, instead
// of writing past the table, when it is full.

// A count as the table can hold it: a count outside 0..N never leads a scan past the table.
template <class T, std::size_t N>
int32_t UsedEntries(T* const (&)[N], int32_t count) noexcept {
  if (count < 0) return 0;
  return count > static_cast<int32_t>(N) ? static_cast<int32_t>(N) : count;
}

// The entry at index, or null when index lies outside 0..N-1.
template <class T, std::size_t N>
T* RecordAt(T* const (&table)[N], int32_t index) noexcept {
  return index >= 0 && static_cast<std::size_t>(index) < N ? table[index] : nullptr;
}

// Allocates a new record and stores it at index count (not yet counted); null when full.
template <class T, std::size_t N>
T* NewRecordAt(T* (&table)[N], int32_t count) {
  if (count < 0 || static_cast<std::size_t>(count) >= N) return nullptr;
  T* record = NewRecord<T>();
  table[count] = record;
  return record;
}

// Counts the record at index count; false, and nothing changed, when the table is full.
template <class T, std::size_t N>
bool CountRecord(T* const (&)[N], int32_t& count) noexcept {
  if (count < 0 || static_cast<std::size_t>(count) >= N) return false;
  ++count;
  return true;
}

// Stores record at index count and counts it; false, and nothing changed, when the table is full.
template <class T, std::size_t N>
bool AppendRecord(T* (&table)[N], int32_t& count, T* record) noexcept {
  if (count < 0 || static_cast<std::size_t>(count) >= N) return false;
  table[count++] = record;
  return true;
}

// Appends a text to an inline text table; false, and nothing changed, when it is full.
template <std::size_t N>
bool AppendText(CountedText (&texts)[N], int32_t& count, std::string_view text) {
  if (count < 0 || static_cast<std::size_t>(count) >= N) return false;
  texts[count] = text;
  ++count;
  return true;
}

// The same helpers over the model's tables.
template <class T, std::size_t N>
int32_t UsedEntries(const HeldTable<T*, N>& table, int32_t count) noexcept {
  if (count < 0) return 0;
  return std::min<int32_t>(count, static_cast<int32_t>(table.Made()));
}

template <class T, std::size_t N>
T* RecordAt(const HeldTable<T*, N>& table, int32_t index) noexcept {
  return index >= 0 ? table[static_cast<std::size_t>(index)] : nullptr;
}

template <class T, std::size_t N>
T* NewRecordAt(HeldTable<T*, N>& table, int32_t count) {
  if (count < 0 || static_cast<std::size_t>(count) >= N) return nullptr;
  T*& entry = table[static_cast<std::size_t>(count)];
  entry = NewRecord<T>();
  return entry;
}

template <class T, std::size_t N>
bool CountRecord(const HeldTable<T*, N>&, int32_t& count) noexcept {
  if (count < 0 || static_cast<std::size_t>(count) >= N) return false;
  ++count;
  return true;
}

template <class T, std::size_t N>
bool AppendRecord(HeldTable<T*, N>& table, int32_t& count, T* record) {
  if (count < 0 || static_cast<std::size_t>(count) >= N) return false;
  table[static_cast<std::size_t>(count)] = record;
  ++count;
  return true;
}

template <std::size_t N>
bool AppendText(HeldTable<CountedText, N>& texts, int32_t& count, std::string_view text) {
  if (count < 0 || static_cast<std::size_t>(count) >= N) return false;
  texts[static_cast<std::size_t>(count)] = text;
  ++count;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Layout. Every record is standard-layout and a text is one pointer wide, on every build; on a
// 32-bit build the offsets and sizes are the binding ones.

#define ZOR_STANDARD_LAYOUT(T) static_assert(std::is_standard_layout_v<T>, #T " must be standard-layout")
ZOR_STANDARD_LAYOUT(CountedText);
ZOR_STANDARD_LAYOUT(TaggedValue);
ZOR_STANDARD_LAYOUT(condition);
ZOR_STANDARD_LAYOUT(skillcheck);
ZOR_STANDARD_LAYOUT(option);
ZOR_STANDARD_LAYOUT(dlgnode);
ZOR_STANDARD_LAYOUT(floatnode);
ZOR_STANDARD_LAYOUT(action);
ZOR_STANDARD_LAYOUT(time_event_data);
ZOR_STANDARD_LAYOUT(TVariable);
ZOR_STANDARD_LAYOUT(cond_data);
ZOR_STANDARD_LAYOUT(starting_condition);
ZOR_STANDARD_LAYOUT(custom_proc);
ZOR_STANDARD_LAYOUT(dialog);
ZOR_STANDARD_LAYOUT(_skill);
ZOR_STANDARD_LAYOUT(PlayerChar);
ZOR_STANDARD_LAYOUT(option_oldformat);
ZOR_STANDARD_LAYOUT(dlgnode_oldformat);
ZOR_STANDARD_LAYOUT(dialog_oldformat);
#undef ZOR_STANDARD_LAYOUT

static_assert(sizeof(CountedText) == sizeof(void*));
static_assert(alignof(CountedText) == alignof(void*));
static_assert(sizeof(TaggedValue) == 16);
static_assert(sizeof(bool) == 1);
static_assert(sizeof(floatnode::Texts) == MaxFloatTexts * sizeof(void*));
static_assert(sizeof(PlayerChar::Skills) == PlayerSkillCount * sizeof(_skill));

// The binding numbers hold for 32-bit builds; 64-bit builds keep their natural layout.
#define ZOR_AT(T, field, offset) \
  static_assert(sizeof(void*) != 4 || offsetof(T, field) == (offset), "offset of " #T "::" #field)
#define ZOR_SIZE(T, size) static_assert(sizeof(void*) != 4 || sizeof(T) == (size), "size of " #T)
ZOR_AT(dialog, FileName, 0);
ZOR_AT(dialog, NPCName, 4);
ZOR_AT(dialog, Description, 8);
ZOR_AT(dialog, Location, 12);
ZOR_AT(dialog, UnknownDesc, 16);
ZOR_AT(dialog, KnownDesc, 20);
ZOR_AT(dialog, DetailedDesc, 24);
ZOR_AT(dialog, DefaultEvent, 28);
ZOR_AT(dialog, StartConditions, 32);
ZOR_AT(dialog, StartConditionCount, 2084);
ZOR_AT(dialog, DefaultStartCondition, 2088);
ZOR_AT(dialog, CustomProcs, 2092);
ZOR_AT(dialog, CustomProcCount, 3696);
ZOR_AT(dialog, TimedEvents, 3700);
ZOR_AT(dialog, TimedEventCount, 4216);
ZOR_AT(dialog, FloatNodes, 4220);
ZOR_AT(dialog, FloatNodeCount, 6272);
ZOR_AT(dialog, Nodes, 6276);
ZOR_AT(dialog, NodeCount, 8328);
ZOR_AT(dialog, Variables, 8332);
ZOR_AT(dialog, VariableCount, 12336);
ZOR_SIZE(dialog, 12340);

ZOR_AT(dlgnode, IsWTG, 0);
ZOR_AT(dlgnode, CustomCode, 4);
ZOR_AT(dlgnode, SkillChecks, 8);
ZOR_AT(dlgnode, SkillCheckCount, 92);
ZOR_AT(dlgnode, Name, 96);
ZOR_AT(dlgnode, NPCText, 100);
ZOR_AT(dlgnode, NPCFemaleText, 104);
ZOR_AT(dlgnode, Notes, 108);
ZOR_AT(dlgnode, Reserved, 112);
ZOR_AT(dlgnode, Options, 116);
ZOR_AT(dlgnode, OptionCount, 2168);
ZOR_SIZE(dlgnode, 2172);

ZOR_AT(option, PlayerText, 0);
ZOR_AT(option, LinkTo, 4);
ZOR_AT(option, Reserved, 8);
ZOR_AT(option, LinkIsCustomProc, 12);
ZOR_AT(option, LinkIsSkillCheck, 13);
ZOR_AT(option, Reaction, 16);
ZOR_AT(option, Gender, 20);
ZOR_AT(option, Intelligence, 24);
ZOR_AT(option, Notes, 28);
ZOR_AT(option, Conditions, 32);
ZOR_AT(option, ConditionCount, 292);
ZOR_SIZE(option, 296);

ZOR_AT(condition, CheckType, 0);
ZOR_AT(condition, FieldNumber, 4);
ZOR_AT(condition, Operator, 8);
ZOR_AT(condition, VarName, 12);
ZOR_AT(condition, Value, 16);
ZOR_AT(condition, SSLText, 20);
ZOR_AT(condition, LinkNext, 24);
ZOR_SIZE(condition, 28);

ZOR_AT(skillcheck, Name, 0);
ZOR_AT(skillcheck, SkillNum, 4);
ZOR_AT(skillcheck, DifficultyModifier, 8);
ZOR_AT(skillcheck, SuccessNode, 12);
ZOR_AT(skillcheck, FailureNode, 16);
ZOR_SIZE(skillcheck, 20);

ZOR_AT(floatnode, Name, 0);
ZOR_AT(floatnode, Notes, 4);
ZOR_AT(floatnode, Texts, 8);
ZOR_AT(floatnode, TextCount, 1036);
ZOR_SIZE(floatnode, 1040);

ZOR_AT(time_event_data, FixedParamName, 0);
ZOR_AT(time_event_data, EnumValue, 4);
ZOR_AT(time_event_data, Code, 8);
ZOR_AT(time_event_data, CodeLineCount, 268);
ZOR_AT(time_event_data, IsRandomInterval, 272);
ZOR_AT(time_event_data, IntervalMin, 276);
ZOR_AT(time_event_data, IntervalMax, 280);
ZOR_AT(time_event_data, Interval, 284);
ZOR_SIZE(time_event_data, 288);

ZOR_AT(action, Line, 0);
ZOR_SIZE(action, 4);

ZOR_AT(TVariable, Name, 0);
ZOR_AT(TVariable, Kind, 4);
ZOR_AT(TVariable, ValueType, 8);
ZOR_AT(TVariable, Notes, 12);
ZOR_AT(TVariable, Value, 16);
ZOR_SIZE(TVariable, 32);

ZOR_AT(starting_condition, Items, 0);
ZOR_AT(starting_condition, ItemCount, 124);
ZOR_AT(starting_condition, TargetNode, 128);
ZOR_SIZE(starting_condition, 132);

ZOR_AT(cond_data, SSL, 0);
ZOR_AT(cond_data, VarParam, 4);
ZOR_AT(cond_data, Eval, 8);
ZOR_AT(cond_data, ValueToCheck, 12);
ZOR_AT(cond_data, IniIndex, 16);
ZOR_AT(cond_data, Link, 20);
ZOR_SIZE(cond_data, 24);

ZOR_AT(custom_proc, Name, 0);
ZOR_AT(custom_proc, Code, 4);
ZOR_AT(custom_proc, NodeIndex, 8);
ZOR_SIZE(custom_proc, 12);

ZOR_AT(PlayerChar, Name, 0);
ZOR_AT(PlayerChar, Attributes, 4);
ZOR_AT(PlayerChar, Skills, 44);
ZOR_SIZE(PlayerChar, 188);
ZOR_AT(_skill, Name, 0);
ZOR_AT(_skill, Value, 4);
ZOR_SIZE(_skill, 8);

ZOR_AT(dialog_oldformat, FileName, 0);
ZOR_AT(dialog_oldformat, DetailedDesc, 24);
ZOR_AT(dialog_oldformat, Nodes, 28);
ZOR_AT(dialog_oldformat, NodeCount, 2080);
ZOR_SIZE(dialog_oldformat, 2084);

ZOR_AT(dlgnode_oldformat, Name, 0);
ZOR_AT(dlgnode_oldformat, NPCText, 4);
ZOR_AT(dlgnode_oldformat, NPCFemaleText, 8);
ZOR_AT(dlgnode_oldformat, Notes, 12);
ZOR_AT(dlgnode_oldformat, Options, 16);
ZOR_AT(dlgnode_oldformat, OptionCount, 2068);
ZOR_SIZE(dlgnode_oldformat, 2072);

ZOR_AT(option_oldformat, PlayerText, 0);
ZOR_AT(option_oldformat, LinkTo, 4);
ZOR_AT(option_oldformat, Reserved, 8);
ZOR_AT(option_oldformat, Reaction, 12);
ZOR_AT(option_oldformat, Gender, 16);
ZOR_AT(option_oldformat, Intelligence, 20);
ZOR_AT(option_oldformat, Notes, 24);
ZOR_SIZE(option_oldformat, 28);
#undef ZOR_AT
#undef ZOR_SIZE

}  // namespace zor
