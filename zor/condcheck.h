#pragma once
// Classification of option conditions: the check words, field words and comparison operators, and
// the open conditions ini whose templates turn a condition into a script expression.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/ini.h"

namespace zor {

// The open "conditions.ini"; empty until OpenConditionsIni, and then kept for the whole process.
extern std::optional<platform::IniFile> ConditionsIni;
// Opens "conditions.ini" in the install folder; a missing file reads as empty.
void OpenConditionsIni(const std::string& installPath);

struct WordNumber {
  std::string_view Word;
  int32_t Number;
};

// "CHECK_STAT" 1 ... "PLAYER_HAS_ITEM" 7.
std::span<const WordNumber> CheckWords();
// Stat, money and skill words with their numbers 1..18.
std::span<const WordNumber> FieldWords();
// "==" 1 ... "<=" 6.
std::span<const WordNumber> OperatorTexts();

// Exact, case-sensitive lookups; 0 for a word that is not in the table.
int32_t CheckTypeOfWord(std::string_view word);
int32_t FieldNumberOfWord(std::string_view word);
int32_t OperatorOfText(std::string_view text);

// The compared value of a condition as a script expression takes it: a string of the dialogue
// file, its own escapes read, becomes a script string holding the same text, whatever the file
// wrote; a number (any other value) stays as written, without a leading "+", which the script
// language does not read.
std::string ConditionValueScriptText(std::string_view value);

// For the operator codes 1 to 6 sets text to the operator's text; any other code leaves it as it is.
void ComparisonOperatorText(int32_t code, std::string& text);

}  // namespace zor
