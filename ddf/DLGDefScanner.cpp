#include "ddf/DLGDefScanner.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ddf {

// Keep in step with TDdfToken.
const char* const DdfTokenNames[DdfTokenCount] = {
    "EOF",                     // 0
    "identifier",              // 1
    "integer value",           // 2
    "_float",                  // 3
    "string constant",         // 4
    "HexLiteral",              // 5
    "\"MSGOUTPUTNAME\"",       // 6
    "\"=\"",                   // 7
    "\"SCROUTPUTNAME\"",       // 8
    "\"SCRIPTTEMPLATE\"",      // 9
    "\"SCRIPTID\"",            // 10
    "\"NPCNAME\"",             // 11
    "\"DESCRIPTION\"",         // 12
    "\"LOCATION\"",            // 13
    "\"DESCPROC\"",            // 14
    "\"BEGIN\"",               // 15
    "\";\"",                   // 16
    "\"UNKNOWN\"",             // 17
    "\"KNOWN\"",               // 18
    "\"DETAILED\"",            // 19
    "\"END\"",                 // 20
    "\"ADDSKILLCHECK\"",       // 21
    "\"{\"",                   // 22
    "\"FIELD\"",               // 23
    "\"MODIFIER\"",            // 24
    "\"ONSUCCESS\"",           // 25
    "\"=>\"",                  // 26
    "\"ONFAILURE\"",           // 27
    "\"}\"",                   // 28
    "\"IMPORT\"",              // 29
    "\"EXPORT\"",              // 30
    "\"LOCAL\"",               // 31
    "\"VARIABLE\"",            // 32
    "\",\"",                   // 33
    "\"DIALOGUE\"",            // 34
    "\":\"",                   // 35
    "\"TIME_EVENT\"",          // 36
    "\"INTERVAL\"",            // 37
    "\"-\"",                   // 38
    "\"CODE\"",                // 39
    "\"TIMED_EVENTS_BLOCK\"",  // 40
    "\"DEFAULT_EVENT\"",       // 41
    "\"+\"",                   // 42
    "\"ADDMSG\"",              // 43
    "\"MESSAGES\"",            // 44
    "\"(\"",                   // 45
    "\")\"",                   // 46
    "\"==\"",                  // 47
    "\"!=\"",                  // 48
    "\"<\"",                   // 49
    "\">\"",                   // 50
    "\">=\"",                  // 51
    "\"<=\"",                  // 52
    "\"AND\"",                 // 53
    "\"OR\"",                  // 54
    "\"PLAYER\"",              // 55
    "\"[\"",                   // 56
    "\"INT\"",                 // 57
    "\"]\"",                   // 58
    "\"REACTION\"",            // 59
    "\"BAD\"",                 // 60
    "\"NEUTRAL\"",             // 61
    "\"GOOD\"",                // 62
    "\"CONDITION\"",           // 63
    "\"GOTO\"",                // 64
    "\"USE_ACTION\"",          // 65
    "\"NOTES\"",               // 66
    "\"CUSTOM_CODE\"",         // 67
    "\"ADD_NEW_PROC\"",        // 68
    "\"STARTNUM\"",            // 69
    "\"NPC\"",                 // 70
    "\"FEMALE\"",              // 71
    "\"RANDOMFLOATS\"",        // 72
    "\"CASE\"",                // 73
    "\"ENDCASE\"",             // 74
    "\"STARTNODES\"",          // 75
    "\"DEFAULTNODE\"",         // 76
    "not",                     // 77
};

const TDdfLexis DdfLexis = {
    DdfTokenNames, tkMsgOutputName, tkDefaultNode,
    tkIdentifier, tkInteger, tkFloat, tkString, tkHexLiteral,
    tkAssign, tkArrow, tkEqual, tkNotEqual, tkLess, tkGreater, tkGreaterEqual, tkLessEqual,
    tkSemicolon, tkColon, tkComma, tkLParen, tkRParen, tkLBracket, tkRBracket, tkLBrace, tkRBrace,
    tkPlus, tkMinus, TDdfLexis::kNone, tkNoToken,
    /*SignedPlus=*/true,
};

namespace {

constexpr uint8_t kCR = 13;
constexpr uint8_t kLF = 10;
constexpr uint8_t kQuote = 34;
constexpr uint8_t kBackslash = 92;

// The automaton's states, by the numbers of the current dialect; the older dialect's own states
// follow them.
enum : int32_t {
  sIdent = 1,             // letter, then letters and digits
  sPlus = 2,              // '+'
  sPlusDigits = 3,        // '+' and digits
  sPoint = 4,             // '.', or digits and '.'
  sFraction = 5,          // digits after the point
  sFloatF = 6,            // float and 'F'
  sString = 7,            // quote and string characters
  sStringClosed = 8,      // closing quote
  sDollar = 9,            // '$' and letters or digits
  sDigits = 10,           // digits, optionally after '-'
  sMinus = 11,            // '-'
  sStringBackslash = 12,  // backslash inside a string
  sStringEscQuote = 13,   // backslash and quote inside a string
  sEquals = 14,           // '='
  sSemicolon = 15,
  sLBrace = 16,
  sArrow = 17,
  sRBrace = 18,
  sComma = 19,
  sColon = 20,
  sLParen = 21,
  sRParen = 22,
  sEqual = 23,
  sBang = 24,             // '!'
  sNotEqual = 25,
  sLess = 26,             // '<'
  sGreater = 27,          // '>'
  sGreaterEqual = 28,
  sLessEqual = 29,
  sLBracket = 30,
  sRBracket = 31,
  sEndOfText = 32,
  sOther = 33,            // a character that begins no token
  sPlusSymbol = 34,       // '+' that never begins a number
  sSkippedLine = 35,      // '#' and the rest of its line
};

}  // namespace

TDLGDefScanner::TDLGDefScanner() : TDLGDefScanner(DdfLexis) {}

TDLGDefScanner::TDLGDefScanner(const TDdfLexis& lexis) : Lexis_(lexis) {
  AddKeywords(lexis.TokenNames, lexis.FirstKeyword, lexis.LastKeyword);
  MakeKeywordSlots();
  CharReader = &TCocoRScanner::ReadCharUpper;
  FillStartStates(sOther, sIdent, sDigits,
                  {{'.', sPoint}, {kQuote, sString}, {'$', sDollar}, {'-', sMinus},
                   {'=', sEquals}, {';', sSemicolon}, {',', sComma}, {':', sColon},
                   {'(', sLParen}, {')', sRParen}, {'!', sBang}, {'<', sLess},
                   {'>', sGreater}, {'[', sLBracket}, {']', sRBracket}, {0, sEndOfText}});
  StartState['+'] = lexis.SignedPlus ? sPlus : sPlusSymbol;
  if (lexis.LBrace != TDdfLexis::kNone) StartState['{'] = sLBrace;
  if (lexis.RBrace != TDdfLexis::kNone) StartState['}'] = sRBrace;
  if (lexis.SkippedLine != TDdfLexis::kNone) StartState['#'] = sSkippedLine;
}

bool TDLGDefScanner::Step(int32_t& state, uint8_t c, int32_t& sym) {
  const TDdfLexis& L = Lexis_;
  switch (state) {
    case sIdent:
      if (IsLetter(c) || IsDigit(c)) { SkipInToken(kLetterOrDigitChars); break; }
      sym = L.Identifier;
      CheckKeyword(sym);
      return true;
    case sPlus:
      if (IsDigit(c)) { state = sPlusDigits; break; }
      sym = L.Plus;
      return true;
    case sPlusDigits:
      if (IsDigit(c)) { SkipInToken(kDigitChars); break; }
      sym = L.Integer;
      return true;
    case sPoint:
      if (IsDigit(c)) { state = sFraction; break; }
      sym = L.NoToken;
      return true;
    case sFraction:
      if (IsDigit(c)) { SkipInToken(kDigitChars); break; }
      if (c == 'F') { state = sFloatF; break; }
      sym = L.Float;
      return true;
    case sFloatF:
      sym = L.Float;
      return true;
    case sString:
    case sStringBackslash:
    case sStringEscQuote:
      if (IsStringChar(c)) { state = sString; SkipInToken(kStringChars); break; }
      if (c == kQuote) { state = state == sStringBackslash ? sStringEscQuote : sStringClosed; break; }
      if (c == kBackslash) { state = sStringBackslash; break; }
      sym = state == sStringEscQuote ? L.String : L.NoToken;  // a CR
      return true;
    case sStringClosed:
      sym = L.String;
      return true;
    case sDollar:
      if (IsLetter(c) || IsDigit(c)) break;
      sym = L.HexLiteral;
      return true;
    case sDigits:
      if (IsDigit(c)) { SkipInToken(kDigitChars); break; }
      if (c == '.') { state = sPoint; break; }
      sym = L.Integer;
      return true;
    case sMinus:
      if (IsDigit(c)) { state = sDigits; break; }
      sym = L.Minus;
      return true;
    case sEquals:
      if (c == '>') { state = sArrow; break; }
      if (c == '=') { state = sEqual; break; }
      sym = L.Assign;
      return true;
    case sBang:
      if (c == '=') { state = sNotEqual; break; }
      sym = L.NoToken;
      return true;
    case sLess:
      if (c == '=') { state = sLessEqual; break; }
      sym = L.Less;
      return true;
    case sGreater:
      if (c == '=') { state = sGreaterEqual; break; }
      sym = L.Greater;
      return true;
    case sSkippedLine:  // up to the line end, CR or bare LF, which stays for the line count
      if (c != kCR && c != kLF) break;
      sym = L.SkippedLine;
      return true;
    // Tokens complete with the characters consumed.
    case sSemicolon: sym = L.Semicolon; return true;
    case sLBrace: sym = L.LBrace; return true;
    case sArrow: sym = L.Arrow; return true;
    case sRBrace: sym = L.RBrace; return true;
    case sComma: sym = L.Comma; return true;
    case sColon: sym = L.Colon; return true;
    case sLParen: sym = L.LParen; return true;
    case sRParen: sym = L.RParen; return true;
    case sEqual: sym = L.Equal; return true;
    case sNotEqual: sym = L.NotEqual; return true;
    case sGreaterEqual: sym = L.GreaterEqual; return true;
    case sLessEqual: sym = L.LessEqual; return true;
    case sLBracket: sym = L.LBracket; return true;
    case sRBracket: sym = L.RBracket; return true;
    case sPlusSymbol: sym = L.Plus; return true;
    default: sym = L.NoToken; return true;  // sOther: any other first character
  }
  return false;
}

void TDLGDefScanner::ScanTokenStepwise(int32_t& sym) {
  nextPlainString_ = currentPlainString_ = -1;
  RunAutomaton(BeginToken(), sEndOfText, sym,
               [this](int32_t& state, uint8_t c, int32_t& sym) { return Step(state, c, sym); });
}

void TDLGDefScanner::Reset() {
  nextPlainString_ = currentPlainString_ = -1;
  TCocoRScanner::Reset();
}

namespace {

// What the direct reading asks of a raw byte of the buffer, for the capitals reader's view of it.
enum : uint8_t {
  cIdent = 1,  // letter or digit once folded
  cDigit = 2,
  cBlank = 4,  // codes 1 to 32 but Ctrl-Z, which reads as 0
};

constexpr std::array<uint8_t, 256> MakeByteClasses() {
  std::array<uint8_t, 256> classes{};
  for (int b = 0; b < 256; ++b) {
    const uint8_t raw = static_cast<uint8_t>(b);
    const uint8_t folded = raw >= 'a' && raw <= 'z' ? static_cast<uint8_t>(raw - 'a' + 'A') : raw;
    uint8_t k = 0;
    if (IsLetter(folded) || IsDigit(folded)) k |= cIdent;
    if (IsDigit(folded)) k |= cDigit;
    if (raw >= 1 && raw <= 32 && raw != 26) k |= cBlank;
    classes[static_cast<size_t>(b)] = k;
  }
  return classes;
}

constexpr std::array<uint8_t, 256> kByteClasses = MakeByteClasses();

}  // namespace

void TDLGDefScanner::CountLineAt(int32_t pos, uint8_t c, uint8_t last) {
  LastChar = last;
  BufferPos = pos;
  CurrentChar = c;
  ++CurrentLine;
  NotifyNewLine();
  LineStart = BufferPos;
}

namespace {

// Every keyword is looked for among the 24 bytes from the token's start.
constexpr int32_t kKeywordBytes = 24;

uint64_t LoadWord(const uint8_t* at) {
  uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// The low length bytes of a word, read as the processor orders bytes in memory.
uint64_t LowBytes(int32_t length) {
  return length >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * length)) - 1;
}

}  // namespace

inline size_t TDLGDefScanner::KeywordSlotOf(uint64_t first, int32_t length, uint64_t multiplier) {
  // The case bit of every byte is left out, so that a word finds its slot in any case.
  const uint64_t key = (first & LowBytes(length) & 0xDFDFDFDFDFDFDFDFull) ^ static_cast<uint64_t>(length);
  return static_cast<size_t>((key * multiplier) >> 55);
}

void TDLGDefScanner::MakeKeywordSlots() {
  keywordMultiplier_ = 0;
  if constexpr (std::endian::native != std::endian::little) return;
  std::vector<std::pair<std::string, int32_t>> words;
  bool fits = true;
  Keywords.ForEach([&](std::string_view word, int32_t token) {
    // A small letter in the table would match no folded text; such a table keeps its own look-up.
    fits = fits && word.size() <= static_cast<size_t>(kKeywordBytes) &&
           std::none_of(word.begin(), word.end(), [](char ch) { return ch >= 'a' && ch <= 'z'; });
    words.emplace_back(std::string(word), token);
  });
  if (!fits || words.empty() || words.size() > 255) return;
  // A multiplier that gives every keyword a slot of its own; the search ends within a few
  // hundred tries for tables of this size, and the table's own look-up serves otherwise.
  uint64_t multiplier = 0x9E3779B97F4A7C15ull;
  for (int attempt = 0; attempt < 100000; ++attempt, multiplier += 0x6A09E667F3BCC90Aull) {
    std::array<bool, 512> used{};
    bool clash = false;
    for (const auto& [word, token] : words) {
      uint8_t bytes[kKeywordBytes] = {};
      std::memcpy(bytes, word.data(), word.size());
      const size_t slot = KeywordSlotOf(LoadWord(bytes), static_cast<int32_t>(word.size()), multiplier | 1);
      if (used[slot]) {
        clash = true;
        break;
      }
      used[slot] = true;
    }
    if (clash) continue;
    keywordSlots_ = {};
    keywordEntries_.clear();
    for (const auto& [word, token] : words) {
      uint8_t bytes[kKeywordBytes] = {};
      uint8_t care[kKeywordBytes] = {};
      for (size_t i = 0; i < word.size(); ++i) {
        bytes[i] = static_cast<uint8_t>(word[i]);
        care[i] = word[i] >= 'A' && word[i] <= 'Z' ? 0xDF : 0xFF;
      }
      TKeywordSlot entry;
      for (size_t k = 0; k < 3; ++k) {
        entry.word[k] = LoadWord(bytes + 8 * k);
        entry.care[k] = LoadWord(care + 8 * k);
      }
      entry.length = static_cast<int32_t>(word.size());
      entry.token = token;
      keywordEntries_.push_back(entry);
      keywordSlots_[KeywordSlotOf(LoadWord(bytes), entry.length, multiplier | 1)] =
          static_cast<uint8_t>(keywordEntries_.size());
    }
    keywordMultiplier_ = multiplier | 1;
    return;
  }
}

void TDLGDefScanner::ScanToken(int32_t& sym) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(SourceStream.Bytes().data());
  // Bytes from limit on read as 0 to NextChar, and the step past the buffer's end has a rule of
  // its own: a token that reaches limit is left to the automaton. The 0 byte that Reset appends
  // stops every run of blanks, letters or digits, which are therefore read without a bound; a
  // buffer changed since (or another reader) takes the automaton's steps.
  const int32_t limit = BufferLength;
  if (ReaderKind_ != TReaderKind::Upper || limit != SourceStream.Size() || limit <= 0 || bytes[limit - 1] != 0)
      [[unlikely]] {
    ScanTokenStepwise(sym);
    return;
  }
  // NextChar's steps over blanks and comments, its state kept in locals.
  int32_t pos = BufferPos;
  uint8_t c = CurrentChar;
  uint8_t last = LastChar;
  for (;;) {
    while (c >= 1 && c <= 32) {
      last = c;
      ++pos;
      c = kUpperChars[bytes[pos]];
      if (c == kCR || (c == kLF && last != kCR)) [[unlikely]]
        CountLineAt(pos, c, last);
    }
    if (c != '/') break;
    BufferPos = pos;
    CurrentChar = c;
    LastChar = last;
    const bool skipped = SkipComment();
    pos = BufferPos;
    c = CurrentChar;
    last = LastChar;
    if (!skipped) break;
  }
  CurrentSymbol = NextSymbol;
  currentPlainString_ = nextPlainString_;
  nextPlainString_ = -1;
  NextSymbol.Line = CurrentLine;
  NextSymbol.Col = pos - LineStart;
  NextSymbol.Len = 0;
  NextSymbol.Pos = pos;
  TokenStart = pos;
  const int32_t state = StartState[c];
  // The token from its first character on, read straight from the buffer; a token that crosses
  // a line end or reaches the end of the buffer takes the automaton's steps instead.
  const TDdfLexis& L = Lexis_;
  const int32_t start = pos;
  int32_t end = start + 1;  // the byte after those of the token so far
  // Runs end at the 0 byte at the latest, which is no letter, digit, blank or symbol.
  const auto runOf = [&](uint8_t cls) {
    while (kByteClasses[bytes[end]] & cls) ++end;
  };
  const auto digitAtEnd = [&] { return (kByteClasses[bytes[end]] & cDigit) != 0; };
  const auto atEnd = [&](uint8_t ch) { return kUpperChars[bytes[end]] == ch; };
  bool direct = true;
  bool keyword = false;
  switch (state) {
    case sIdent:
      runOf(cIdent);
      sym = L.Identifier;
      keyword = true;
      break;
    case sString: {
      // The bytes that end or break a run of plain string characters: quote, backslash and the
      // codes up to Ctrl-Z (CR, LF, 0 and Ctrl-Z among them); the rest is passed sixteen bytes
      // at a time where the processor can.
      int32_t st = sString;
      bool plain = true;
      for (;;) {
#if defined(__SSE2__)
        if (st == sString) {
          const __m128i quote = _mm_set1_epi8('"');
          const __m128i backslash = _mm_set1_epi8('\\');
          const __m128i low = _mm_set1_epi8(26);
          end = PassBlocks(reinterpret_cast<const char*>(bytes), end, limit, [&](__m128i block) {
            return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, quote), _mm_cmpeq_epi8(block, backslash)),
                                _mm_cmpeq_epi8(_mm_min_epu8(block, low), block));
          });
        }
#endif
        if (end >= limit) {
          direct = false;
          break;
        }
        const uint8_t b = bytes[end];
        if (b == kQuote) {
          ++end;
          if (st == sStringBackslash) {
            st = sStringEscQuote;
            continue;
          }
          sym = L.String;  // closed: the byte after the quote ends it
          break;
        }
        if (b == kBackslash) {
          plain = false;
          st = sStringBackslash;
          ++end;
          continue;
        }
        if (b == kCR) {
          sym = st == sStringEscQuote ? L.String : L.NoToken;
          plain = false;
          break;
        }
        if (b == kLF) {  // the line is counted inside the token
          direct = false;
          break;
        }
        if (b == 26) plain = false;
        st = sString;
        ++end;
      }
      if (plain && direct && end < limit) nextPlainString_ = start;
      break;
    }
    case sPlus:
      if (digitAtEnd()) {
        runOf(cDigit);
        sym = L.Integer;
      } else {
        sym = L.Plus;
      }
      break;
    case sMinus:
      if (!digitAtEnd()) {
        sym = L.Minus;
        break;
      }
      [[fallthrough]];
    case sDigits:
      runOf(cDigit);
      if (!atEnd('.')) {
        sym = L.Integer;
        break;
      }
      ++end;
      [[fallthrough]];
    case sPoint:
      if (!digitAtEnd()) {
        sym = L.NoToken;
        break;
      }
      runOf(cDigit);
      if (atEnd('F')) ++end;
      sym = L.Float;
      break;
    case sDollar:
      runOf(cIdent);
      sym = L.HexLiteral;
      break;
    case sEquals:
      if (atEnd('>')) {
        ++end;
        sym = L.Arrow;
      } else if (atEnd('=')) {
        ++end;
        sym = L.Equal;
      } else {
        sym = L.Assign;
      }
      break;
    case sBang:
      if (atEnd('=')) {
        ++end;
        sym = L.NotEqual;
      } else {
        sym = L.NoToken;
      }
      break;
    case sLess:
      if (atEnd('=')) {
        ++end;
        sym = L.LessEqual;
      } else {
        sym = L.Less;
      }
      break;
    case sGreater:
      if (atEnd('=')) {
        ++end;
        sym = L.GreaterEqual;
      } else {
        sym = L.Greater;
      }
      break;
    case sSkippedLine:
      while (end < limit && bytes[end] != kCR && bytes[end] != kLF) ++end;
      sym = L.SkippedLine;
      break;
    case sSemicolon: sym = L.Semicolon; break;
    case sLBrace: sym = L.LBrace; break;
    case sRBrace: sym = L.RBrace; break;
    case sComma: sym = L.Comma; break;
    case sColon: sym = L.Colon; break;
    case sLParen: sym = L.LParen; break;
    case sRParen: sym = L.RParen; break;
    case sLBracket: sym = L.LBracket; break;
    case sRBracket: sym = L.RBracket; break;
    case sPlusSymbol: sym = L.Plus; break;
    case sEndOfText: direct = false; break;
    default: sym = L.NoToken; break;  // sOther: any other first character
  }
  if (!direct || end >= limit) [[unlikely]] {
    nextPlainString_ = -1;
    BufferPos = pos;
    CurrentChar = c;
    LastChar = last;
    RunAutomaton(state, sEndOfText, sym, [this](int32_t& state, uint8_t c, int32_t& sym) { return Step(state, c, sym); });
    return;
  }
  // The state NextChar leaves after the token's last character and the one after it.
  NextSymbol.Len = end - start;
  last = kUpperChars[bytes[end - 1]];
  c = kUpperChars[bytes[end]];
  LastChar = last;
  BufferPos = end;
  CurrentChar = c;
  if (c == kCR || (c == kLF && last != kCR)) [[unlikely]]
    CountLineAt(end, c, last);
  if (keyword) {
    const int32_t length = end - start;
    if (keywordMultiplier_ == 0 || start + kKeywordBytes > limit) [[unlikely]] {
      CheckKeyword(sym);
      return;
    }
    if (length > kKeywordBytes) return;
    const uint8_t* at = bytes + start;
    const uint64_t first = LoadWord(at);
    const uint8_t entry = keywordSlots_[KeywordSlotOf(first, length, keywordMultiplier_)];
    if (entry == 0) return;
    const TKeywordSlot& slot = keywordEntries_[entry - 1];
    if (slot.length != length) return;
    // A letter of a keyword matches its capital and small letter; every other byte only itself.
    const uint64_t differ = ((first & slot.care[0]) ^ slot.word[0]) |
                            ((LoadWord(at + 8) & slot.care[1]) ^ slot.word[1]) |
                            ((LoadWord(at + 16) & slot.care[2]) ^ slot.word[2]);
    if (differ == 0) sym = slot.token;
  }
}

namespace {

std::optional<std::string_view> DdfEscape(char next) {
  switch (next) {
    case '"': return "\"";
    case '\\': return "\\";
    case 'n': return "\r\n";
    default: return std::nullopt;  // any other backslash stays
  }
}

}  // namespace

std::string UnquoteDdfString(std::string_view text) { return UnquoteString(text, DdfEscape); }

std::string_view UnquoteDdfStringView(std::string_view text, std::string& scratch) {
  return UnquoteStringView(text, DdfEscape, scratch);
}


}  // namespace ddf
