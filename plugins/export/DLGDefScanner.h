#pragma once
// The scanner of the older DDF dialect that the export plug-in writes and reads: fewer keywords,
// "+" always a symbol, no braces, strings without escapes, and lines from "#" to the next CR
// skipped. It runs the current dialect's automaton on a lexis of its own.
#include <cstdint>
#include <string>

#include "ddf/DLGDefScanner.h"

namespace osprey {

// Token numbers of the older dialect. Keep in step with OldDdfTokenNames: one entry per number,
// in this order.
enum TOldDdfToken : int32_t {
  tkEOF = 0,
  tkIdentifier = 1,
  tkInteger = 2,
  tkFloat = 3,
  tkString = 4,
  tkHexLiteral = 5,  // '$' and letters or digits
  tkMsgOutputName = 6,
  tkAssign = 7,  // =
  tkScrOutputName = 8,
  tkScriptTemplate = 9,
  tkScriptId = 10,
  tkNpcName = 11,
  tkDescription = 12,
  tkLocation = 13,
  tkDescProc = 14,
  tkBegin = 15,
  tkSemicolon = 16,
  tkUnknown = 17,
  tkKnown = 18,
  tkDetailed = 19,
  tkEnd = 20,
  tkDialogue = 21,
  tkColon = 22,
  tkPlus = 23,
  tkLParen = 24,
  tkComma = 25,
  tkRParen = 26,
  tkEqual = 27,         // ==
  tkNotEqual = 28,      // !=
  tkLess = 29,          // <
  tkGreater = 30,       // >
  tkGreaterEqual = 31,  // >=
  tkLessEqual = 32,     // <=
  tkAnd = 33,
  tkOr = 34,
  tkPlayer = 35,
  tkLBracket = 36,
  tkInt = 37,
  tkRBracket = 38,
  tkReaction = 39,
  tkBad = 40,
  tkNeutral = 41,
  tkGood = 42,
  tkCondition = 43,
  tkGoto = 44,
  tkArrow = 45,  // =>
  tkUseAction = 46,
  tkNotes = 47,
  tkStartNum = 48,
  tkNpc = 49,
  tkFemale = 50,
  tkRandomFloats = 51,
  tkCase = 52,
  tkEndCase = 53,
  tkStartNodes = 54,
  tkDefaultNode = 55,
  tkNoToken = 56,      // text that forms no token; the highest terminal
  tkSkippedLine = 57,  // "#" up to the next CR; skipped by the grammar's NextToken
};

constexpr int32_t OldDdfMaxToken = tkNoToken;
constexpr int32_t OldDdfTokenCount = OldDdfMaxToken + 1;

// Token names as the error texts print them before " expected": keywords and symbols in double
// quotes. Entry 56 is "not", which makes its error text "not expected".
extern const char* const OldDdfTokenNames[OldDdfTokenCount];

// The lexis of the older dialect.
extern const ddf::TDdfLexis OldDdfLexis;

class TDLGDefScanner : public ddf::TDLGDefScanner {
 public:
  // Keyword table (34 entries), CharReader := ReadCharUpper, start states.
  TDLGDefScanner();
};

// The value of a string token of this dialect: the characters after the first quote up to the
// next quote that no backslash escapes, with the escapes that the export writes resolved, as in
// the current dialect: backslash and quote, two backslashes, backslash and n (CR LF).
std::string UnquoteDdfString(const std::string& text);

}  // namespace osprey
