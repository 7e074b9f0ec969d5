/*
 * Sets up the older dialect's scanner purely by configuration. A table of token names, indexed by
 * token number, supplies the texts that the grammar's "<token> expected" errors print. A lexis
 * tells the shared automaton which older token number to return for each lexical class. The
 * scanner class and the unquoting function hand these on to the current dialect's code.
 */
#include "plugins/export/DLGDefScanner.h"

namespace osprey {

// Keep in step with TOldDdfToken.
const char* const OldDdfTokenNames[OldDdfTokenCount] = {
    "EOF",                 // 0
    "identifier",          // 1
    "integer value",       // 2
    "_float",              // 3
    "string constant",     // 4
    "HexLiteral",          // 5
    "\"MSGOUTPUTNAME\"",   // 6
    "\"=\"",               // 7
    "\"SCROUTPUTNAME\"",   // 8
    "\"SCRIPTTEMPLATE\"",  // 9
    "\"SCRIPTID\"",        // 10
    "\"NPCNAME\"",         // 11
    "\"DESCRIPTION\"",     // 12
    "\"LOCATION\"",        // 13
    "\"DESCPROC\"",        // 14
    "\"BEGIN\"",           // 15
    "\";\"",               // 16
    "\"UNKNOWN\"",         // 17
    "\"KNOWN\"",           // 18
    "\"DETAILED\"",        // 19
    "\"END\"",             // 20
    "\"DIALOGUE\"",        // 21
    "\":\"",               // 22
    "\"+\"",               // 23
    "\"(\"",               // 24
    "\",\"",               // 25
    "\")\"",               // 26
    "\"==\"",              // 27
    "\"!=\"",              // 28
    "\"<\"",               // 29
    "\">\"",               // 30
    "\">=\"",              // 31
    "\"<=\"",              // 32
    "\"AND\"",             // 33
    "\"OR\"",              // 34
    "\"PLAYER\"",          // 35
    "\"[\"",               // 36
    "\"INT\"",             // 37
    "\"]\"",               // 38
    "\"REACTION\"",        // 39
    "\"BAD\"",             // 40
    "\"NEUTRAL\"",         // 41
    "\"GOOD\"",            // 42
    "\"CONDITION\"",       // 43
    "\"GOTO\"",            // 44
    "\"=>\"",              // 45
    "\"USE_ACTION\"",      // 46
    "\"NOTES\"",           // 47
    "\"STARTNUM\"",        // 48
    "\"NPC\"",             // 49
    "\"FEMALE\"",          // 50
    "\"RANDOMFLOATS\"",    // 51
    "\"CASE\"",            // 52
    "\"ENDCASE\"",         // 53
    "\"STARTNODES\"",      // 54
    "\"DEFAULTNODE\"",     // 55
    "not",                 // 56
};

// The fields are positional and follow TDdfLexis's declaration order. Minus is tkNoToken and
// SignedPlus is false, so "-" starts a number only before a digit and "+" never does: "+12" scans
// as tkPlus then tkInteger, and a lone "-" scans as tkNoToken.
const ddf::TDdfLexis OldDdfLexis = {
    OldDdfTokenNames, tkMsgOutputName, tkDefaultNode,
    tkIdentifier, tkInteger, tkFloat, tkString, tkHexLiteral,
    tkAssign, tkArrow, tkEqual, tkNotEqual, tkLess, tkGreater, tkGreaterEqual, tkLessEqual,
    tkSemicolon, tkColon, tkComma, tkLParen, tkRParen, tkLBracket, tkRBracket,
    ddf::TDdfLexis::kNone, ddf::TDdfLexis::kNone,  // no braces
    tkPlus, /*Minus=*/tkNoToken, tkSkippedLine, tkNoToken,
    /*SignedPlus=*/false,
};

// Keywords match in any case, but token texts keep the source's spelling: "Dialogue" scans as
// tkDialogue with the text "Dialogue".
TDLGDefScanner::TDLGDefScanner() : ddf::TDLGDefScanner(OldDdfLexis) {}

// Delegates to the current dialect, so both read the export's escapes alike. For example,
// "\"a\\nb\"" gives a, CR LF, b, while the scanner itself treats the backslash as an ordinary
// character.
std::string UnquoteDdfString(const std::string& text) {
  return ddf::UnquoteDdfString(text);
}

}  // namespace osprey
