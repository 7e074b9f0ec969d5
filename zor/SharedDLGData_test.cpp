#include "zor/SharedDLGData.h"

#include <gtest/gtest.h>

#include <cstring>

namespace zor {
namespace {

int32_t StoredRefCount(const char* chars) {
  int32_t count;
  std::memcpy(&count, chars - 8, 4);
  return count;
}
int32_t StoredLength(const char* chars) {
  int32_t length;
  std::memcpy(&length, chars - 4, 4);
  return length;
}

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
  const std::string bytes("a\0\xe4\xf6", 4);
  CountedText text(bytes);
  EXPECT_EQ(text.Length(), 4);
  EXPECT_EQ(text.View(), bytes);
  EXPECT_EQ(text.Data()[4], '\0');
}

TEST(CountedText, RecordCopiesTakeReferences) {
  option original{};
  original.PlayerText = "Hello";
  original.Reaction = 1;
  option copy = original;
  EXPECT_EQ(copy.PlayerText.Data(), original.PlayerText.Data());
  EXPECT_EQ(original.PlayerText.RefCount(), 2);
  EXPECT_EQ(copy.Reaction, 1);
}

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
  std::memcpy(&chars, reinterpret_cast<const unsigned char*>(&text) + 8, sizeof chars);
  EXPECT_STREQ(chars, "abc");
  EXPECT_EQ(StoredLength(chars), 3);
}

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
  for (const Table& t : tables) EXPECT_EQ(t.bytes, t.capacity * t.entry);
  // Each count follows its table directly, as the plug-ins read it.
  EXPECT_EQ(offsetof(dialog, NodeCount), offsetof(dialog, Nodes) + sizeof(dialog::Nodes));
  EXPECT_EQ(offsetof(option, ConditionCount), offsetof(option, Conditions) + sizeof(option::Conditions));
  EXPECT_EQ(offsetof(dlgnode, OptionCount), offsetof(dlgnode, Options) + sizeof(dlgnode::Options));
  EXPECT_EQ(offsetof(option, LinkIsSkillCheck), offsetof(option, LinkIsCustomProc) + 1);
}

TEST(Records, NewRecordsAreEmptyAndZero) {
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
  dialog* copy = NewRecord<dialog>(source);
  EXPECT_EQ(copy->Nodes[0], source.Nodes[0]);
  EXPECT_EQ(copy->NodeCount, 1);
  EXPECT_EQ(copy->NPCName.Data(), source.NPCName.Data());
}

TEST(Tables, RefuseToGrowPastTheirCapacity) {
  dlgnode* node = NewRecord<dlgnode>();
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
  dlgnode* other = NewRecord<dlgnode>();
  skillcheck* check = NewRecordAt(other->SkillChecks, other->SkillCheckCount);
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(other->SkillChecks[0], check);
  EXPECT_EQ(other->SkillCheckCount, 0);
  EXPECT_TRUE(CountRecord(other->SkillChecks, other->SkillCheckCount));
  EXPECT_EQ(other->SkillCheckCount, 1);
}

TEST(Tables, InlineTextsRefusePastTheirCapacity) {
  floatnode* node = NewRecord<floatnode>();
  for (int32_t i = 0; i < MaxFloatTexts; ++i) ASSERT_TRUE(AppendText(node->Texts, node->TextCount, "line"));
  EXPECT_FALSE(AppendText(node->Texts, node->TextCount, "one too many"));
  EXPECT_EQ(node->TextCount, MaxFloatTexts);
  EXPECT_EQ(node->Texts[MaxFloatTexts - 1], "line");
}

class Lookups : public ::testing::Test {
 protected:
  void SetUp() override { CurrentDialog = dialog{}; }
  void TearDown() override { CurrentDialog = dialog{}; }
  static void AddNode(const char* name) {
    dlgnode* node = NewRecord<dlgnode>();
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
  const Case cases[] = {{"Start", 0}, {"Node2", 1}, {"start", -1}, {"Start ", -1}, {"", 3}, {"Missing", -1}};
  for (const Case& c : cases) EXPECT_EQ(FindNodeIndex(c.name), c.index) << c.name;
}

TEST_F(Lookups, FindNodeIndexLooksOnlyAtCountedNodes) {
  AddNode("A");
  AddNode("B");
  CurrentDialog.NodeCount = 1;  // B is left over from an earlier parse
  EXPECT_EQ(FindNodeIndex("B"), -1);
  CurrentDialog.NodeCount = MaxNodes + 5;  // a broken count never leads past the table
  EXPECT_EQ(FindNodeIndex("B"), 1);
}

TEST_F(Lookups, CustomProcExists) {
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

TEST(Records, ReleaseRecordsEmptiesTheDialogue) {
  CurrentDialog.NPCName = "Ann";
  dlgnode* node = NewRecordAt(CurrentDialog.Nodes, CurrentDialog.NodeCount);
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
