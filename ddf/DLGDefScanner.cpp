#include "ddf/DLGDefScanner.h"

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

void TDLGDefScanner::ScanToken(int32_t& sym) {
  const TDdfLexis& L = Lexis_;
  RunAutomaton(BeginToken(), sEndOfText, sym, [this, &L](int32_t& state, uint8_t c, int32_t& sym) {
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
  });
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
