#pragma once
// The scanner of ZOR dialogue files: token automaton and keyword table on top of the newer parser
// runtime. Keywords match in any case; token texts keep their case. A '#' that begins a token
// starts a pragma line, which the grammar skips.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "zor/CocoBase.h"

namespace zor {

// ZOR token numbers. Keep in step with ZorTokenNames: one entry per number, in this order.
enum TZorToken : int32_t {
  zkEOF = 0,
  zkIdentifier = 1,
  zkInteger = 2,
  zkFloat = 3,
  zkString = 4,
  zkHexLiteral = 5,  // '$' and letters or digits
  zkEqual = 6,         // ==
  zkNotEqual = 7,      // !=
  zkLess = 8,          // <
  zkGreater = 9,       // >
  zkGreaterEqual = 10, // >=
  zkLessEqual = 11,    // <=
  zkLinkNext = 12,
  zkNone = 13,
  zkAnd = 14,
  zkOr = 15,
  zkInt = 16,
  zkAssign = 17,  // =
  zkLinkFlags = 18,
  zkSkillCheck = 19,
  zkCustomProc = 20,
  zkReaction = 21,
  zkReactionBad = 22,
  zkReactionNeutral = 23,
  zkReactionGood = 24,
  zkGender = 25,
  zkFemale = 26,
  zkMale = 27,
  zkPlayerText = 28,
  zkLinkTo = 29,
  zkConditions = 30,
  zkLBrace = 31,
  zkComma = 32,
  zkRBrace = 33,
  zkNotes = 34,
  zkFloatNode = 35,
  zkSsl = 36,
  zkVarParam = 37,
  zkEval = 38,
  zkValueToCheck = 39,
  zkIniIndex = 40,
  zkLink = 41,
  zkCond = 42,
  zkTargetNode = 43,
  zkStartConditions = 44,
  zkDefaultCondition = 45,
  zkSemicolon = 46,
  zkAssociateNode = 47,
  zkExecScriptCode = 48,
  zkImport = 49,
  zkLocal = 50,
  zkExport = 51,
  zkVar = 52,
  zkVars = 53,
  zkDefineSkillCheck = 54,
  zkSkillNum = 55,
  zkDifficultyModifier = 56,
  zkOnSuccess = 57,
  zkArrow = 58,  // =>
  zkOnFailure = 59,
  zkNode = 60,
  zkIsWtg = 61,
  zkTrue = 62,
  zkFalse = 63,
  zkInsertCustomCode = 64,
  zkNpcText = 65,
  zkNpcFemaleText = 66,
  zkOptions = 67,
  zkTimeEvent = 68,
  zkFixedParamName = 69,
  zkEnum = 70,
  zkIsRandomInterval = 71,
  zkIntervalMin = 72,
  zkIntervalMax = 73,
  zkInterval = 74,
  zkCode = 75,
  zkDefaultEvent = 76,
  zkNpcName = 77,
  zkLocation = 78,
  zkDescription = 79,
  zkUnknownDesc = 80,
  zkKnownDesc = 81,
  zkDetailedDesc = 82,
  zkNoToken = 83,  // text that forms no token; the highest token number of the lexis
  zkPragma = 84,   // a line from '#' on; above the lexis, so the grammar skips it
};

constexpr int32_t ZorMaxToken = zkNoToken;
constexpr int32_t ZorTokenCount = zkPragma + 1;

// Token names as the error texts print them before " expected": keywords and symbols in double
// quotes ("\"NODE\""). Entry 83 is "not", which makes its error text "not expected"; entry 84,
// the pragma, has no error text.
extern const char* const ZorTokenNames[ZorTokenCount];

class TZORScanner : public TCocoRScanner {
 public:
  // Keyword table (65 entries), CharReader := ReadCharUpper, start states.
  TZORScanner();

  void ScanToken(int32_t& sym) override;

 private:
  // CheckKeyword for the runtime's readers: the token's bytes folded and compared with the few
  // keywords of its length, first and last character, found through a small hash table built
  // from the keyword table's own words.
  void CheckZorKeyword(int32_t& sym) const;
  // The automaton's work for the tokens most of a dialogue is made of, an identifier or a string
  // on one line, done on the buffer's bytes at once for the runtime's readers,
  // with the state left exactly as the automaton leaves it. False, with nothing changed, for a
  // token it leaves to the automaton.
  bool ScanQuickly(int32_t state, int32_t& sym);
  static constexpr size_t kBucketSize = 4;
  static size_t KeywordBucket(size_t length, uint8_t first, uint8_t last) {
    return (length * 37 + first * 11 + last) & 255;
  }
  std::array<std::array<int16_t, kBucketSize>, 256> keywordBuckets_{};  // tokens, 0 ends a bucket
  std::array<int32_t, ZorTokenCount> keywordLengths_{};  // of each keyword's word
  bool bucketsFull_ = false;  // a bucket could not take its words: CheckKeyword does the work
};

// The value of a ZOR string token: from after the first quote (from the first character when
// there is none) up to the next unescaped quote or the end; backslash escapes quote, t (TAB) and
// n (CR LF); any other backslash stays and the character after it is read normally.
std::string UnquoteZorString(std::string_view text);
// The same value as a view: of text when no escape changes it, else of scratch, which holds it.
std::string_view UnquoteZorStringView(std::string_view text, std::string& scratch);

}  // namespace zor
