/*
 * Tests how an option condition is built from the words the grammar leaves in module values.
 * AddOptionCondition turns the check, field and operator words into numbers, takes a template and
 * item words from the conditions ini, and formats them into a script expression stored on the
 * current option. The ConditionBuilder fixture gives each test a fresh dialog with node 0 and
 * option 0 ready to receive conditions, a small ini and cleared words. Its message box responder
 * records each box instead of showing it. TearDown undoes each of these, so no test sees another's
 * state.
 */
#include "zor/ZOR.h"

#include <gtest/gtest.h>

#include <vector>

#include "ddf/OutputEscapes.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "zor/SharedDLGData.h"
#include "zor/condcheck.h"

namespace zor {
namespace {

// The exact text of the error box raised when a template cannot be formatted; tests compare each
// recorded box with it.
const char kFormatFailure[] = "ERROR ERROR ERROR \r\nSHIT SHIT SHIT CRAP\r\nWhy does this happen?";

// A small ini whose templates show each part of the building plainly.
const char kTestIni[] =
    "[Main]\r\n"
    "CheckType0=Unknown\r\nCheckType1=Stat\r\nCheckType2=Skill\r\nCheckType3=Money\r\n"
    "CheckType4=Global\r\nCheckType5=Local\r\nCheckType6=Script\r\nCheckType7=Item\r\n"
    "[Unknown]\r\nSSLCommand=unknown(%s) %eval% %value%\r\nItem0SSLEnum=none\r\n"
    "[Stat]\r\nSSLCommand=stat(%s) %eval% %value%\r\nItem1SSLEnum=ST\r\nItem7SSLEnum=LU\r\n"
    "[Skill]\r\nSSLCommand=skill(%s) %eval% %value%\r\nItem7SSLEnum=FIRST_AID\r\n"
    "[Money]\r\nSSLCommand=caps() %eval% %value%\r\nItem1SSLEnum=dude_caps\r\n"
    "[Global]\r\nSSLCommand=gvar(%s) %eval% %value%\r\nItem1SSLEnum=never_read\r\n"
    "[Local]\r\nSSLCommand=lvar(%s) %eval% %value%\r\n"
    "[Script]\r\nSSLCommand=%s %eval% %value%\r\n"
    "[Item]\r\nSSLCommand=has(%s)\r\n";

class ConditionBuilder : public ::testing::Test {
 protected:
  void SetUp() override {
    CurrentDialog = TDialog{};
    ConditionsIni = platform::IniFile::FromText(kTestIni);
    ResetWords();
    // Boxes are recorded and answered Ok at once, so a failing format never waits on a user. The
    // responder that was there before is kept so TearDown can put it back.
    previous_ = platform::SetMessageBoxResponder([this](const platform::MessageBoxRequest& box) {
      boxes_.push_back(box);
      return platform::MsgResult::Ok;
    });
    // The reader's state while an option is being read: node 0, option 0.
    node_ = NewRecordAt(CurrentDialog.Nodes, 0);
    option_ = NewRecordAt(node_->Options, 0);
  }
  void TearDown() override {
    // Putting the earlier responder back keeps boxes raised by later tests out of this fixture's
    // vector.
    platform::SetMessageBoxResponder(previous_);
    ConditionsIni.reset();
    ResetWords();
    CurrentDialog = TDialog{};
  }
  // Clears every module value AddOptionCondition reads, so words left by one test never reach the
  // next; within a test, Add relies on operator, value and link surviving between calls.
  static void ResetWords() {
    ConditionCheckWord.clear();
    ConditionFieldWord.clear();
    ConditionOperatorText.clear();
    ConditionValueText.clear();
    ConditionLink = 0;
  }
  // One condition as the option-condition production leaves the module values.
  static ConditionStore Add(const char* check, const char* field, const char* op = nullptr,
                            const char* value = nullptr, int link = -1) {
    ConditionCheckWord = check;
    ConditionFieldWord = field;
    // Operator and value are set only when given; leaving them out keeps the ones an earlier
    // condition set, which is what the test of conditions without a comparison depends on.
    if (op) {
      ConditionOperatorText = op;
      ConditionValueText = value;
    }
    // A negative link leaves ConditionLink as the last condition set it.
    if (link >= 0) ConditionLink = link;
    return AddOptionCondition();
  }
  // Needs at least one condition stored on option 0.
  const condition& Last() const { return *option_->Conditions[option_->ConditionCount - 1]; }

  platform::MessageBoxResponder previous_;
  std::vector<platform::MessageBoxRequest> boxes_;
  TNode* node_ = nullptr;
  TOption* option_ = nullptr;
};

TEST_F(ConditionBuilder, ClassifiesAndBuildsEveryCheckType) {
  struct Case {
    const char *check, *field, *op, *value;
    int32_t type, fieldNumber, oper;
    const char *varName, *ssl;
  };
  // Trace of the first case: CHECK_STAT is type 1, so CheckType1 names section Stat; strength is
  // field 1, so Item1SSLEnum there gives ST; >= is operator 5; the template stat(%s) %eval%
  // %value% then yields stat(ST) >= 5. Types 4 to 7 put the field word itself into VarName and the
  // slot. Lower-case check_stat matches no check word, so it gets type 0 and the Unknown section,
  // which has no Item1SSLEnum and leaves the slot empty. The Item template has no %eval% or
  // %value%, so the comparison is dropped.
  const Case cases[] = {
      {"CHECK_STAT", "strength", ">=", "5", 1, 1, 5, "", "stat(ST) >= 5"},
      {"CHECK_STAT", "luck", "<", "3", 1, 7, 4, "", "stat(LU) < 3"},
      {"CHECK_SKILL", "first_aid", ">", "40", 2, 7, 3, "", "skill(FIRST_AID) > 40"},
      {"CHECK_MONEY", "dude_caps", "==", "100", 3, 1, 1, "", "caps() == 100"},
      {"GLOBAL_VARIABLE", "my_var", "!=", "0", 4, 0, 2, "my_var", "gvar(my_var) != 0"},
      {"GLOBAL_VARIABLE", "strength", "==", "1", 4, 1, 1, "strength", "gvar(strength) == 1"},
      {"LOCAL_VARIABLE", "LVAR_Herebefore", "==", "1", 5, 0, 1, "LVAR_Herebefore", "lvar(LVAR_Herebefore) == 1"},
      {"SCRIPT_VARIABLE", "svar", "<=", "\"a\\\"b\"", 6, 0, 6, "svar", "svar <= \"a\\\"b\""},
      {"PLAYER_HAS_ITEM", "PID_STIMPAK", ">", "0", 7, 0, 3, "PID_STIMPAK", "has(PID_STIMPAK)"},
      {"check_stat", "strength", "==", "1", 0, 1, 1, "", "unknown() == 1"},
      {"BOGUS", "nothing", "==", "1", 0, 0, 1, "", "unknown(none) == 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.check) + " " + c.field);
    ASSERT_EQ(Add(c.check, c.field, c.op, c.value), ConditionStore::Stored);
    const condition& cond = Last();
    EXPECT_EQ(cond.CheckType, c.type);
    EXPECT_EQ(cond.FieldNumber, c.fieldNumber);
    EXPECT_EQ(cond.Operator, c.oper);
    EXPECT_EQ(cond.VarName, c.varName);
    EXPECT_EQ(cond.Value, c.value);
    EXPECT_EQ(cond.SSLText, c.ssl);
  }
  // Every case counts as stored, type 0 ones included.
  EXPECT_EQ(option_->ConditionCount, static_cast<int32_t>(std::size(cases)));
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(ConditionBuilder, ConditionWithoutComparisonOrLinkTakesTheLastOnes) {
  Add("CHECK_STAT", "strength", ">=", "5", 1);
  Add("GLOBAL_VARIABLE", "GVAR_X");
  const condition& second = Last();
  // The second condition gave neither comparison nor link, so it takes >= 5 and link 1 from the
  // first.
  EXPECT_EQ(second.Operator, 5);
  EXPECT_EQ(second.Value, "5");
  EXPECT_EQ(second.LinkNext, 1);
  EXPECT_EQ(second.SSLText, "gvar(GVAR_X) >= 5");
  Add("CHECK_STAT", "luck", "!=", "\"x\"", 2);
  Add("SCRIPT_VARIABLE", "v");
  EXPECT_EQ(Last().Operator, 2);
  EXPECT_EQ(Last().Value, "\"x\"");
  EXPECT_EQ(Last().LinkNext, 2);
}

TEST_F(ConditionBuilder, NoComparisonYetGivesEmptyOperatorAndValue) {
  // No comparison was ever set: operator 0 and an empty value make %eval% and %value% empty, and
  // the spaces around them stay, giving two trailing spaces.
  Add("CHECK_STAT", "strength");
  EXPECT_EQ(Last().Operator, 0);
  EXPECT_TRUE(Last().Value.Empty());
  EXPECT_EQ(Last().LinkNext, 0);
  EXPECT_EQ(Last().SSLText, "stat(ST)  ");
}

TEST_F(ConditionBuilder, TemplatesThatCannotBeFormattedShowTheBoxAndGiveNoText) {
  struct Case {
    const char *name, *command, *value;
  };
  // Each template has a repeated %value% or %eval%, a second %s or a %d slot. The condition is
  // still stored; only its text stays empty and one box is shown.
  const Case cases[] = {
      {"value twice", "%s %eval% %value% or %value%", "5"},
      {"eval twice", "%s %eval% %value% %eval%", "5"},
      {"second slot", "%s %eval% %value% %s", "5"},
      {"number slot", "%d %eval% %value%", "5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh ini for each case, so Stat has only the template under test.
    ConditionsIni = platform::IniFile::FromText(std::string("[Main]\r\nCheckType1=Stat\r\n[Stat]\r\nSSLCommand=") +
                                                c.command + "\r\nItem1SSLEnum=ST\r\n");
    boxes_.clear();
    ASSERT_EQ(Add("CHECK_STAT", "strength", "==", c.value), ConditionStore::Stored);
    EXPECT_TRUE(Last().SSLText.Empty());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, kFormatFailure);
    EXPECT_EQ(boxes_[0].icon, platform::MsgIcon::Error);
    EXPECT_EQ(boxes_[0].buttons, platform::MsgButtons::Ok);
  }
}

// Conditions of one kind (check, item, comparison, value) share one text; every other part of
// the kind gives its own. A build that fails is kept by nothing: each condition shows its box.
TEST_F(ConditionBuilder, ConditionsOfOneKindShareTheirText) {
  Add("CHECK_STAT", "strength", ">=", "5");
  // Kept to compare storage: equal Data() pointers show two conditions hold the very same text,
  // not merely equal texts.
  const CountedText first = Last().SSLText;
  Add("CHECK_STAT", "strength", ">=", "5");
  EXPECT_EQ(Last().SSLText.Data(), first.Data());
  Add("GLOBAL_VARIABLE", "GVAR_X", "==", "7", 1);
  const condition global = Last();
  Add("GLOBAL_VARIABLE", "GVAR_X", "==", "7", 2);
  EXPECT_EQ(Last().VarName.Data(), global.VarName.Data());
  EXPECT_EQ(Last().Value.Data(), global.Value.Data());
  EXPECT_EQ(Last().SSLText.Data(), global.SSLText.Data());
  EXPECT_EQ(Last().LinkNext, 2);  // the link is each condition's own
  EXPECT_EQ(global.LinkNext, 1);
  const struct {
    const char *check, *field, *op, *value, *ssl;
  } others[] = {
      {"CHECK_STAT", "strength", ">=", "50", "stat(ST) >= 50"},
      {"CHECK_STAT", "strength", ">", "5", "stat(ST) > 5"},
      {"CHECK_STAT", "luck", ">=", "5", "stat(LU) >= 5"},
      {"CHECK_SKILL", "strength", ">=", "5", "skill() >= 5"},
      {"GLOBAL_VARIABLE", "strength", ">=", "5", "gvar(strength) >= 5"},
      {"SCRIPT_VARIABLE", "s", ">=", "\"5\"", "s >= \"5\""},
      {"SCRIPT_VARIABLE", "s5", ">=", "", "s5 >= "},
  };
  for (const auto& c : others) {
    SCOPED_TRACE(c.ssl);
    Add(c.check, c.field, c.op, c.value);
    EXPECT_EQ(Last().SSLText, c.ssl);
    EXPECT_NE(Last().SSLText.Data(), first.Data());
  }
  const condition& cond = Last();
  // Checking the condition through ConditionScript gives the same result as checking its SSL text
  // directly.
  EXPECT_EQ(ConditionScript(cond).TermFault(), ddf::DdfConditionTermFault(cond.SSLText.View()));
  EXPECT_EQ(ConditionToSSL(*option_->Conditions[0]), "stat(ST) >= 5");
  EXPECT_TRUE(boxes_.empty());

  // With a %d template every build fails; the second identical condition shows its box again,
  // since a failed build is not kept for reuse.
  ConditionsIni = platform::IniFile::FromText("[Main]\r\nCheckType1=Stat\r\n[Stat]\r\nSSLCommand=%d %eval% %value%\r\n");
  Add("CHECK_STAT", "strength", "==", "1");
  Add("CHECK_STAT", "strength", "==", "1");
  EXPECT_TRUE(Last().SSLText.Empty());
  EXPECT_EQ(boxes_.size(), 2u);
}

// Only the template's own directives are formatted: the operator and the value go into the
// expression as the file wrote them, a string as a script string that holds the same text.
TEST_F(ConditionBuilder, ValuesGoIntoTheExpressionAsWritten) {
  // The template's %% is its own directive and becomes a single %, while a % inside the value is
  // never read as a directive.
  ConditionsIni = platform::IniFile::FromText(
      "[Main]\r\nCheckType6=Script\r\n[Script]\r\nSSLCommand=(%s * 100 %%) %eval% %value%\r\n");
  struct Case {
    const char* value;  // as the file wrote it
    const char* ssl;
  } cases[] = {
      {"\"50%\"", "(rate * 100 %) == \"50%\""},
      {"\"%0:s\"", "(rate * 100 %) == \"%0:s\""},
      {"\"%s %d %% %-5.2s %\"", "(rate * 100 %) == \"%s %d %% %-5.2s %\""},
      {"\"%eval% %value%\"", "(rate * 100 %) == \"%eval% %value%\""},
      {"\"a\\\"\"", "(rate * 100 %) == \"a\\\"\""},
      {"\"say \\\"hi\\\"; x\"", "(rate * 100 %) == \"say \\\"hi\\\"; x\""},
      {"\"two\\nlines\"", "(rate * 100 %) == \"two\\nlines\""},
      {"\"C:\\dir\"", "(rate * 100 %) == \"C:\\\\dir\""},
      {"\"tab\\t\"", "(rate * 100 %) == \"tab\t\""},
      {"\"\"", "(rate * 100 %) == \"\""},
      {"50", "(rate * 100 %) == 50"},
      {"-7", "(rate * 100 %) == -7"},
  };
  // A quoted value is unquoted and escaped again for the script. In C:\dir the \d is no escape, so
  // unquoting keeps the backslash and escaping doubles it. A \t becomes a tab that stays a tab. A
  // \n becomes CR LF, which is written back as \n. Unquoted numbers such as 50 and -7 pass through
  // unchanged.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Add("SCRIPT_VARIABLE", "rate", "==", c.value);
    EXPECT_EQ(Last().Value, c.value);
    EXPECT_EQ(Last().SSLText, c.ssl);
  }
  EXPECT_TRUE(boxes_.empty());
}

// Each kind's entries are looked up once per ini contents: a change to the ini is seen at once.
TEST_F(ConditionBuilder, AChangedIniGivesTheNewTemplates) {
  Add("CHECK_STAT", "strength", "==", "1");
  EXPECT_EQ(Last().SSLText, "stat(ST) == 1");
  ConditionsIni->WriteString("Stat", "SSLCommand", "st(%s)%eval%%value%");
  ConditionsIni->WriteString("Stat", "Item1SSLEnum", "STR");
  Add("CHECK_STAT", "strength", "==", "1");
  EXPECT_EQ(Last().SSLText, "st(STR)==1");
  // Pointing CheckType1 at Skill makes stat checks use the Skill section: luck is field 7, and
  // Item7SSLEnum there gives FIRST_AID.
  ConditionsIni->WriteString("Main", "CheckType1", "Skill");
  Add("CHECK_STAT", "luck", "<", "3");
  EXPECT_EQ(Last().SSLText, "skill(FIRST_AID) < 3");
  const platform::IniFile copy = *ConditionsIni;
  ConditionsIni = platform::IniFile::FromText(kTestIni);
  Add("CHECK_STAT", "luck", "<", "3");
  EXPECT_EQ(Last().SSLText, "stat(LU) < 3");
  ConditionsIni = copy;  // the contents of before come back
  Add("CHECK_STAT", "strength", "==", "1");
  // The restored contents still send type 1 to Skill, which has no Item1SSLEnum, so strength gives
  // an empty slot.
  EXPECT_EQ(Last().SSLText, "skill() == 1");
}

TEST_F(ConditionBuilder, MissingEntriesGiveEmptyParts) {
  // Section and key names are matched regardless of case: [main], checkTYPE1, [STAT] and
  // sslcommand are all found.
  ConditionsIni = platform::IniFile::FromText(
      "[main]\r\ncheckTYPE1=Stat\r\n[STAT]\r\nsslcommand=x(%s)%eval%%value%\r\n");
  Add("CHECK_STAT", "strength", "==", "1");  // no item word for field 1
  EXPECT_EQ(Last().SSLText, "x()==1");
  Add("CHECK_SKILL", "sneak", "==", "1");  // no section for check type 2
  EXPECT_TRUE(Last().SSLText.Empty());
  ConditionsIni.reset();  // no ini at all: no templates
  Add("CHECK_STAT", "strength", "==", "1");
  EXPECT_TRUE(Last().SSLText.Empty());
  // Missing templates and a missing ini give empty text without a box; only a template that cannot
  // be formatted raises one.
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(ConditionBuilder, TemplateWithoutEvalOrSlotIgnoresThem) {
  ConditionsIni = platform::IniFile::FromText("[Main]\r\nCheckType1=Stat\r\n[Stat]\r\nSSLCommand=fixed %value%\r\n");
  Add("CHECK_STAT", "strength", ">=", "5");
  EXPECT_EQ(Last().SSLText, "fixed 5");
}

TEST_F(ConditionBuilder, FullConditionTableRefusesTheCondition) {
  // Exactly MaxConditions fit; the next is refused and the count stays at the maximum.
  for (int32_t i = 0; i < MaxConditions; ++i) ASSERT_EQ(Add("CHECK_STAT", "luck", "==", "1"), ConditionStore::Stored);
  EXPECT_EQ(Add("CHECK_STAT", "luck", "==", "1"), ConditionStore::TableFull);
  EXPECT_EQ(option_->ConditionCount, MaxConditions);
}

TEST_F(ConditionBuilder, NoOptionBeingReadStoresNothing) {
  CurrentDialog.NodeCount = MaxNodes;  // the node table is full
  EXPECT_EQ(Add("CHECK_STAT", "luck", "==", "1"), ConditionStore::NoOption);
  CurrentDialog.NodeCount = 0;
  node_->OptionCount = MaxOptions;
  EXPECT_EQ(Add("CHECK_STAT", "luck", "==", "1"), ConditionStore::NoOption);
  node_->OptionCount = 0;
  // With either count at its maximum there is no option to receive the condition, so option 0 gets
  // nothing.
  EXPECT_EQ(option_->ConditionCount, 0);
}

// The shipped conditions.ini gives expressions of the game's script language.
TEST_F(ConditionBuilder, ShippedIniBuildsScriptExpressions) {
  // The shipped ini is read from share under ZOR_SOURCE_DIR; the test stops at once if it is
  // absent.
  const std::string path = std::string(ZOR_SOURCE_DIR) + "/share/conditions.ini";
  ASSERT_TRUE(platform::FileExists(path));
  ConditionsIni = platform::IniFile(path);
  struct Case {
    const char *check, *field, *op, *value, *ssl;
  };
  const Case cases[] = {
      {"CHECK_STAT", "strength", ">=", "5", "get_critter_stat(dude_obj, STAT_st) >= 5"},
      {"CHECK_STAT", "intelligence", "<", "4", "get_critter_stat(dude_obj, STAT_iq) < 4"},
      {"CHECK_STAT", "cur_hp", "<", "10", "get_critter_stat(dude_obj, STAT_current_hp) < 10"},
      {"CHECK_STAT", "max_hp", ">", "30", "get_critter_stat(dude_obj, STAT_max_hp) > 30"},
      {"CHECK_SKILL", "speech", ">", "75", "has_skill(dude_obj, SKILL_SPEECH) > 75"},
      {"CHECK_SKILL", "outdoorsman", ">=", "50", "has_skill(dude_obj, SKILL_OUTDOORSMAN) >= 50"},
      {"CHECK_MONEY", "dude_caps", ">=", "100", "item_caps_total(dude_obj) >= 100"},
      {"GLOBAL_VARIABLE", "GVAR_DEN_GANGWAR", "==", "2", "global_var(GVAR_DEN_GANGWAR) == 2"},
      {"LOCAL_VARIABLE", "LVAR_Herebefore", "==", "0", "local_var(LVAR_Herebefore) == 0"},
      {"SCRIPT_VARIABLE", "told_story", "!=", "\"yes\"", "told_story != \"yes\""},
      {"PLAYER_HAS_ITEM", "PID_STIMPAK", ">", "0", "obj_is_carrying_obj_pid(dude_obj, PID_STIMPAK) > 0"},
      // never true, and still a term that the dialogue text's grammar reads
      {"CHECK_WHATEVER", "strength", "==", "1", "dude_obj == 0"},
  };
  for (const Case& c : cases) {
    Add(c.check, c.field, c.op, c.value);
    EXPECT_EQ(Last().SSLText, c.ssl) << c.check << " " << c.field;
  }
  // Every stat and skill field has its script word.
  for (int32_t type : {1, 2}) {
    // The section name for each type is read from Main, so the check follows wherever the ini
    // points the type.
    const std::string section = ConditionsIni->ReadString("Main", "CheckType" + std::to_string(type), "");
    // 14 stat fields and 18 skill fields, as many as the field word table in condcheck.cpp numbers
    // for each kind.
    for (int32_t field = 1; field <= (type == 1 ? 14 : 18); ++field)
      EXPECT_FALSE(ConditionsIni->ReadString(section, "Item" + std::to_string(field) + "SSLEnum", "").empty())
          << section << " " << field;
  }
  EXPECT_TRUE(boxes_.empty());
}

}  // namespace
}  // namespace zor
