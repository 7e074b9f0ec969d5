/*
 * Turns the bytes of a ZOR dialogue file into token numbers for the parser runtime. The
 * constructor registers the keywords and sorts them into small buckets keyed by length, first
 * character and last character, then sets the reader and each first character's start state.
 * ScanToken first tries ScanQuickly, which handles identifiers and one-line strings directly on
 * the buffer's bytes. Otherwise it runs the runtime's automaton with the per-state step below.
 * Both paths finish identifiers in CheckZorKeyword, so ZorTokenNames, indexed by token number, is
 * both the error-name table and the source of each keyword's spelling.
 */
#include "zor/ZORScanner.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zor {

using ddf::IsDigit;
using ddf::IsLetter;
using ddf::IsStringChar;

// Keep in step with TZorToken.
const char* const ZorTokenNames[ZorTokenCount] = {
    "EOF",                       // 0
    "identifier",                // 1
    "integer value",             // 2
    "_float",                    // 3
    "string constant",           // 4
    "HexLiteral",                // 5
    "\"==\"",                    // 6
    "\"!=\"",                    // 7
    "\"<\"",                     // 8
    "\">\"",                     // 9
    "\">=\"",                    // 10
    "\"<=\"",                    // 11
    "\"LINK_NEXT\"",             // 12
    "\"NONE\"",                  // 13
    "\"AND\"",                   // 14
    "\"OR\"",                    // 15
    "\"INT\"",                   // 16
    "\"=\"",                     // 17
    "\"LINKFLAGS\"",             // 18
    "\"SKILL_CHECK\"",           // 19
    "\"CUSTOM_PROC\"",           // 20
    "\"REACTION\"",              // 21
    "\"REACTION_BAD\"",          // 22
    "\"REACTION_NEUTRAL\"",      // 23
    "\"REACTION_GOOD\"",         // 24
    "\"GENDER\"",                // 25
    "\"FEMALE\"",                // 26
    "\"MALE\"",                  // 27
    "\"PLAYERTEXT\"",            // 28
    "\"LINKTO\"",                // 29
    "\"CONDITIONS\"",            // 30
    "\"{\"",                     // 31
    "\",\"",                     // 32
    "\"}\"",                     // 33
    "\"NOTES\"",                 // 34
    "\"FLOATNODE\"",             // 35
    "\"SSL\"",                   // 36
    "\"VAR_PARAM\"",             // 37
    "\"EVAL\"",                  // 38
    "\"VALUE_TO_CHECK\"",        // 39
    "\"INI_INDEX\"",             // 40
    "\"LINK\"",                  // 41
    "\"COND\"",                  // 42
    "\"TARGET_NODE\"",           // 43
    "\"START_CONDITIONS\"",      // 44
    "\"DEFAULT_CONDITION\"",     // 45
    "\";\"",                     // 46
    "\"ASSOCIATE_NODE\"",        // 47
    "\"EXEC_SCRIPT_CODE\"",      // 48
    "\"IMPORT\"",                // 49
    "\"LOCAL\"",                 // 50
    "\"EXPORT\"",                // 51
    "\"VAR\"",                   // 52
    "\"VARS\"",                  // 53
    "\"DEFINE_SKILL_CHECK\"",    // 54
    "\"SKILL_NUM\"",             // 55
    "\"DIFFICULTY_MODIFIER\"",   // 56
    "\"ONSUCCESS\"",             // 57
    "\"=>\"",                    // 58
    "\"ONFAILURE\"",             // 59
    "\"NODE\"",                  // 60
    "\"IS_WTG\"",                // 61
    "\"TRUE\"",                  // 62
    "\"FALSE\"",                 // 63
    "\"INSERT_CUSTOM_CODE\"",    // 64
    "\"NPCTEXT\"",               // 65
    "\"NPCFEMALETEXT\"",         // 66
    "\"OPTIONS\"",               // 67
    "\"TIMEEVENT\"",             // 68
    "\"FIXED_PARAM_NAME\"",      // 69
    "\"ENUM\"",                  // 70
    "\"ISRANDOMINTERVAL\"",      // 71
    "\"INTERVALMIN\"",           // 72
    "\"INTERVALMAX\"",           // 73
    "\"INTERVAL\"",              // 74
    "\"CODE\"",                  // 75
    "\"DEFAULT_EVENT\"",         // 76
    "\"NPCNAME\"",               // 77
    "\"LOCATION\"",              // 78
    "\"DESCRIPTION\"",           // 79
    "\"UNKNOWN_DESC\"",          // 80
    "\"KNOWN_DESC\"",            // 81
    "\"DETAILED_DESC\"",         // 82
    "not",                       // 83
    "pragma",                    // 84
};

namespace {

constexpr uint8_t kCR = 13;
constexpr uint8_t kLF = 10;
constexpr uint8_t kQuote = 34;
constexpr uint8_t kBackslash = 92;

// The automaton's states; the start states are chosen by the first character after folding.
enum : int32_t {
  sIdent = 1,
  sPlus = 2,
  sPlusDigits = 3,
  sPoint = 4,
  sFraction = 5,
  sFloatSuffix = 6,
  sString = 7,
  sStringEnd = 8,
  sDollar = 9,
  sPragma = 10,
  sDigits = 11,
  sMinus = 12,
  sStringBackslash = 13,
  sStringEscapedQuote = 14,
  sEquals = 15,
  sEqualEqual = 16,
  sBang = 17,
  sBangEqual = 18,
  sLess = 19,
  sGreater = 20,
  sGreaterEqual = 21,
  sLessEqual = 22,
  sLBrace = 23,
  sComma = 24,
  sRBrace = 25,
  sSemicolon = 26,
  sArrow = 27,
  sEndOfText = 28,
  sOther = 29,
};

}  // namespace

TZORScanner::TZORScanner() {
  AddKeywords(ZorTokenNames, zkEqual, zkDetailedDesc);
  for (int32_t t = zkEqual; t <= zkDetailedDesc; ++t) {
    const std::string_view name = ZorTokenNames[t];
    // Strips the two double quotes that each entry from zkEqual to zkDetailedDesc carries, so
    // "\"NODE\"" gives NODE.
    const std::string_view word = name.substr(1, name.size() - 2);
    // Only a word that the runtime's keyword table maps back to this very token enters a bucket,
    // so the fast lookup returns only tokens that CheckKeyword would also return.
    if (!Keywords.Find(word) || *Keywords.Find(word) != t) continue;  // no word, or a symbol
    // Worked bucket: NODE has length 4, 'N' is 78 and 'E' is 69, so 4*37 + 78*11 + 69 = 1075, and
    // 1075 & 255 = 51.
    std::array<int16_t, kBucketSize>& bucket =
        keywordBuckets_[KeywordBucket(word.size(), static_cast<uint8_t>(word.front()), static_cast<uint8_t>(word.back()))];
    size_t k = 0;
    while (k < kBucketSize && bucket[k] != 0) ++k;
    // A bucket holds at most four tokens; one word too many sends every later lookup to
    // CheckKeyword, since a bucket without that word would miss it.
    if (k == kBucketSize)
      bucketsFull_ = true;
    else
      bucket[k] = static_cast<int16_t>(t);
    // Lets CheckZorKeyword reject a bucket entry by length before comparing any bytes; entries
    // skipped above stay 0.
    keywordLengths_[static_cast<size_t>(t)] = static_cast<int32_t>(word.size());
  }
  CharReader = &TCocoRScanner::ReadCharUpper;
  // Byte 0 starts sEndOfText, the state also handed to RunAutomaton as its end; '+' and '-' start
  // signed numbers and '.' a fraction with no integer part.
  FillStartStates(sOther, sIdent, sDigits,
                  {{'+', sPlus}, {'.', sPoint}, {kQuote, sString}, {'$', sDollar},
                   {'#', sPragma}, {'-', sMinus}, {'=', sEquals}, {'!', sBang},
                   {'<', sLess}, {'>', sGreater}, {'{', sLBrace}, {',', sComma},
                   {'}', sRBrace}, {';', sSemicolon}, {0, sEndOfText}});
}

namespace {

// The bytes at which the quick scan of a string stops: the quote, and the bytes it leaves to the
// automaton (the line ends, and the bytes that the readers deliver as 0).
const std::array<bool, 256> kStringStops = [] {
  std::array<bool, 256> stops{};
  // These must be the same five bytes the SSE2 path compares against, or the two builds would end
  // strings at different places.
  for (const int b : {34, 13, 10, 0, 26}) stops[static_cast<size_t>(b)] = true;
  return stops;
}();

// The first position from pos on, before limit, that holds a stop byte; limit when none does.
int32_t NextStringStop(const uint8_t* bytes, int32_t pos, int32_t limit) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"'), cr = _mm_set1_epi8(13), lf = _mm_set1_epi8(10);
  const __m128i zero = _mm_setzero_si128(), ctrlZ = _mm_set1_epi8(26);
  while (pos + 16 <= limit) {
    // Unaligned load, since pos has no alignment; the loop condition keeps all 16 bytes below
    // limit.
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + pos));
    const __m128i hits =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, quote), _mm_cmpeq_epi8(block, cr)),
                     _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, lf), _mm_cmpeq_epi8(block, zero)),
                                  _mm_cmpeq_epi8(block, ctrlZ)));
    // Each set mask bit marks a stop byte in the block and the lowest is the first: a quote at
    // offset 5 and a CR at offset 9 give mask 0x220, returning pos + 5.
    if (const int mask = _mm_movemask_epi8(hits)) return pos + std::countr_zero(static_cast<unsigned>(mask));
    pos += 16;
  }
#endif
  while (pos < limit && !kStringStops[bytes[pos]]) ++pos;
  // Reached after the byte-wise loop, which also covers the tail of fewer than 16 bytes that the
  // SSE2 loop leaves.
  return pos;
}

}  // namespace

bool TZORScanner::ScanQuickly(int32_t state, int32_t& sym) {
  // Only identifiers and strings have a fast path, and only for the runtime's readers, whose
  // byte-to-character mapping is known here as kUpperChars or kPlainChars.
  if (ReaderKind_ == TReaderKind::Own || (state != sIdent && state != sString)) return false;
  const bool upper = ReaderKind_ == TReaderKind::Upper;
  const std::array<uint8_t, 256>& map = upper ? kUpperChars : kPlainChars;
  const auto* bytes = reinterpret_cast<const uint8_t*>(SourceStream.Bytes().data());
  // Keeps the scan inside both the filled part of the buffer and the stream.
  const int32_t limit = std::min(BufferLength, SourceStream.Size());
  // The reader must stand exactly on the token's first byte, the one that chose the state, or the
  // bytes and the automaton's view would disagree.
  if (BufferPos < 0 || BufferPos >= limit || TokenStart != BufferPos) return false;
  int32_t pos = BufferPos + 1;  // the first byte after the token, once found
  if (state == sIdent) {
    const std::array<bool, 256>& letterOrDigit = upper ? ddf::kLetterOrDigitChars.upper : ddf::kLetterOrDigitChars.plain;
    while (pos < limit && letterOrDigit[bytes[pos]]) ++pos;
  } else {
    // A quote after a backslash is part of the text; the first one after anything else ends it.
    for (;;) {
      pos = NextStringStop(bytes, pos, limit);
      // A line end, 0, the Ctrl-Z byte or the buffer end before the closing quote goes to the
      // automaton; nothing has changed yet, since only the local pos moved.
      if (pos >= limit || bytes[pos] != '"') return false;
      // On the first round bytes[pos - 1] is at worst the opening quote, so this never reads
      // before the token.
      if (bytes[pos - 1] != '\\') break;
      ++pos;
    }
    ++pos;  // the closing quote
  }
  // As the automaton's last step leaves it: the byte after the token read, the token's last
  // one before it, a line end among them counted.
  LastChar = map[bytes[pos - 1]];
  BufferPos = pos;
  // Past limit the character is 0, the value the automaton sees at the end of text.
  CurrentChar = pos < limit ? map[bytes[pos]] : 0;
  // Counts a line end right after the token as the reader would: CR counts, and LF counts only
  // when not directly after a CR, so CR LF counts once.
  if (CurrentChar == kCR || (CurrentChar == kLF && LastChar != kCR)) {
    ++CurrentLine;
    NotifyNewLine();
    LineStart = BufferPos;
  }
  // Example: a string "ab" at TokenStart 10 finds its closing quote at 13, pos becomes 14, and Len
  // is 4, quotes included.
  NextSymbol.Len = pos - TokenStart;
  if (state == sIdent) {
    sym = zkIdentifier;
    CheckZorKeyword(sym);
  } else {
    sym = zkString;
  }
  return true;
}

void TZORScanner::ScanToken(int32_t& sym) {
  // The newer runtime's BeginToken, which also clears AuxValue.
  const int32_t start = BeginToken();
  // When the quick path declines, nothing has moved, so the automaton starts from the same first
  // character.
  if (ScanQuickly(start, sym)) return;
  // The step returns true once sym is set and the token ends; after a break it returns false and
  // reading goes on in the possibly new state.
  RunAutomaton(start, sEndOfText, sym, [this](int32_t& state, uint8_t c, int32_t& sym) {
    switch (state) {
      case sIdent:
        if (IsLetter(c) || IsDigit(c)) { SkipInToken(ddf::kLetterOrDigitChars); break; }
        sym = zkIdentifier;
        CheckZorKeyword(sym);
        return true;
      case sPlus:  // a '+' is only ever the sign of an integer
        if (IsDigit(c)) { state = sPlusDigits; break; }
        sym = zkNoToken;
        return true;
      case sPlusDigits:
        if (IsDigit(c)) { SkipInToken(ddf::kDigitChars); break; }
        sym = zkInteger;
        return true;
      // Also reached from sDigits, so "12." followed by a non-digit is no token at all rather than
      // an integer.
      case sPoint:
        if (IsDigit(c)) { state = sFraction; break; }
        sym = zkNoToken;
        return true;
      case sFraction:
        if (IsDigit(c)) { SkipInToken(ddf::kDigitChars); break; }
        if (c == 'F') { state = sFloatSuffix; break; }
        sym = zkFloat;
        return true;
      case sFloatSuffix:
        sym = zkFloat;
        return true;
      case sString:
      case sStringBackslash:
      case sStringEscapedQuote:
        if (IsStringChar(c)) { state = sString; SkipInToken(ddf::kStringChars); break; }
        // After a backslash a quote is taken into the text; any other quote closes the string,
        // including one right after an escaped quote.
        if (c == kQuote) { state = state == sStringBackslash ? sStringEscapedQuote : sStringEnd; break; }
        if (c == kBackslash) { state = sStringBackslash; break; }
        // After an escaped quote the string ends there and still counts: "ab\" followed by a line
        // end is a string up to that quote.
        sym = state == sStringEscapedQuote ? zkString : zkNoToken;  // a CR
        return true;
      case sStringEnd:
        sym = zkString;
        return true;
      case sDollar:
        // A lone '$' also gives zkHexLiteral; letters are not checked to be hex digits.
        if (IsLetter(c) || IsDigit(c)) break;
        sym = zkHexLiteral;
        return true;
      case sPragma:  // runs up to the line end, CR or bare LF, which stays for the line count
        if (c == kCR || c == kLF) { sym = zkPragma; return true; }
        break;
      case sDigits:
        if (IsDigit(c)) { SkipInToken(ddf::kDigitChars); break; }
        // -1.5F runs sMinus, sDigits, sPoint, sFraction and sFloatSuffix; a '+' sign never reaches
        // the point, so +1.5 is no float.
        if (c == '.') { state = sPoint; break; }
        sym = zkInteger;
        return true;
      case sMinus:  // a '-' is only ever the sign of a number
        if (IsDigit(c)) { state = sDigits; break; }
        sym = zkNoToken;
        return true;
      case sEquals:
        // A lone '=' is decided only by the next character, which separates ==, => and plain
        // assignment.
        if (c == '=') { state = sEqualEqual; break; }
        if (c == '>') { state = sArrow; break; }
        sym = zkAssign;
        return true;
      case sBang:
        if (c == '=') { state = sBangEqual; break; }
        sym = zkNoToken;
        return true;
      case sLess:
        if (c == '=') { state = sLessEqual; break; }
        sym = zkLess;
        return true;
      case sGreater:
        if (c == '=') { state = sGreaterEqual; break; }
        sym = zkGreater;
        return true;
      // Tokens complete with the characters consumed.
      case sEqualEqual: sym = zkEqual; return true;
      case sBangEqual: sym = zkNotEqual; return true;
      case sGreaterEqual: sym = zkGreaterEqual; return true;
      case sLessEqual: sym = zkLessEqual; return true;
      case sLBrace: sym = zkLBrace; return true;
      case sComma: sym = zkComma; return true;
      case sRBrace: sym = zkRBrace; return true;
      case sSemicolon: sym = zkSemicolon; return true;
      case sArrow: sym = zkArrow; return true;
      default: sym = zkNoToken; return true;  // any other first character
    }
    return false;
  });
}

void TZORScanner::CheckZorKeyword(int32_t& sym) const {
  const int32_t length = NextSymbol.Len;
  const int32_t limit = std::min(BufferLength, SourceStream.Size());
  // The bytes must lie wholly inside the buffer for the direct comparison; in every other listed
  // case the runtime's CheckKeyword decides.
  if (ReaderKind_ == TReaderKind::Own || bucketsFull_ || TokenStart < 0 || length <= 0 ||
      TokenStart + length > limit) {
    CheckKeyword(sym);
    return;
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(SourceStream.Bytes().data()) + TokenStart;
  const std::array<uint8_t, 256>& upper = kUpperChars;
  // Folding the first and last bytes gives the same bucket as the capital word, so "node" hashes
  // like NODE to bucket 51.
  const auto& bucket = keywordBuckets_[KeywordBucket(static_cast<size_t>(length), upper[bytes[0]], upper[bytes[length - 1]])];
  for (const int16_t token : bucket) {
    // Entry 0 is EOF, never a keyword, so it ends the bucket; with no match sym stays as it came
    // in, zkIdentifier.
    if (token == 0) return;
    const char* word = ZorTokenNames[token] + 1;  // after the opening quote
    if (keywordLengths_[static_cast<size_t>(token)] != length) continue;
    // Files mostly write keywords in capitals, as the table holds them.
    int32_t i = std::memcmp(word, bytes, static_cast<size_t>(length)) == 0 ? length : 0;
    while (i < length && static_cast<uint8_t>(word[i]) == upper[bytes[i]]) ++i;
    // The memcmp shortcut sets i to length at once for an all-capitals spelling; otherwise the
    // loop compares folded bytes, so "node" also matches zkNode.
    if (i == length) {
      sym = token;
      return;
    }
  }
}

namespace {

std::optional<std::string_view> ZorEscape(char next) {
  switch (next) {
    case '"': return "\"";
    case 't': return "\t";
    // \n in the text stands for CR LF, not LF alone.
    case 'n': return "\r\n";
    default: return std::nullopt;  // a backslash that escapes nothing stands for itself
  }
}

}  // namespace

std::string UnquoteZorString(std::string_view text) { return ddf::UnquoteString(text, ZorEscape); }

// The returned view points into text or scratch, so whichever one holds it must outlive the view.
std::string_view UnquoteZorStringView(std::string_view text, std::string& scratch) {
  return ddf::UnquoteStringView(text, ZorEscape, scratch);
}

}  // namespace zor
