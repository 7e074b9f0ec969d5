/*
 * Tests how TDdfModel numbers message texts and builds the script expression and comment for each
 * text. Each text goes through the same calls the Stringdata production makes, then the test
 * checks the expression, comment, counter and message table. AddNode starts a node and sets the
 * counter where that node's new texts begin numbering. Other tests cover reuse of equal texts
 * across nodes, node comments and remarks, random-float ranges, skill field words, node lookup by
 * name and reset.
 */
#include "ddf/DdfModel.h"

#include <gtest/gtest.h>

namespace ddf {
namespace {

// One item of a message text: a script variable or a string.
struct Item {
  bool variable;
  std::string text;
};
Item Var(const std::string& name) { return {true, name}; }
Item Str(const std::string& text) { return {false, text}; }

// Reads one message text the way the Stringdata production does.
void Stringdata(TDdfModel& m, const std::vector<Item>& items) {
  m.BeginStringdata();
  for (size_t i = 0; i < items.size(); ++i) {
    // StringdataPlus is called before every item but the first, so three items give PlusCount 2.
    if (i > 0) m.StringdataPlus();
    if (items[i].variable)
      m.StringdataVariable(items[i].text);
    else
      m.StringdataString(items[i].text);
  }
}

// The returned reference points into DdfNodes, so it is only used until the next node is added.
dialoguenode& AddNode(TDdfModel& m, const std::string& name, int32_t startNum) {
  m.DdfNodes.emplace_back();
  m.DdfNodes.back().Name = name;
  m.MessageCounter = startNum;
  return m.DdfNodes.back();
}

TEST(DdfModelTest, ConcatenationNumbersEachStringAndNamesEachVariable) {
  TDdfModel m;
  m.MessageCounter = 200;
  Stringdata(m, {Str("Hello, "), Var("dude_name"), Str("!")});
  // Each string item gets the next number (200, then 201) inside mstr(), a variable goes in by
  // name, and the counter ends at 202.
  EXPECT_EQ(m.CurrentMessageExpr, "mstr(200)+dude_name+mstr(201)");
  EXPECT_EQ(m.CurrentMessageComment,
            " [200] \"Hello, \"  [variable:  dude_name] [201] \"!\"");
  EXPECT_EQ(m.MessageCounter, 202);
  EXPECT_EQ(m.PlusCount, 2);
}

TEST(DdfModelTest, ExpressionShapes) {
  struct Case {
    std::vector<Item> items;
    std::string expr;
    int32_t counterAfter;
    int32_t messagesAfter;
  };
  // A lone string becomes a bare number rather than mstr(); variables alone take no number; the
  // same text twice in one expression reuses 200 and makes one message.
  const Case cases[] = {
      {{Str("Hi")}, "200", 201, 1},
      {{Var("dude_name"), Str(" is here")}, "dude_name+mstr(200)", 201, 1},
      {{Var("dude_name")}, "dude_name", 200, 0},
      {{Var("a"), Var("b")}, "a+b", 200, 0},
      {{Str("x"), Str("x")}, "mstr(200)+mstr(200)", 201, 1},
  };
  for (const Case& c : cases) {
    TDdfModel m;
    m.MessageCounter = 200;
    Stringdata(m, c.items);
    EXPECT_EQ(m.CurrentMessageExpr, c.expr);
    EXPECT_EQ(m.MessageCounter, c.counterAfter) << c.expr;
    EXPECT_EQ(m.DdfMessageCount(), c.messagesAfter) << c.expr;
  }
}

TEST(DdfModelTest, EqualTextsShareOneNumberAcrossNodes) {
  TDdfModel m;
  AddNode(m, "Node001", 200);
  Stringdata(m, {Str("Welcome.")});
  m.GiveNodeComment(0, false);
  AddNode(m, "Node002", 300);
  Stringdata(m, {Str("Welcome.")});
  m.GiveNodeComment(1, false);
  // Node002's counter starts at 300, but "Welcome." already holds 200, so 200 is reused and the
  // counter stays at 300.
  EXPECT_EQ(m.CurrentMessageExpr, "200");
  EXPECT_TRUE(m.MessageExisted);
  EXPECT_EQ(m.MessageCounter, 300);
  ASSERT_EQ(m.DdfMessageCount(), 1);
  // The repeated text made no message, so the second node's comment went nowhere.
  EXPECT_EQ(m.DdfMessages()[0].Comment, "Node001");
  EXPECT_EQ(m.CurrentMessageComment, " [200] \"Welcome.\"");
}

TEST(DdfModelTest, CaseAndEmptyTexts) {
  TDdfModel m;
  m.MessageCounter = 10;
  std::string comment;
  bool existed = false;
  // The number passed in is only a proposal: the number actually used is returned, and existed
  // reports whether the text was already there.
  EXPECT_EQ(m.RegisterMessage(10, "Yes", comment, existed), 10);
  EXPECT_FALSE(existed);
  // Texts are compared with case, so "yes" is a new message beside "Yes".
  EXPECT_EQ(m.RegisterMessage(11, "yes", comment, existed), 11);
  EXPECT_FALSE(existed);
  EXPECT_EQ(m.RegisterMessage(12, "", comment, existed), 12);
  // An empty text is a message like any other, so the second empty text gets 12 back.
  EXPECT_EQ(m.RegisterMessage(13, "", comment, existed), 12);
  EXPECT_TRUE(existed);
  // The comment grows with each call, duplicates included, each entry showing the number actually
  // used.
  EXPECT_EQ(comment, " [10] \"Yes\" [11] \"yes\" [12] \"\" [12] \"\"");
  EXPECT_EQ(m.DdfMessageCount(), 3);
  EXPECT_TRUE(m.MessageTextExists(""));
  EXPECT_FALSE(m.MessageTextExists("YES"));
  EXPECT_EQ(m.MessageNumberOfText("yes"), 11);
  // A text that has no message gives 0.
  EXPECT_EQ(m.MessageNumberOfText("no"), 0);
}

TEST(DdfModelTest, ProposedNumbersAreNeverCompared) {
  TDdfModel m;
  AddNode(m, "A", 200);
  Stringdata(m, {Str("one")});
  AddNode(m, "B", 200);
  Stringdata(m, {Str("two")});
  ASSERT_EQ(m.DdfMessageCount(), 2);
  EXPECT_EQ(m.DdfMessages()[0].Number, 200);
  EXPECT_EQ(m.DdfMessages()[1].Number, 200);
  // Lookup by text finds the first entry in table order.
  std::string comment;
  bool existed;
  // Proposed numbers are never checked against used ones, so two entries can both hold 200.
  EXPECT_EQ(m.RegisterMessage(500, "two", comment, existed), 200);
}

// With an index made for none, fewer or all of the texts at once: each keeps its first number.
TEST(DdfModelTest, ManyDistinctMessagesKeepTheirFirstNumbers) {
  for (const size_t reserved : {size_t{0}, size_t{5000}, size_t{70000}}) {
    SCOPED_TRACE(reserved);
    TDdfModel m;
    // Reserving for no texts, for fewer texts or for all of them must not change which number a
    // text keeps.
    if (reserved) m.ReserveIndex(reserved);
    m.MessageCounter = 1;
    for (int i = 0; i < 70000; ++i) Stringdata(m, {Str("text " + std::to_string(i))});
    EXPECT_EQ(m.DdfMessageCount(), 70000);
    EXPECT_EQ(m.MessageNumberOfText("text 0"), 1);
    EXPECT_EQ(m.MessageNumberOfText("text 69999"), 70000);
    EXPECT_FALSE(m.MessageTextExists("text 70000"));
    Stringdata(m, {Str("text 12345")});
    // The counter started at 1, so "text 12345" holds 12346, and a repeat comes back as that bare
    // number.
    EXPECT_EQ(m.CurrentMessageExpr, "12346");
    EXPECT_EQ(m.DdfMessageCount(), 70000);
  }
}

TEST(DdfModelTest, RandomFloatRangesAndComments) {
  TDdfModel m;
  AddNode(m, "Greeter", 200);
  Stringdata(m, {Str("Shared")});
  m.GiveNodeComment(0, false);

  dialoguenode& floats = AddNode(m, "Floats", 300);
  // First and last are taken from the counter before and after the node's texts, so the range only
  // covers numbers the node newly made.
  floats.FirstFloatMsg = m.MessageCounter;
  Stringdata(m, {Str("Nice day.")});
  // With true, the comment is "Node <index> [<name>]". Only the message just made gets it, so
  // message 2 stays empty.
  m.GiveNodeComment(1, true);
  Stringdata(m, {Str("Shared")});
  Stringdata(m, {Str("Go away.")});
  floats.LastFloatMsg = m.MessageCounter - 1;
  EXPECT_EQ(floats.FirstFloatMsg, 300);
  EXPECT_EQ(floats.LastFloatMsg, 301);  // the repeated text kept its number 200
  EXPECT_EQ(m.DdfMessages()[1].Comment, "Node 1 [Floats]");
  EXPECT_EQ(m.DdfMessages()[2].Comment, "");

  dialoguenode& repeats = AddNode(m, "Repeats", 400);
  repeats.Remark = "only old texts";
  repeats.FirstFloatMsg = m.MessageCounter;
  Stringdata(m, {Str("Shared")});
  m.GiveNodeComment(2, true);
  repeats.LastFloatMsg = m.MessageCounter - 1;
  // A node whose texts all existed gets Last 399 below First 400, an empty range.
  EXPECT_LT(repeats.LastFloatMsg, repeats.FirstFloatMsg);
  // The repeated "Shared" made no message, so Greeter's comment was kept.
  EXPECT_EQ(m.DdfMessages()[0].Comment, "Greeter");
}

TEST(DdfModelTest, RemarkReplacesTheNodeComment) {
  TDdfModel m;
  // A Remark is used as the comment instead of the node's name.
  AddNode(m, "Node1", 200).Remark = "The guard";
  Stringdata(m, {Var("dude_name"), Str(", halt!")});
  m.GiveNodeComment(0, false);
  ASSERT_EQ(m.DdfMessageCount(), 1);
  EXPECT_EQ(m.DdfMessages()[0].Comment, "The guard");
}

TEST(DdfModelTest, SkillFieldWords) {
  // Matching is exact: lower case or a trailing blank gives 0, as does an empty word.
  const std::pair<const char*, int32_t> cases[] = {
      {"CHECK_FIELD_SKILL_SMALLGUNS", 1},   {"CHECK_FIELD_SKILL_SCIENCE", 13},
      {"CHECK_FIELD_SKILL_SPEECH", 15},     {"CHECK_FIELD_SKILL_OUTDOORSMAN", 18},
      {"check_field_skill_science", 0},     {"CHECK_FIELD_SKILL_SCIENCE ", 0},
      {"", 0},
  };
  for (const auto& [word, number] : cases)
    EXPECT_EQ(TDdfModel::SkillFieldToNumber(word), number) << word;
}

TEST(DdfModelTest, IsRandomFloatNodeLooksPastNodesOfOtherKinds) {
  TDdfModel m;
  AddNode(m, "Shared", 0);
  AddNode(m, "Plain", 0);
  // The name counts as a random-float node if any node with that exact, case-matched name has the
  // flag, even after a plain node of the same name.
  AddNode(m, "Shared", 0).IsRandomFloats = true;
  EXPECT_TRUE(m.IsRandomFloatNode("Shared"));
  EXPECT_FALSE(m.IsRandomFloatNode("Plain"));
  EXPECT_FALSE(m.IsRandomFloatNode("shared"));
  EXPECT_FALSE(m.IsRandomFloatNode("Missing"));
}

TEST(DdfModelTest, ResetClearsEverything) {
  TDdfModel m;
  AddNode(m, "A", 200);
  Stringdata(m, {Str("x")});
  m.DdfDefaultEvent = 3;
  m.DdfScriptID = "ID";
  m.DdfStartNodes.push_back({"", "A"});
  // After a reset, the default event is -1 rather than 0, and the text lookup is emptied along
  // with the tables.
  m.ResetDdfModel();
  EXPECT_EQ(m.DdfNodeCount(), 0);
  EXPECT_EQ(m.DdfMessageCount(), 0);
  EXPECT_EQ(m.DdfStartNodeCount(), 0);
  EXPECT_EQ(m.DdfDefaultEvent, -1);
  EXPECT_EQ(m.DdfScriptID, "");
  EXPECT_EQ(m.MessageCounter, 0);
  EXPECT_FALSE(m.MessageTextExists("x"));
}

}  // namespace
}  // namespace ddf
