/*
 * Tests for the condition word tables, the operator lookups and the opening of the conditions ini.
 * Each lookup test mixes the table's own words with near misses that must give 0, and also checks
 * the table size. The ini test writes a file into a fresh temporary folder, opens it, then reopens
 * from a path with no file. At the end it resets the process-wide ConditionsIni and deletes the
 * folder.
 */
#include "zor/condcheck.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/files.h"
#include "platform/testsupport.h"

namespace zor {
namespace {

// The near misses show that matching is exact: another case, a trailing space, the empty word and
// a bare prefix all give 0.
TEST(CheckWords, GiveTheirCheckTypes) {
  struct Case {
    const char* word;
    int32_t type;
  };
  const Case cases[] = {
      {"CHECK_STAT", 1},      {"CHECK_SKILL", 2},     {"CHECK_MONEY", 3},     {"GLOBAL_VARIABLE", 4},
      {"LOCAL_VARIABLE", 5},  {"SCRIPT_VARIABLE", 6}, {"PLAYER_HAS_ITEM", 7}, {"check_stat", 0},
      {"Check_Skill", 0},     {"CHECK_STAT ", 0},     {"", 0},                {"CHECK", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckTypeOfWord(c.word), c.type) << c.word;
  EXPECT_EQ(CheckWords().size(), 7u);
}

// Numbers repeat across groups: "dude_caps", "strength" and "small_guns" all give 1. The size 33
// is 1 money word, 14 stat words and 18 skill words.
TEST(FieldWords, GiveTheirNumbersWhateverTheCheck) {
  struct Case {
    const char* word;
    int32_t number;
  };
  const Case cases[] = {
      {"dude_caps", 1},       {"strength", 1},       {"perception", 2},      {"endurance", 3},
      {"charisma", 4},        {"intelligence", 5},   {"agility", 6},         {"luck", 7},
      {"armor_class", 8},     {"carry_amount", 9},   {"healing_rate", 10},   {"max_hp", 11},
      {"cur_hp", 12},         {"cur_rad_lev", 13},   {"cur_poison_lev", 14}, {"small_guns", 1},
      {"big_guns", 2},        {"energy_weapons", 3}, {"unarmed_combat", 4},  {"melee_combat", 5},
      {"throwing", 6},        {"first_aid", 7},      {"doctor", 8},          {"sneak", 9},
      {"lockpick", 10},       {"steal", 11},         {"traps", 12},          {"science", 13},
      {"repair", 14},         {"speech", 15},        {"barter", 16},         {"gambling", 17},
      {"outdoorsman", 18},    {"Strength", 0},       {"GVAR_X", 0},          {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(FieldNumberOfWord(c.word), c.number) << c.word;
  EXPECT_EQ(FieldWords().size(), 33u);
}

TEST(Operators, TextAndCodeMapBothWays) {
  const char* texts[] = {"==", "!=", ">", "<", ">=", "<="};
  // Codes index texts from 1, so code 1 pairs with "==" and code 6 with "<=". Each pass checks
  // both directions and that the preset "old" is overwritten.
  for (int32_t code = 1; code <= 6; ++code) {
    EXPECT_EQ(OperatorOfText(texts[code - 1]), code);
    std::string text = "old";
    ComparisonOperatorText(code, text);
    EXPECT_EQ(text, texts[code - 1]);
  }
  // Only the six exact texts count; "=" and the reversed "=>" are not accepted.
  EXPECT_EQ(OperatorOfText(""), 0);
  EXPECT_EQ(OperatorOfText("="), 0);
  EXPECT_EQ(OperatorOfText("=>"), 0);
  // Codes outside 1..6, including 0 and negatives, must leave the preset text untouched.
  for (int32_t code : {0, 7, -1}) {
    std::string text = "kept";
    ComparisonOperatorText(code, text);
    EXPECT_EQ(text, "kept") << code;
  }
}

TEST(ConditionsIni, OpensTheFileInTheInstallFolder) {
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "zor_condcheck_XXXXXX").string();
  // pattern's buffer is handed to the call, and pattern is then read as the path of the folder it
  // made.
  ASSERT_NE(platform::testing::MakeTempFolder(pattern.data()), nullptr);
  const fs::path folder = pattern;
  platform::WriteFileBytes((folder / "conditions.ini").string(), "[Main]\r\nCheckType1=Stat\r\n");
  OpenConditionsIni(folder.string());
  ASSERT_TRUE(ConditionsIni.has_value());
  // Section and key are asked in lower case but were written as "Main" and "CheckType1", so this
  // lookup ignores the case of names.
  EXPECT_EQ(ConditionsIni->ReadString("main", "checktype1", ""), "Stat");
  // Reopening replaces the held file; with nothing at that path, the earlier value is gone.
  OpenConditionsIni((folder / "missing").string());  // a missing file reads as empty
  EXPECT_EQ(ConditionsIni->ReadString("Main", "CheckType1", ""), "");
  ConditionsIni.reset();
  fs::remove_all(folder);
}

}  // namespace
}  // namespace zor
