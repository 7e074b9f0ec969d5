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

namespace {

// The characters that keep a token in its state, for stepping over runs of them at once.
std::array<bool, 256> CharsWhere(bool (*test)(uint8_t)) {
  std::array<bool, 256> chars{};
  for (int c = 0; c < 256; ++c) chars[static_cast<size_t>(c)] = test(static_cast<uint8_t>(c));
  return chars;
}
const std::array<bool, 256> kIdentChars =
    CharsWhere([](uint8_t c) { return IsLetter(c) || IsDigit(c); });
const std::array<bool, 256> kDigitChars = CharsWhere(IsDigit);
const std::array<bool, 256> kStringChars = CharsWhere(IsStringChar);

}  // namespace

TDLGDefScanner::TDLGDefScanner() {
  AddKeywords(DdfTokenNames, tkMsgOutputName, tkDefaultNode);
  CharReader = &TCocoRScanner::ReadCharUpper;
  FillStartStates(sOther, sIdent, sDigits,
                  {{'+', sPlus}, {'.', sPoint}, {kQuote, sString}, {'$', sDollar},
                   {'-', sMinus}, {'=', sEquals}, {';', sSemicolon}, {'{', sLBrace},
                   {'}', sRBrace}, {',', sComma}, {':', sColon}, {'(', sLParen},
                   {')', sRParen}, {'!', sBang}, {'<', sLess}, {'>', sGreater},
                   {'[', sLBracket}, {']', sRBracket}, {0, sEndOfText}});
}

void TDLGDefScanner::ScanToken(int32_t& sym) {
  RunAutomaton(BeginToken(), sEndOfText, sym, [this](int32_t& state, uint8_t c, int32_t& sym) {
    switch (state) {
      case 1:  // letter, then letters and digits
        if (IsLetter(c) || IsDigit(c)) { SkipInToken(kIdentChars); break; }
        sym = tkIdentifier;
        CheckKeyword(sym);
        return true;
      case 2:  // '+'
        if (IsDigit(c)) { state = 3; break; }
        sym = tkPlus;
        return true;
      case 3:  // '+' and digits
        if (IsDigit(c)) { SkipInToken(kDigitChars); break; }
        sym = tkInteger;
        return true;
      case 4:  // '.', or digits and '.'
        if (IsDigit(c)) { state = 5; break; }
        sym = tkNoToken;
        return true;
      case 5:  // digits after the point
        if (IsDigit(c)) { SkipInToken(kDigitChars); break; }
        if (c == 'F') { state = 6; break; }
        sym = tkFloat;
        return true;
      case 6:  // float and 'F'
        sym = tkFloat;
        return true;
      case 7:   // quote and string characters
      case 12:  // backslash inside a string
      case 13:  // backslash and quote inside a string
        if (IsStringChar(c)) { state = 7; SkipInToken(kStringChars); break; }
        if (c == kQuote) { state = state == 12 ? 13 : 8; break; }
        if (c == kBackslash) { state = 12; break; }
        sym = state == 13 ? tkString : tkNoToken;  // a CR
        return true;
      case 8:  // closing quote
        sym = tkString;
        return true;
      case 9:  // '$' and letters or digits
        if (IsLetter(c) || IsDigit(c)) break;
        sym = tkHexLiteral;
        return true;
      case 10:  // digits, optionally after '-'
        if (IsDigit(c)) { SkipInToken(kDigitChars); break; }
        if (c == '.') { state = 4; break; }
        sym = tkInteger;
        return true;
      case 11:  // '-'
        if (IsDigit(c)) { state = 10; break; }
        sym = tkMinus;
        return true;
      case 14:  // '='
        if (c == '>') { state = 17; break; }
        if (c == '=') { state = 23; break; }
        sym = tkAssign;
        return true;
      case 24:  // '!'
        if (c == '=') { state = 25; break; }
        sym = tkNoToken;
        return true;
      case 26:  // '<'
        if (c == '=') { state = 29; break; }
        sym = tkLess;
        return true;
      case 27:  // '>'
        if (c == '=') { state = 28; break; }
        sym = tkGreater;
        return true;
      // Tokens complete with the characters consumed.
      case 15: sym = tkSemicolon; return true;
      case 16: sym = tkLBrace; return true;
      case 17: sym = tkArrow; return true;
      case 18: sym = tkRBrace; return true;
      case 19: sym = tkComma; return true;
      case 20: sym = tkColon; return true;
      case 21: sym = tkLParen; return true;
      case 22: sym = tkRParen; return true;
      case 23: sym = tkEqual; return true;
      case 25: sym = tkNotEqual; return true;
      case 28: sym = tkGreaterEqual; return true;
      case 29: sym = tkLessEqual; return true;
      case 30: sym = tkLBracket; return true;
      case 31: sym = tkRBracket; return true;
      default: sym = tkNoToken; return true;  // 33: any other first character
    }
    return false;
  });
}

std::string UnquoteDdfString(const std::string& text) {
  const size_t quote = text.find('"');
  size_t i = quote == std::string::npos ? 0 : quote + 1;
  std::string result;
  result.reserve(text.size() - i);
  while (i < text.size()) {
    // The characters up to the next quote or backslash stand as they are.
    size_t stop = i;
    while (stop < text.size() && text[stop] != '"' && text[stop] != '\\') ++stop;
    if (stop == text.size()) {
      result.append(text, i, std::string::npos);
      break;
    }
    result.append(text, i, stop - i);
    if (text[stop] == '"') break;
    const char next = stop + 1 < text.size() ? text[stop + 1] : '\0';
    if (next == '"' || next == '\\') {
      result.push_back(next);
      i = stop + 2;
    } else if (next == 'n') {
      result += "\r\n";
      i = stop + 2;
    } else {
      result.push_back('\\');  // any other backslash stays
      i = stop + 1;
    }
  }
  return result;
}

}  // namespace ddf
