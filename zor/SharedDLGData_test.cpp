/*
 * Tests check the shared dialogue records as the plug-ins and the parser use them. They cover the
 * counted text, whose count and length sit before the characters, and the tagged value's tag and
 * payload offsets. They check that each table's size equals its capacity times its entry size, and
 * that both table layouts follow the same place-then-count rules. Further tests check that
 * PluginLayout copies a model dialogue into the plug-ins' layout and keeps one copy across calls,
 * and that the lookups over the global CurrentDialog see only counted entries. Tests that fill
 * CurrentDialog either run in the Lookups fixture, which empties it before and after, or release
 * it themselves.
 */
#include "zor/SharedDLGData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

namespace zor {
namespace {

// Reads the 4 bytes that lie 8 below the characters, where the layout keeps the reference count.
// Going through the raw bytes rather than RefCount() checks the layout itself, not just the
// accessor.
int32_t StoredRefCount(const char* chars) {
  int32_t count;
  std::memcpy(&count, chars - 8, 4);
  return count;
}
// Reads the 4 bytes just below the characters, where the layout keeps the length.
int32_t StoredLength(const char* chars) {
  int32_t length;
  std::memcpy(&length, chars - 4, 4);
  return length;
}

// The expected block for "abc" is count 1, length 3, then a, b, c and a terminating zero, with
// Data() pointing at the a.
TEST(CountedText, StoresCountAndLengthBeforeTheCharactersAndAZeroAfter) {
  CountedText text("abc");
  const char* chars = text.Data();
  ASSERT_NE(chars, nullptr);
  EXPECT_EQ(StoredRefCount(chars), 1);
  EXPECT_EQ(StoredLength(chars), 3);
  EXPECT_EQ(std::memcmp(chars, "abc", 4), 0);  // including the 0 byte
  EXPECT_EQ(text.Length(), 3);
  EXPECT_EQ(text.View(), "abc");
}

TEST(CountedText, EmptyTextIsNull) {
  // Each way of making an empty text, including a null pointer and an empty std::string, must give
  // no block at all. Data() is null, while Chars() still gives "" so callers can print it without
  // a null check.
  const CountedText cases[] = {CountedText(), CountedText(""), CountedText(std::string()),
                               CountedText(static_cast<const char*>(nullptr))};
  for (const CountedText& text : cases) {
    EXPECT_EQ(text.Data(), nullptr);
    EXPECT_TRUE(text.Empty());
    EXPECT_EQ(text.Length(), 0);
    EXPECT_EQ(text.RefCount(), 0);
    EXPECT_STREQ(text.Chars(), "");
  }
}

// The count follows each share: a alone is 1, b's copy makes 2, c = b makes 3, and self-assignment
// leaves 3. Giving c other text drops it to 2, and leaving the scope releases b for 1. A move
// hands the block over, so the count stays 1.
TEST(CountedText, CopyingSharesTheCharactersAndRaisesTheCount) {
  CountedText a("shared");
  {
    CountedText b = a;
    EXPECT_EQ(b.Data(), a.Data());
    EXPECT_EQ(StoredRefCount(a.Data()), 2);
    CountedText c;
    c = b;
    EXPECT_EQ(StoredRefCount(a.Data()), 3);
    c = c;  // self-assignment keeps the text
    EXPECT_EQ(c.View(), "shared");
    EXPECT_EQ(StoredRefCount(a.Data()), 3);
    c = "other";
    EXPECT_EQ(StoredRefCount(a.Data()), 2);
  }
  EXPECT_EQ(StoredRefCount(a.Data()), 1);
  CountedText moved = std::move(a);
  EXPECT_EQ(StoredRefCount(moved.Data()), 1);
}

TEST(CountedText, KeepsZeroBytesAndEightBitCharacters) {
  // Four bytes with a zero in second place and two bytes above 127. The length comes from the
  // stored count of bytes, not from a search for zero, and a zero still follows the last byte at
  // index 4.
  const std::string bytes("a\0\xe4\xf6", 4);
  CountedText text(bytes);
  EXPECT_EQ(text.Length(), 4);
  EXPECT_EQ(text.View(), bytes);
  EXPECT_EQ(text.Data()[4], '\0');
}

// The implicit copy of a record copies each text member as a share of the same characters, so the
// count rises to 2 instead of "Hello" being duplicated.
TEST(CountedText, RecordCopiesTakeReferences) {
  option original{};
  original.PlayerText = "Hello";
  original.Reaction = 1;
  option copy = original;
  EXPECT_EQ(copy.PlayerText.Data(), original.PlayerText.Data());
  EXPECT_EQ(original.PlayerText.RefCount(), 2);
  EXPECT_EQ(copy.Reaction, 1);
}

// Expected tags per kind: 0 for an empty value, 3 for an integer, 5 for a double and 256 for text.
// The tag sits in the first two bytes and the payload starts at byte 8.
TEST(TaggedValue, HoldsTagAtZeroAndPayloadAtEight) {
  struct Case {
    void (*set)(TaggedValue&);
    uint16_t tag;
  };
  const Case cases[] = {
      {[](TaggedValue&) {}, 0},
      {[](TaggedValue& v) { v.SetInteger(-42); }, 3},
      {[](TaggedValue& v) { v.SetDouble(1.5); }, 5},
      {[](TaggedValue& v) { v.SetText("txt"); }, 256},
  };
  for (const Case& c : cases) {
    TaggedValue value;
    c.set(value);
    unsigned char raw[16];
    // The bytes are copied out with memcpy, so the test reads the object representation without
    // casting to a differently typed pointer.
    std::memcpy(raw, static_cast<const void*>(&value), 16);
    uint16_t tag;
    std::memcpy(&tag, raw, 2);
    EXPECT_EQ(tag, c.tag);
    EXPECT_EQ(value.Tag(), c.tag);
  }
  TaggedValue number;
  number.SetDouble(1.5);
  double payload;
  std::memcpy(&payload, reinterpret_cast<const unsigned char*>(&number) + 8, 8);
  EXPECT_EQ(payload, 1.5);
  TaggedValue text;
  text.SetText("abc");
  const char* chars;
  // For text the payload is the character pointer itself, with the counted-text header below it. A
  // reader of offset 8 therefore gets a zero-terminated string whose length is stored 4 bytes
  // before it.
  std::memcpy(&chars, reinterpret_cast<const unsigned char*>(&text) + 8, sizeof chars);
  EXPECT_STREQ(chars, "abc");
  EXPECT_EQ(StoredLength(chars), 3);
}

// Setting another kind on b releases its share of a's text, so the count falls from 2 to 1.
// Reading a kind the value does not hold gives "" or 0 rather than failing.
TEST(TaggedValue, CopiesShareTextAndReadOtherKindsAsZero) {
  TaggedValue a;
  a.SetText("value");
  {
    TaggedValue b = a;
    EXPECT_EQ(b.AsText(), "value");
    EXPECT_EQ(b.AsText().data(), a.AsText().data());
    EXPECT_EQ(StoredRefCount(a.AsText().data()), 2);
    b.SetInteger(7);
    EXPECT_EQ(b.AsInteger(), 7);
    EXPECT_EQ(b.AsText(), "");
    EXPECT_EQ(b.AsDouble(), 0.0);
    EXPECT_EQ(StoredRefCount(a.AsText().data()), 1);
    b = a;
    EXPECT_EQ(StoredRefCount(a.AsText().data()), 2);
  }
  EXPECT_EQ(StoredRefCount(a.AsText().data()), 1);
  a.Clear();
  EXPECT_TRUE(a.IsEmpty());
}

// On this build the layout is the natural one; the 32-bit numbers are checked by scripts/check32.sh.
TEST(Layout, TextFieldsArePointerSizedAndTablesHoldTheirCapacity) {
  // A counted text is one pointer wide, so a record holding texts has the same size as one holding
  // plain character pointers.
  EXPECT_EQ(sizeof(CountedText), sizeof(void*));
  EXPECT_EQ(sizeof(TaggedValue), 16u);
  struct Table {
    size_t bytes, capacity, entry;
  };
  const Table tables[] = {
      {sizeof(dialog::StartConditions), 513, sizeof(void*)}, {sizeof(dialog::CustomProcs), 401, sizeof(void*)},
      {sizeof(dialog::TimedEvents), 129, sizeof(void*)},     {sizeof(dialog::FloatNodes), 513, sizeof(void*)},
      {sizeof(dialog::Nodes), 513, sizeof(void*)},           {sizeof(dialog::Variables), 1001, sizeof(void*)},
      {sizeof(dlgnode::SkillChecks), 21, sizeof(void*)},     {sizeof(dlgnode::Options), 513, sizeof(void*)},
      {sizeof(option::Conditions), 65, sizeof(void*)},       {sizeof(floatnode::Texts), 257, sizeof(void*)},
      {sizeof(time_event_data::Code), 65, sizeof(void*)},    {sizeof(starting_condition::Items), 31, sizeof(void*)},
      {sizeof(PlayerChar::Skills), 18, sizeof(_skill)},      {sizeof(dlgnode_oldformat::Options), 513, sizeof(void*)},
      {sizeof(dialog_oldformat::Nodes), 513, sizeof(void*)},
  };
  // Each table is exactly capacity entries with no extra bytes, e.g. 513 node pointers for Nodes
  // and 18 _skill entries for Skills.
  for (const Table& t : tables) EXPECT_EQ(t.bytes, t.capacity * t.entry);
  // Each count follows its table directly, as the plug-ins read it.
  EXPECT_EQ(offsetof(dialog, NodeCount), offsetof(dialog, Nodes) + sizeof(dialog::Nodes));
  EXPECT_EQ(offsetof(option, ConditionCount), offsetof(option, Conditions) + sizeof(option::Conditions));
  EXPECT_EQ(offsetof(dlgnode, OptionCount), offsetof(dlgnode, Options) + sizeof(dlgnode::Options));
  // The two link flags are single bytes side by side, the skill-check flag right after the
  // custom-proc flag.
  EXPECT_EQ(offsetof(option, LinkIsSkillCheck), offsetof(option, LinkIsCustomProc) + 1);
}

TEST(Records, NewRecordsAreEmptyAndZero) {
  // NewRecord zero-initialises the record: every text is empty, every number is 0 and every table
  // entry is null, up to the last of the 65 condition slots at index 64.
  option* opt = NewRecord<option>();
  EXPECT_TRUE(opt->PlayerText.Empty());
  EXPECT_EQ(opt->Reaction, 0);  // an option without a reaction is neutral
  EXPECT_EQ(opt->ConditionCount, 0);
  EXPECT_EQ(opt->Conditions[64], nullptr);
  TVariable* var = NewRecord<TVariable>();
  EXPECT_TRUE(var->Value.IsEmpty());
}

TEST(Records, CopyOfADialogueSharesItsRecords) {
  dialog source{};
  source.NPCName = "Vic";
  source.Nodes[0] = NewRecord<dlgnode>();
  source.NodeCount = 1;
  // Copying a dialogue is shallow: the node pointer is the same record and the name shares its
  // characters, so a change made through a node of either dialogue is seen by both.
  dialog* copy = NewRecord<dialog>(source);
  EXPECT_EQ(copy->Nodes[0], source.Nodes[0]);
  EXPECT_EQ(copy->NodeCount, 1);
  EXPECT_EQ(copy->NPCName.Data(), source.NPCName.Data());
}

// The tables of both layouts keep the same rules.
template <class L>
class Tables : public ::testing::Test {};
using Layouts = ::testing::Types<FixedTables, HeldTables>;
// Each typed test below runs once with FixedTables and once with HeldTables.
TYPED_TEST_SUITE(Tables, Layouts);

TYPED_TEST(Tables, RefuseToGrowPastTheirCapacity) {
  using node_t = basic_dlgnode<TypeParam>;
  node_t* node = NewRecord<node_t>();
  // Filling to MaxSkillChecks succeeds; the next append is refused and leaves the count at
  // capacity. NewRecordAt and CountRecord refuse the same way, and RecordAt gives null for an
  // index at the count or below 0.
  for (int32_t i = 0; i < MaxSkillChecks; ++i)
    ASSERT_TRUE(AppendRecord(node->SkillChecks, node->SkillCheckCount, NewRecord<skillcheck>()));
  EXPECT_FALSE(AppendRecord(node->SkillChecks, node->SkillCheckCount, NewRecord<skillcheck>()));
  EXPECT_EQ(node->SkillCheckCount, MaxSkillChecks);
  EXPECT_EQ(NewRecordAt(node->SkillChecks, node->SkillCheckCount), nullptr);
  EXPECT_FALSE(CountRecord(node->SkillChecks, node->SkillCheckCount));
  EXPECT_EQ(node->SkillCheckCount, MaxSkillChecks);
  EXPECT_EQ(RecordAt(node->SkillChecks, MaxSkillChecks), nullptr);
  EXPECT_EQ(RecordAt(node->SkillChecks, -1), nullptr);

  // The reader's way: fill the slot at the count, count it at the end.
  node_t* other = NewRecord<node_t>();
  // NewRecordAt puts a new record into the slot at the count without counting it, so the record
  // can be filled while the count still excludes it. CountRecord then takes it in, and slot 1
  // stays empty.
  skillcheck* check = NewRecordAt(other->SkillChecks, other->SkillCheckCount);
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(other->SkillChecks[0], check);
  EXPECT_EQ(other->SkillCheckCount, 0);
  EXPECT_TRUE(CountRecord(other->SkillChecks, other->SkillCheckCount));
  EXPECT_EQ(other->SkillCheckCount, 1);
  EXPECT_EQ(RecordAt(other->SkillChecks, 1), nullptr);
}

TYPED_TEST(Tables, InlineTextsRefusePastTheirCapacity) {
  using float_t = basic_floatnode<TypeParam>;
  float_t* node = NewRecord<float_t>();
  // Inline text tables keep the same limit: the text past MaxFloatTexts is refused and the last
  // slot keeps "line".
  for (int32_t i = 0; i < MaxFloatTexts; ++i) ASSERT_TRUE(AppendText(node->Texts, node->TextCount, "line"));
  EXPECT_FALSE(AppendText(node->Texts, node->TextCount, "one too many"));
  EXPECT_EQ(node->TextCount, MaxFloatTexts);
  EXPECT_EQ(node->Texts[MaxFloatTexts - 1], "line");
}

// The model's records take no room for a table until an entry is written, so they are smaller than
// a fraction of the plug-ins' records, whose tables are inline arrays.
TEST(Tables, TheModelsTablesHoldOnlyWhatWasStored) {
  // An option of the plug-ins' layout holds room for 65 conditions; the model's for none until one
  // is stored, so a dialogue of many options costs what its options hold.
  EXPECT_LT(sizeof(TOption) * 4, sizeof(option));
  EXPECT_LT(sizeof(TNode) * 30, sizeof(dlgnode));
  EXPECT_LT(sizeof(TFloatNode) * 20, sizeof(floatnode));
  const TOption* opt = NewRecord<TOption>();
  // Made() counts the entries the table has allocated; a const read of index 64 gives null and
  // leaves the count at 0.
  EXPECT_EQ(opt->Conditions.Made(), 0u);
  EXPECT_EQ(opt->Conditions[64], nullptr);  // reading an entry never stored makes none
  EXPECT_EQ(opt->Conditions.Made(), 0u);
  const TFloatNode* floats = NewRecord<TFloatNode>();
  // Reading an unwritten text slot, here the last of 257, gives an empty text.
  EXPECT_TRUE(floats->Texts[256].Empty());
}

// The plug-ins' copy of a dialogue of the model: every field of every record that holds a table,
// the records without tables shared, one copy of each record however often it is asked for.
TEST(PluginLayout, CopiesEveryFieldAndSharesTheRestOfTheRecords) {
  // Every field of the model dialogue gets a distinct, non-default value, so any field the copy
  // leaves out shows up as a default.
  TDialog held{};
  held.FileName = "f.zor";
  held.NPCName = "Vic";
  held.Description = "d";
  held.Location = "l";
  held.UnknownDesc = "u";
  held.KnownDesc = "k";
  held.DetailedDesc = "dd";
  held.DefaultEvent = 2;
  held.DefaultStartCondition = -1;
  // The records holding tables are placed with NewRecordAt and counted at once; records without
  // tables are appended directly.
  TNode* node = NewRecordAt(held.Nodes, held.NodeCount);
  ASSERT_TRUE(CountRecord(held.Nodes, held.NodeCount));
  node->IsWTG = true;
  node->CustomCode = "cc";
  node->Name = "Start";
  node->NPCText = "npc";
  node->NPCFemaleText = "fem";
  node->Notes = "notes";
  node->Reserved = 7;
  skillcheck* check = NewRecord<skillcheck>();
  ASSERT_TRUE(AppendRecord(node->SkillChecks, node->SkillCheckCount, check));
  TOption* opt = NewRecordAt(node->Options, node->OptionCount);
  ASSERT_TRUE(CountRecord(node->Options, node->OptionCount));
  opt->PlayerText = "p";
  opt->LinkTo = "Start";
  opt->Reserved = 5;
  opt->LinkIsCustomProc = true;
  opt->LinkIsSkillCheck = true;
  opt->Reaction = 2;
  opt->Gender = 1;
  opt->Intelligence = 6;
  opt->Notes = "on";
  condition* cond = NewRecord<condition>();
  ASSERT_TRUE(AppendRecord(opt->Conditions, opt->ConditionCount, cond));
  TFloatNode* floats = NewRecordAt(held.FloatNodes, held.FloatNodeCount);
  ASSERT_TRUE(CountRecord(held.FloatNodes, held.FloatNodeCount));
  floats->Name = "F";
  floats->Notes = "fn";
  ASSERT_TRUE(AppendText(floats->Texts, floats->TextCount, "t1"));
  TTimedEvent* event = NewRecordAt(held.TimedEvents, held.TimedEventCount);
  ASSERT_TRUE(CountRecord(held.TimedEvents, held.TimedEventCount));
  event->FixedParamName = "E";
  event->EnumValue = 3;
  action* line = NewRecord<action>();
  ASSERT_TRUE(AppendRecord(event->Code, event->CodeLineCount, line));
  event->IsRandomInterval = true;
  event->IntervalMin = 4;
  event->IntervalMax = 9;
  event->Interval = 11;
  TStartCondition* start = NewRecordAt(held.StartConditions, held.StartConditionCount);
  ASSERT_TRUE(CountRecord(held.StartConditions, held.StartConditionCount));
  start->TargetNode = "Start";
  cond_data* item = NewRecord<cond_data>();
  ASSERT_TRUE(AppendRecord(start->Items, start->ItemCount, item));
  custom_proc* proc = NewRecord<custom_proc>();
  ASSERT_TRUE(AppendRecord(held.CustomProcs, held.CustomProcCount, proc));
  TVariable* var = NewRecord<TVariable>();
  ASSERT_TRUE(AppendRecord(held.Variables, held.VariableCount, var));

  // PluginLayout returns a reference to a dialogue it keeps. Records without tables (skill checks,
  // conditions, actions, items, procs and variables) come through as the same pointers, as the
  // checks below show.
  const dialog& copy = PluginLayout(held);
  for (const auto& [a, b] : {std::pair{&copy.FileName, &held.FileName}, {&copy.NPCName, &held.NPCName},
                             {&copy.Description, &held.Description}, {&copy.Location, &held.Location},
                             {&copy.UnknownDesc, &held.UnknownDesc}, {&copy.KnownDesc, &held.KnownDesc},
                             {&copy.DetailedDesc, &held.DetailedDesc}})
    EXPECT_EQ(a->Data(), b->Data());  // texts are shared, never copied
  EXPECT_EQ(copy.DefaultEvent, 2);
  EXPECT_EQ(copy.DefaultStartCondition, -1);
  ASSERT_EQ(copy.NodeCount, 1);
  // The entry after the last counted node stays null.
  EXPECT_EQ(copy.Nodes[1], nullptr);
  const dlgnode& n = *copy.Nodes[0];
  EXPECT_TRUE(n.IsWTG);
  EXPECT_EQ(n.CustomCode, "cc");
  EXPECT_EQ(n.Name, "Start");
  EXPECT_EQ(n.NPCText, "npc");
  EXPECT_EQ(n.NPCFemaleText, "fem");
  EXPECT_EQ(n.Notes, "notes");
  EXPECT_EQ(n.Reserved, 7);
  ASSERT_EQ(n.SkillCheckCount, 1);
  EXPECT_EQ(n.SkillChecks[0], check);
  ASSERT_EQ(n.OptionCount, 1);
  const option& o = *n.Options[0];
  EXPECT_EQ(o.PlayerText, "p");
  EXPECT_EQ(o.LinkTo, "Start");
  EXPECT_EQ(o.Reserved, 5);
  EXPECT_TRUE(o.LinkIsCustomProc);
  EXPECT_TRUE(o.LinkIsSkillCheck);
  EXPECT_EQ(o.Reaction, 2);
  EXPECT_EQ(o.Gender, 1);
  EXPECT_EQ(o.Intelligence, 6);
  EXPECT_EQ(o.Notes, "on");
  ASSERT_EQ(o.ConditionCount, 1);
  EXPECT_EQ(o.Conditions[0], cond);
  EXPECT_EQ(o.Conditions[1], nullptr);
  ASSERT_EQ(copy.FloatNodeCount, 1);
  EXPECT_EQ(copy.FloatNodes[0]->Name, "F");
  EXPECT_EQ(copy.FloatNodes[0]->Notes, "fn");
  EXPECT_EQ(copy.FloatNodes[0]->TextCount, 1);
  EXPECT_EQ(copy.FloatNodes[0]->Texts[0], "t1");
  // Only the stored text is copied; the text slot after it stays empty.
  EXPECT_TRUE(copy.FloatNodes[0]->Texts[1].Empty());
  ASSERT_EQ(copy.TimedEventCount, 1);
  const time_event_data& e = *copy.TimedEvents[0];
  EXPECT_EQ(e.FixedParamName, "E");
  EXPECT_EQ(e.EnumValue, 3);
  ASSERT_EQ(e.CodeLineCount, 1);
  EXPECT_EQ(e.Code[0], line);
  EXPECT_TRUE(e.IsRandomInterval);
  EXPECT_EQ(e.IntervalMin, 4);
  EXPECT_EQ(e.IntervalMax, 9);
  EXPECT_EQ(e.Interval, 11);
  ASSERT_EQ(copy.StartConditionCount, 1);
  EXPECT_EQ(copy.StartConditions[0]->TargetNode, "Start");
  ASSERT_EQ(copy.StartConditions[0]->ItemCount, 1);
  EXPECT_EQ(copy.StartConditions[0]->Items[0], item);
  ASSERT_EQ(copy.CustomProcCount, 1);
  EXPECT_EQ(copy.CustomProcs[0], proc);
  ASSERT_EQ(copy.VariableCount, 1);
  EXPECT_EQ(copy.Variables[0], var);

  // Asked again after a change: the same records, brought up to date.
  node->Name = "Renamed";
  // Change a node name, drop the option's conditions and hide the node, then ask again.
  opt->ConditionCount = 0;
  held.NodeCount = 0;
  // The same dialogue object comes back, and with NodeCount 0 the copy's Nodes[0] is cleared.
  const dialog& again = PluginLayout(held);
  EXPECT_EQ(&again, &copy);
  EXPECT_EQ(again.NodeCount, 0);
  EXPECT_EQ(again.Nodes[0], nullptr);
  held.NodeCount = 1;
  // Counting the node again brings back the same node and option records, now holding the new name
  // and no conditions.
  const dialog& third = PluginLayout(held);
  ASSERT_EQ(third.Nodes[0], &n);
  EXPECT_EQ(n.Name, "Renamed");
  EXPECT_EQ(n.Options[0], &o);
  EXPECT_EQ(o.ConditionCount, 0);
  EXPECT_EQ(o.Conditions[0], nullptr);
}

// Lookups read the global CurrentDialog, so each test starts and ends with an empty one.
class Lookups : public ::testing::Test {
 protected:
  void SetUp() override { CurrentDialog = TDialog{}; }
  void TearDown() override { CurrentDialog = TDialog{}; }
  // AddNode and AddProc append counted records directly, as a finished parse leaves them.
  static void AddNode(const char* name) {
    TNode* node = NewRecord<TNode>();
    node->Name = name;
    ASSERT_TRUE(AppendRecord(CurrentDialog.Nodes, CurrentDialog.NodeCount, node));
  }
  static void AddProc(const char* name) {
    custom_proc* proc = NewRecord<custom_proc>();
    proc->Name = name;
    ASSERT_TRUE(AppendRecord(CurrentDialog.CustomProcs, CurrentDialog.CustomProcCount, proc));
  }
};

TEST_F(Lookups, FindNodeIndexMatchesExactlyAndFindsTheFirst) {
  for (const char* name : {"Start", "Node2", "Start", ""}) AddNode(name);
  struct Case {
    const char* name;
    int32_t index;
  };
  // Matching is exact and case-sensitive. Of the two nodes named "Start", the one at index 0 wins.
  // A trailing space or a change of case finds nothing, and the empty name matches the node at
  // index 3.
  const Case cases[] = {{"Start", 0}, {"Node2", 1}, {"start", -1}, {"Start ", -1}, {"", 3}, {"Missing", -1}};
  for (const Case& c : cases) EXPECT_EQ(FindNodeIndex(c.name), c.index) << c.name;
}

TEST_F(Lookups, FindNodeIndexLooksOnlyAtCountedNodes) {
  AddNode("A");
  AddNode("B");
  // Only entries below the count are searched, even when later slots still hold records.
  CurrentDialog.NodeCount = 1;  // B is left over from an earlier parse
  EXPECT_EQ(FindNodeIndex("B"), -1);
  // A count above MaxNodes is limited to the table, so B at index 1 is still found.
  CurrentDialog.NodeCount = MaxNodes + 5;  // a broken count never leads past the table
  EXPECT_EQ(FindNodeIndex("B"), 1);
}

TEST_F(Lookups, CustomProcExists) {
  // With no procedures nothing matches, not even the empty name. Once procedures are added, names
  // match only exactly, not by case or by prefix.
  EXPECT_FALSE(CustomProcExists("proc"));
  EXPECT_FALSE(CustomProcExists(""));
  AddProc("proc");
  AddProc("Other");
  EXPECT_TRUE(CustomProcExists("proc"));
  EXPECT_TRUE(CustomProcExists("Other"));
  EXPECT_FALSE(CustomProcExists("PROC"));
  EXPECT_FALSE(CustomProcExists("pro"));
}

}  // namespace
}  // namespace zor

namespace zor {
namespace {

// ReleaseRecords sets the count to 0, clears the node entries and empties the header texts of
// CurrentDialog. This test is outside the Lookups fixture, so it releases again at the end to
// leave the global empty.
TEST(Records, ReleaseRecordsEmptiesTheDialogue) {
  CurrentDialog.NPCName = "Ann";
  TNode* node = NewRecordAt(CurrentDialog.Nodes, CurrentDialog.NodeCount);
  ASSERT_NE(node, nullptr);
  node->Name = "Start";
  ASSERT_TRUE(CountRecord(CurrentDialog.Nodes, CurrentDialog.NodeCount));
  ReleaseRecords();
  EXPECT_EQ(CurrentDialog.NodeCount, 0);
  EXPECT_EQ(CurrentDialog.Nodes[0], nullptr);
  EXPECT_TRUE(CurrentDialog.NPCName.Empty());
  // Records made afterwards are kept as before.
  EXPECT_NE(NewRecordAt(CurrentDialog.Nodes, CurrentDialog.NodeCount), nullptr);
  ReleaseRecords();
}

}  // namespace
}  // namespace zor
