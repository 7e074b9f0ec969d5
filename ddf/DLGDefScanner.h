#pragma once
// The scanner of DDF text: character classes, token automaton and keyword table on top of the
// parser runtime. Keywords match in any case; token texts keep their case.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ddf/CocoBase.h"

namespace ddf {

// DDF token numbers. Keep in step with DdfTokenNames: one entry per number, in this order.
enum TDdfToken : int32_t {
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
  tkAddSkillCheck = 21,
  tkLBrace = 22,
  tkField = 23,
  tkModifier = 24,
  tkOnSuccess = 25,
  tkArrow = 26,  // =>
  tkOnFailure = 27,
  tkRBrace = 28,
  tkImport = 29,
  tkExport = 30,
  tkLocal = 31,
  tkVariable = 32,
  tkComma = 33,
  tkDialogue = 34,
  tkColon = 35,
  tkTimeEvent = 36,
  tkInterval = 37,
  tkMinus = 38,
  tkCode = 39,
  tkTimedEventsBlock = 40,
  tkDefaultEvent = 41,
  tkPlus = 42,
  tkAddMsg = 43,
  tkMessages = 44,
  tkLParen = 45,
  tkRParen = 46,
  tkEqual = 47,         // ==
  tkNotEqual = 48,      // !=
  tkLess = 49,          // <
  tkGreater = 50,       // >
  tkGreaterEqual = 51,  // >=
  tkLessEqual = 52,     // <=
  tkAnd = 53,
  tkOr = 54,
  tkPlayer = 55,
  tkLBracket = 56,
  tkInt = 57,
  tkRBracket = 58,
  tkReaction = 59,
  tkBad = 60,
  tkNeutral = 61,
  tkGood = 62,
  tkCondition = 63,
  tkGoto = 64,
  tkUseAction = 65,
  tkNotes = 66,
  tkCustomCode = 67,
  tkAddNewProc = 68,
  tkStartNum = 69,
  tkNpc = 70,
  tkFemale = 71,
  tkRandomFloats = 72,
  tkCase = 73,
  tkEndCase = 74,
  tkStartNodes = 75,
  tkDefaultNode = 76,
  tkNoToken = 77,  // text that forms no token; the highest token number of the lexis
};

constexpr int32_t DdfMaxToken = tkNoToken;
constexpr int32_t DdfTokenCount = DdfMaxToken + 1;

// Token names as the error texts print them before " expected": keywords and symbols in double
// quotes ("\"BEGIN\""). Entry 77 is "not", which makes its error text "not expected".
extern const char* const DdfTokenNames[DdfTokenCount];

// The token numbers and rules of one DDF dialect's lexis. The current dialect and the export
// plug-in's older one run the same automaton; this record says where they differ.
struct TDdfLexis {
  static constexpr int32_t kNone = -1;  // the character begins no token of its own

  const char* const* TokenNames;  // the dialect's token names; keywords are the quoted words
  int32_t FirstKeyword, LastKeyword;  // the range of TokenNames that holds the keywords
  int32_t Identifier, Integer, Float, String, HexLiteral;
  int32_t Assign, Arrow, Equal, NotEqual, Less, Greater, GreaterEqual, LessEqual;
  int32_t Semicolon, Colon, Comma, LParen, RParen, LBracket, RBracket, LBrace, RBrace;
  int32_t Plus;         // a '+' that begins no number
  int32_t Minus;        // a '-' without a digit after it
  int32_t SkippedLine;  // '#' up to the next CR; kNone: '#' begins no token
  int32_t NoToken;      // a character that begins no token
  bool SignedPlus;      // '+' and digits form an integer
};

// The lexis of the current dialect.
extern const TDdfLexis DdfLexis;

class TDLGDefScanner : public TCocoRScanner {
 public:
  // Keyword table (52 entries), CharReader := ReadCharUpper, start states.
  TDLGDefScanner();

  // Reads the next token. With the runtime's capitals reader (the scanner's own) the bytes of the
  // buffer are read straight; a token that crosses a line end or the end of the buffer, and
  // every token seen through a reader of another kind, takes the automaton one character at a
  // time, which is what the direct reading must always agree with.
  void ScanToken(int32_t& sym) final;
  void Reset() override;

  // Whether the token accepted last (CurrentSymbol) is a string read in one piece: a quote, bytes
  // without backslash, CR, LF or Ctrl-Z, and the closing quote. Its value is then the bytes
  // between the quotes as they stand in the buffer.
  bool CurrentIsPlainString() const { return currentPlainString_ >= 0 && currentPlainString_ == CurrentSymbol.Pos; }

 protected:
  // A scanner of another dialect's lexis; lexis must outlive the scanner.
  explicit TDLGDefScanner(const TDdfLexis& lexis);

 private:
  // One step of the automaton: the rule of state for the character c after the token's
  // characters read so far (see RunAutomaton).
  bool Step(int32_t& state, uint8_t c, int32_t& sym);
  // The whole token one character at a time.
  void ScanTokenStepwise(int32_t& sym);
  // NextChar's count of a new line at the character c at pos, after last.
  void CountLineAt(int32_t pos, uint8_t c, uint8_t last);
  // The keyword table as slots that one multiplication finds (MakeKeywordSlots), so that telling
  // a keyword costs a few word compares.
  struct TKeywordSlot {
    std::array<uint64_t, 3> word{};  // the keyword's bytes, 0 past its end
    std::array<uint64_t, 3> care{};  // the bits compared: all but the case bit of letters
    int32_t length = 0;              // 0: no keyword here
    int32_t token = 0;
  };
  void MakeKeywordSlots();
  static size_t KeywordSlotOf(uint64_t first, int32_t length, uint64_t multiplier);

  const TDdfLexis& Lexis_;
  // Buffer positions of the plain strings (CurrentIsPlainString) among the lookahead and the
  // token before it; -1: that token is none.
  int32_t nextPlainString_ = -1;
  int32_t currentPlainString_ = -1;
  // The keywords, and by slot the index of its keyword plus 1 (0: none).
  std::vector<TKeywordSlot> keywordEntries_;
  std::array<uint8_t, 512> keywordSlots_{};
  uint64_t keywordMultiplier_ = 0;  // 0: the slots are not in use
};

// The value of a DDF string token: from after the first quote (from the first character when
// there is none) up to the next unescaped quote or the end; backslash escapes quote, backslash
// and n (CR LF); any other backslash stays.
std::string UnquoteDdfString(std::string_view text);
// The same as a view (see UnquoteStringView).
std::string_view UnquoteDdfStringView(std::string_view text, std::string& scratch);

}  // namespace ddf
