/*
 * Maps the words of a dialogue condition to numbers and back. Check words, field words and
 * comparison operators each have a fixed table, searched in order for an exact, case-sensitive
 * match, with 0 for a word not in the table. It also holds the conditions ini opened from the
 * install path, and turns a value as the dialogue file wrote it into script text.
 */
#include "zor/condcheck.h"

#include "ddf/OutputEscapes.h"
#include "platform/files.h"
#include "zor/ZORScanner.h"

namespace zor {

// Empty until OpenConditionsIni runs or a caller assigns it; the tests show an empty one yields no
// templates.
std::optional<platform::IniFile> ConditionsIni;

void OpenConditionsIni(const std::string& installPath) {
  ConditionsIni.emplace(platform::JoinPath(platform::NativePath(installPath), "conditions.ini"));
}

namespace {

// Check types 1 to 7; a word not found gets 0, which the ini's CheckType0 entry names.
constexpr WordNumber CheckWordTable[] = {
    {"CHECK_STAT", 1},      {"CHECK_SKILL", 2},    {"CHECK_MONEY", 3},     {"GLOBAL_VARIABLE", 4},
    {"LOCAL_VARIABLE", 5},  {"SCRIPT_VARIABLE", 6}, {"PLAYER_HAS_ITEM", 7},
};

// "dude_caps" and "strength" share 1: money has one field, stats and skills count from 1 each.
constexpr WordNumber FieldWordTable[] = {
    {"dude_caps", 1},       {"strength", 1},       {"perception", 2},      {"endurance", 3},
    {"charisma", 4},        {"intelligence", 5},   {"agility", 6},         {"luck", 7},
    {"armor_class", 8},     {"carry_amount", 9},   {"healing_rate", 10},   {"max_hp", 11},
    {"cur_hp", 12},         {"cur_rad_lev", 13},   {"cur_poison_lev", 14}, {"small_guns", 1},
    {"big_guns", 2},        {"energy_weapons", 3}, {"unarmed_combat", 4},  {"melee_combat", 5},
    {"throwing", 6},        {"first_aid", 7},      {"doctor", 8},          {"sneak", 9},
    {"lockpick", 10},       {"steal", 11},         {"traps", 12},          {"science", 13},
    {"repair", 14},         {"speech", 15},        {"barter", 16},         {"gambling", 17},
    {"outdoorsman", 18},
};

// Codes 1 to 6 in this order; 0 means no comparison.
constexpr WordNumber OperatorTable[] = {
    {"==", 1}, {"!=", 2}, {">", 3}, {"<", 4}, {">=", 5}, {"<=", 6},
};

// Linear search returning the first exact match, so "Strength" gives 0 while "strength" gives 1.
int32_t NumberOf(std::span<const WordNumber> table, std::string_view word) {
  for (const WordNumber& entry : table)
    if (entry.Word == word) return entry.Number;
  return 0;
}

}  // namespace

std::span<const WordNumber> CheckWords() { return CheckWordTable; }
std::span<const WordNumber> FieldWords() { return FieldWordTable; }
std::span<const WordNumber> OperatorTexts() { return OperatorTable; }

int32_t CheckTypeOfWord(std::string_view word) { return NumberOf(CheckWordTable, word); }
int32_t FieldNumberOfWord(std::string_view word) { return NumberOf(FieldWordTable, word); }
int32_t OperatorOfText(std::string_view text) { return NumberOf(OperatorTable, text); }

std::string ConditionValueScriptText(std::string_view value) {
  // The script language has no unary plus: ">=+5" is no expression there.
  if (value.size() > 1 && value.front() == '+') value.remove_prefix(1);
  // A lone "+" is kept because it is one character; any value not opening with a quote, such as
  // -7, is returned as written.
  if (value.empty() || value.front() != '"') return std::string(value);
  // The written "a\"b" decodes to a"b and is escaped back to "a\"b" for the script.
  return "\"" + ddf::EscapeSslString(UnquoteZorString(value)) + "\"";
}

// Reverse lookup: code 5 gives >=. A code with no entry, 0 included, leaves text as it was.
void ComparisonOperatorText(int32_t code, std::string& text) {
  for (const WordNumber& entry : OperatorTable)
    if (entry.Number == code) {
      text = entry.Word;
      return;
    }
}

}  // namespace zor
