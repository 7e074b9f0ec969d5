#include "ddf/DLGDefScanner.h"

namespace ddf {

bool IsLetter(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || c == '_' || c == 196 || c == 197 || c == 214 || c == 228 ||
         c == 229 || c == 246;
}
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
bool IsStringChar(uint8_t c) { return c != 13 && c != '"' && c != '\\'; }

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

namespace {

constexpr uint8_t kQuote = 34;
constexpr uint8_t kBackslash = 92;

// The automaton's start states, by first character after folding.
enum : int32_t {
  sIdent = 1,
  sPlus = 2,
  sPoint = 4,
  sString = 7,
  sDollar = 9,
  sDigits = 10,
  sMinus = 11,
  sEquals = 14,
  sSemicolon = 15,
  sLBrace = 16,
  sRBrace = 18,
  sComma = 19,
  sColon = 20,
  sLParen = 21,
  sRParen = 22,
  sBang = 24,
  sLess = 26,
  sGreater = 27,
  sLBracket = 30,
  sRBracket = 31,
  sEndOfText = 32,
  sOther = 33,
};

}  // namespace

TDLGDefScanner::TDLGDefScanner() {
  // The keywords are the token names that are words, stripped of their quotes.
  for (int32_t t = tkMsgOutputName; t <= tkDefaultNode; ++t) {
    const std::string name = DdfTokenNames[t];
    const std::string text = name.substr(1, name.size() - 2);
    if (IsLetter(static_cast<uint8_t>(text[0]))) Keywords.emplace(text, t);
  }
  CharReader = &TCocoRScanner::ReadCharUpper;

  StartState.fill(sOther);
  for (int c = 0; c < 256; ++c) {
    if (IsLetter(static_cast<uint8_t>(c))) StartState[c] = sIdent;
    if (IsDigit(static_cast<uint8_t>(c))) StartState[c] = sDigits;
  }
  StartState['+'] = sPlus;
  StartState['.'] = sPoint;
  StartState[kQuote] = sString;
  StartState['$'] = sDollar;
  StartState['-'] = sMinus;
  StartState['='] = sEquals;
  StartState[';'] = sSemicolon;
  StartState['{'] = sLBrace;
  StartState['}'] = sRBrace;
  StartState[','] = sComma;
  StartState[':'] = sColon;
  StartState['('] = sLParen;
  StartState[')'] = sRParen;
  StartState['!'] = sBang;
  StartState['<'] = sLess;
  StartState['>'] = sGreater;
  StartState['['] = sLBracket;
  StartState[']'] = sRBracket;
  StartState[0] = sEndOfText;
}

void TDLGDefScanner::ScanToken(int32_t& sym) {
  int32_t state = BeginToken();
  if (state == sEndOfText) {
    HoldAtEndOfText();
    sym = tkEOF;
    return;
  }
  // Each pass consumes one character into the token and applies the rule of the state to the
  // character after it; "end" leaves that character for the next token.
  for (;;) {
    if (!AdvanceInToken()) {
      sym = tkEOF;
      return;
    }
    const uint8_t c = CurrentChar;
    switch (state) {
      case 1:  // letter, then letters and digits
        if (IsLetter(c) || IsDigit(c)) break;
        sym = tkIdentifier;
        CheckKeyword(sym);
        return;
      case 2:  // '+'
        if (IsDigit(c)) { state = 3; break; }
        sym = tkPlus;
        return;
      case 3:  // '+' and digits
        if (IsDigit(c)) break;
        sym = tkInteger;
        return;
      case 4:  // '.', or digits and '.'
        if (IsDigit(c)) { state = 5; break; }
        sym = tkNoToken;
        return;
      case 5:  // digits after the point
        if (IsDigit(c)) break;
        if (c == 'F') { state = 6; break; }
        sym = tkFloat;
        return;
      case 6:  // float and 'F'
        sym = tkFloat;
        return;
      case 7:   // quote and string characters
      case 12:  // backslash inside a string
      case 13:  // backslash and quote inside a string
        if (IsStringChar(c)) { state = 7; break; }
        if (c == kQuote) { state = state == 12 ? 13 : 8; break; }
        if (c == kBackslash) { state = 12; break; }
        sym = state == 13 ? tkString : tkNoToken;  // a CR
        return;
      case 8:  // closing quote
        sym = tkString;
        return;
      case 9:  // '$' and letters or digits
        if (IsLetter(c) || IsDigit(c)) break;
        sym = tkHexLiteral;
        return;
      case 10:  // digits, optionally after '-'
        if (IsDigit(c)) break;
        if (c == '.') { state = 4; break; }
        sym = tkInteger;
        return;
      case 11:  // '-'
        if (IsDigit(c)) { state = 10; break; }
        sym = tkMinus;
        return;
      case 14:  // '='
        if (c == '>') { state = 17; break; }
        if (c == '=') { state = 23; break; }
        sym = tkAssign;
        return;
      case 24:  // '!'
        if (c == '=') { state = 25; break; }
        sym = tkNoToken;
        return;
      case 26:  // '<'
        if (c == '=') { state = 29; break; }
        sym = tkLess;
        return;
      case 27:  // '>'
        if (c == '=') { state = 28; break; }
        sym = tkGreater;
        return;
      // Tokens complete with the characters consumed.
      case 15: sym = tkSemicolon; return;
      case 16: sym = tkLBrace; return;
      case 17: sym = tkArrow; return;
      case 18: sym = tkRBrace; return;
      case 19: sym = tkComma; return;
      case 20: sym = tkColon; return;
      case 21: sym = tkLParen; return;
      case 22: sym = tkRParen; return;
      case 23: sym = tkEqual; return;
      case 25: sym = tkNotEqual; return;
      case 28: sym = tkGreaterEqual; return;
      case 29: sym = tkLessEqual; return;
      case 30: sym = tkLBracket; return;
      case 31: sym = tkRBracket; return;
      default: sym = tkNoToken; return;  // 33: any other first character
    }
  }
}

std::string UnquoteDdfString(const std::string& text) {
  const size_t quote = text.find('"');
  size_t i = quote == std::string::npos ? 0 : quote + 1;
  std::string result;
  while (i < text.size() && text[i] != '"') {
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    if (text[i] == '\\' && (next == '"' || next == '\\' || next == 'n')) {
      result += next == 'n' ? std::string("\r\n") : std::string(1, next);
      i += 2;
    } else {
      result.push_back(text[i]);
      ++i;
    }
  }
  return result;
}

}  // namespace ddf
