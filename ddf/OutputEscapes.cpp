#include "ddf/OutputEscapes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ddf/ScriptNames.h"
#include "platform/convert.h"
#include "platform/errors.h"

namespace ddf {

namespace {

constexpr char kCR = '\r';
constexpr char kLF = '\n';

// The lexis' keywords in the scanners' own table, made once for each lexis in use: a dialogue
// writes thousands of names, and most are told from every keyword by first letter and length.
bool IsKeyword(std::string_view name, const TDdfLexis& lexis) {
  struct TKnown {
    const char* const* TokenNames = nullptr;
    int32_t First = 0, Last = -1;
    TKeywordTable Keywords;
  };
  thread_local TKnown known;
  if (known.TokenNames != lexis.TokenNames || known.First != lexis.FirstKeyword || known.Last != lexis.LastKeyword) {
    known.Keywords = TKeywordTable();
    AddKeywordsTo(known.Keywords, lexis.TokenNames, lexis.FirstKeyword, lexis.LastKeyword);
    known.TokenNames = lexis.TokenNames;
    known.First = lexis.FirstKeyword;
    known.Last = lexis.LastKeyword;
  }
  return known.Keywords.FindMapped(name, TCocoRScanner::kUpperChars) != nullptr;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighs = 0x8080808080808080ull;

// Whether one of eight bytes is below 32, a or b: a few word operations (a and b below 128).
constexpr bool HoldsLowByteOr(uint64_t word, uint8_t a, uint8_t b) {
  return (((word - kOnes * 32) | ((word ^ (kOnes * a)) - kOnes) | ((word ^ (kOnes * b)) - kOnes)) & ~word & kHighs) != 0;
}

// Where the run of bytes from `from` on ends that are neither below 32 nor a nor b: the texts of
// a large dialogue are mostly such runs, which are then looked at eight bytes at a time.
size_t PlainRunEnd(std::string_view text, size_t from, char a, char b) {
  for (uint64_t word; from + 8 <= text.size(); from += 8) {
    std::memcpy(&word, text.data() + from, sizeof word);
    if (HoldsLowByteOr(word, static_cast<uint8_t>(a), static_cast<uint8_t>(b))) break;
  }
  while (from < text.size() && static_cast<uint8_t>(text[from]) >= 32 && text[from] != a && text[from] != b) ++from;
  return from;
}

// Appends a text for between the quotes of a string whose reader takes backslash escapes: a
// quote and a backslash get a backslash before them and a CR LF becomes backslash and n; every
// other byte below 32 goes to other, which appends what stands for it; the rest stays.
template <class Other>
void AppendQuoted(std::string& out, std::string_view text, Other other) {
  for (size_t i = 0; i < text.size(); ++i) {
    const size_t plain = PlainRunEnd(text, i, '"', '\\');
    out.append(text.data() + i, plain - i);
    if ((i = plain) == text.size()) break;
    const char c = text[i];
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == kCR && i + 1 < text.size() && text[i + 1] == kLF) {
      out += "\\n";
      ++i;
    } else {
      other(out, c);
    }
  }
}

template <class Other>
std::string EscapeQuoted(std::string_view text, Other other) {
  std::string out;
  out.reserve(text.size() + 8);
  AppendQuoted(out, text, other);
  return out;
}

// EscapeDdfString's text appended to out.
void AppendDdfString(std::string& out, std::string_view text, std::string_view what) {
  const size_t before = out.size();
  AppendQuoted(out, text, [what](std::string& to, char c) {
    if (c == kCR)
      throw platform::TextError(std::string(what) + " holds a line break (a lone CR) that DDF text cannot carry.");
    if (c == '\0' || c == '\x1a')
      throw platform::TextError(std::string(what) + " holds a control character (code " +
                                std::to_string(static_cast<uint8_t>(c)) + ") that DDF text cannot carry.");
    to += c;
  });
  if (out.size() > before && out.back() == '\\') out += '"';
}

}  // namespace

std::string EscapeDdfString(std::string_view text, std::string_view what) {
  std::string out;
  out.reserve(text.size() + 8);
  AppendDdfString(out, text, what);
  return out;
}

std::string DdfIdentifier(std::string_view name, std::string_view what, const TDdfLexis& lexis) {
  // The name becomes the script's name as well: made of what both the DDF reader and the script
  // take as a name.
  std::string out = ScriptIdentifier(name);
  if (!IsDdfIdentifier(out, lexis))
    throw platform::TextError(std::string(what) + " \"" + std::string(name) +
                              "\" cannot be written as a DDF identifier.");
  return out;
}

std::string DdfName(std::string_view name, std::string_view what, const TDdfLexis& lexis) {
  if (&lexis != &DdfLexis) return DdfIdentifier(name, what, lexis);
  std::string out = ScriptIdentifier(name);
  if (out.empty() || IsDigit(static_cast<uint8_t>(out[0])))
    throw platform::TextError(std::string(what) + " \"" + std::string(name) +
                              "\" cannot be written as a DDF identifier.");
  // A name that DDF reads as one of its keywords is written "$" and the name.
  return IsKeyword(out, lexis) ? "$" + out : out;
}

bool IsDdfIdentifier(std::string_view name, const TDdfLexis& lexis) {
  return !name.empty() && !IsDigit(static_cast<uint8_t>(name[0])) && !IsKeyword(name, lexis);
}

std::optional<TTextVariable> TextVariableAt(std::string_view text, size_t at) {
  if (text.compare(at, 2, "${") != 0) return std::nullopt;
  const size_t close = text.find('}', at + 2);
  if (close == std::string_view::npos) return std::nullopt;
  const std::string_view inside = text.substr(at + 2, close - at - 2);
  size_t first = 0, last = inside.size();
  while (first < last && IsBlank(inside[first])) ++first;
  while (last > first && IsBlank(inside[last - 1])) --last;
  return TTextVariable{inside.substr(0, first), inside.substr(first, last - first), inside.substr(last), close + 1};
}

std::string EscapeDdfSpeech(std::string_view text, bool joinPipes, bool playerName, std::string_view what,
                            const TDdfLexis& lexis, int32_t* strings, std::vector<TDdfSpeechItem>* items) {
  std::string out;
  out.reserve(text.size() + 16);
  size_t segment = 0;  // where the text since the last join begins
  int32_t joins = 0;
  if (items) items->clear();
  size_t stringAt = 0;  // where the current string's quote stands, the opening quote counted
  // The text since the last join escaped, then what joins it to the next: the close of a string,
  // "+", then a name or nothing, "+" and the open of the next string; name and nameAt (in piece)
  // say which name it joins.
  auto join = [&](size_t end, std::string_view piece, std::string_view name = {}, size_t nameAt = 0) {
    const std::string_view said = text.substr(segment, end - segment);
    AppendDdfString(out, said, what);
    if (items) items->push_back({false, std::string(said), stringAt});
    if (items && !name.empty()) items->push_back({true, std::string(name), 1 + out.size() + nameAt});
    out += piece;
    stringAt = out.size();  // the piece's last character, its quote, counted from the opening one
    ++joins;
  };
  // Only these characters may begin a variable, the player's name or a join.
  const char player = playerName ? '<' : '$', pipe = joinPipes ? '|' : '$';
  for (size_t i = 0; i < text.size();) {
    // Up to the next of them, the text stays as it stands: eight bytes at a time.
    for (uint64_t word; i + 8 <= text.size(); i += 8) {
      std::memcpy(&word, text.data() + i, sizeof word);
      const uint64_t dollars = word ^ (kOnes * '$'), players = word ^ (kOnes * static_cast<uint8_t>(player)),
                     pipes = word ^ (kOnes * static_cast<uint8_t>(pipe));
      if ((((dollars - kOnes) | (players - kOnes) | (pipes - kOnes)) & ~word & kHighs) != 0) break;
    }
    while (i < text.size() && text[i] != '$' && text[i] != player && text[i] != pipe) ++i;
    if (i == text.size()) break;
    if (const std::optional<TTextVariable> v = TextVariableAt(text, i)) {
      const std::string name = DdfName(v->Name, "Variable name in a text", lexis);
      join(i, "\"+" + std::string(v->Lead) + name + std::string(v->Trail) + "+\"", DdfNameRead(name),
           2 + v->Lead.size());
      segment = i = v->End;
    } else if (playerName && text.compare(i, 4, "<PC>") == 0) {
      join(i, "\"+dude_name+\"", "dude_name", 2);
      segment = i += 4;
    } else if (joinPipes && text[i] == '|') {
      join(i, "\"+\"");
      segment = ++i;
    } else {
      ++i;
    }
  }
  const std::string_view said = text.substr(segment);
  AppendDdfString(out, said, what);
  if (items) items->push_back({false, std::string(said), stringAt});
  if (strings) *strings = joins + 1;
  return out;
}

namespace {

// A blank after every '*' that one of nexts follows.
std::string BlankAfterStar(std::string_view text, std::string_view nexts) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    if (text[i] == '*' && i + 1 < text.size() && nexts.find(text[i + 1]) != std::string_view::npos) out += ' ';
  }
  return out;
}

struct TCodeToken {
  int32_t Sym;
  size_t Pos, Len;
  bool Keyword = false;  // a name of the script that DDF reads as a keyword: written "$" and the name
};

// The tokens of code as the DDF grammar reads them where the writer puts the code, before the
// closing parenthesis of its term. False when anything but white space stands between two tokens
// or after the last (a comment, text that no token took, a string left open, a 0 byte); a token
// that begins no DDF token stays in the list for the caller to judge.
bool ScanConditionCode(std::string_view code, std::vector<TCodeToken>& tokens) {
  // One scanner for every condition of a run: a dialogue has thousands of them, and a new
  // scanner builds its keyword table each time. Reset starts it afresh on the new text.
  thread_local TDLGDefScanner scanner;
  // Read as it will stand, with more text after it: a string that ends in backslashes and a
  // quote goes on over what follows, unless a line end follows.
  std::string text;
  text.reserve(code.size() + 1);
  text.append(code).push_back(')');
  scanner.SourceStream.Assign(std::move(text));
  scanner.Reset();
  tokens.clear();
  const auto blank = [&](size_t from, size_t to) {
    for (size_t i = from; i < to && i < code.size(); ++i)
      if (static_cast<uint8_t>(code[i]) > ' ') return false;
    return true;
  };
  size_t end = 0;  // where the last token ended
  for (;;) {
    int32_t sym = -1;
    scanner.ScanToken(sym);
    const TSymbolPosition& at = scanner.NextSymbol;
    if (!blank(end, static_cast<size_t>(at.Pos))) return false;  // a comment, or text no token took
    if (sym == tkEOF || static_cast<size_t>(at.Pos) >= code.size()) break;
    TCodeToken token{sym, static_cast<size_t>(at.Pos), static_cast<size_t>(at.Len)};
    // A word that DDF keeps for itself (but AND and OR, which join terms) is a name of the script.
    if (sym != tkIdentifier && sym != tkAnd && sym != tkOr && token.Len > 0 && !IsDigit(static_cast<uint8_t>(code[token.Pos])) &&
        std::all_of(code.begin() + static_cast<std::ptrdiff_t>(token.Pos),
                    code.begin() + static_cast<std::ptrdiff_t>(token.Pos + token.Len),
                    [](char c) { return IsLetter(static_cast<uint8_t>(c >= 'a' && c <= 'z' ? c - 32 : c)) || IsDigit(static_cast<uint8_t>(c)); })) {
      token.Sym = tkIdentifier;
      token.Keyword = true;
    }
    tokens.push_back(token);
    end = static_cast<size_t>(at.Pos + at.Len);
  }
  return end <= code.size() && blank(end, code.size());  // not left open: a string, a comment; a 0 byte
}

// The tokens of code, and whether DdfConditionCode takes them: only terms of a condition, with
// white space between them.
bool ConditionCodeFits(std::string_view code, std::vector<TCodeToken>& tokens) {
  if (!ScanConditionCode(code, tokens)) return false;
  for (const TCodeToken& token : tokens) {
    switch (token.Sym) {
      case tkIdentifier: case tkInteger: case tkFloat: case tkString: case tkHexLiteral:
      case tkLParen: case tkRParen: case tkComma: case tkPlus: case tkMinus: case tkAnd: case tkOr:
      case tkEqual: case tkNotEqual: case tkLess: case tkGreater: case tkGreaterEqual: case tkLessEqual:
      // A character that begins no token is the DDF compiler's to report; it begins no DDF text.
      case tkNoToken:
        break;
      default: return false;
    }
  }
  return true;
}

}  // namespace

namespace {

std::string ConditionCodeOf(std::string_view code, std::string_view what, std::vector<TDdfCodeToken>* written) {
  thread_local std::vector<TCodeToken> tokens;
  if (!ConditionCodeFits(code, tokens))
    throw platform::TextError(std::string(what) + " \"" + std::string(code) + "\" does not read as a DDF condition.");
  if (written) written->clear();
  std::string out;
  size_t copied = 0;
  bool dollars = false;
  size_t shift = 0;  // the "$" put before the tokens so far
  for (const TCodeToken& token : tokens) {
    if (written)
      written->push_back({token.Keyword ? tkHexLiteral : token.Sym, token.Pos + shift, token.Len + token.Keyword});
    if (!token.Keyword) continue;
    out.append(code.substr(copied, token.Pos - copied)).push_back('$');
    copied = token.Pos;
    dollars = true;
    ++shift;
  }
  if (!dollars) return std::string(code);
  out.append(code.substr(copied));
  return out;
}

}  // namespace

std::string DdfConditionCode(std::string_view code, std::string_view what) {
  return ConditionCodeOf(code, what, nullptr);
}

std::string DdfConditionCode(std::string_view code, std::string_view what, std::vector<TDdfCodeToken>& tokens) {
  return ConditionCodeOf(code, what, &tokens);
}

std::string DdfConditionTermFault(std::string_view code) {
  thread_local std::vector<TCodeToken> tokens;
  // What DdfConditionCode refuses, it reports itself where the code is written.
  if (!ConditionCodeFits(code, tokens)) return "";
  if (tokens.empty()) return "it is empty";
  size_t next = 0;
  // The token at next, and a fault that names it (or the end of the text) and what must stand there.
  const auto at = [&](int32_t sym) { return next < tokens.size() && tokens[next].Sym == sym; };
  const auto expected = [&](std::string_view what) {
    if (next >= tokens.size()) return "it ends where " + std::string(what) + " must follow";
    constexpr size_t kShown = 40;
    const TCodeToken& token = tokens[next];
    std::string text(code.substr(token.Pos, std::min(token.Len, kShown)));
    if (token.Len > kShown) text += "...";
    return "\"" + text + "\" stands where " + std::string(what) + " must";
  };
  const auto value = [&] { return at(tkIdentifier) || at(tkInteger) || at(tkString); };
  for (;;) {
    // identifier [ "(" value { "," value } ")" ] [ comparison value ]
    if (!at(tkIdentifier)) return expected("a name");
    ++next;
    if (at(tkLParen)) {
      do {
        ++next;
        if (!value()) return expected("an argument (a name, an integer or a string)");
        ++next;
      } while (at(tkComma));
      if (!at(tkRParen)) return expected("\",\" or \")\"");
      ++next;
    }
    const bool compared = next < tokens.size() && tokens[next].Sym >= tkEqual && tokens[next].Sym <= tkLessEqual;
    if (compared) {
      ++next;
      if (!value()) return expected("a value to compare with (a name, an integer or a string)");
      ++next;
    }
    if (next == tokens.size()) return "";
    // Between the parentheses of its term, code may close the term and join another one.
    if (!at(tkRParen))
      return expected(compared ? "the end of the condition" : "a comparison or the end of the condition");
    ++next;
    if (!at(tkAnd) && !at(tkOr)) return expected("AND or OR");
    ++next;
    if (!at(tkLParen)) return expected("\"(\"");
    ++next;
  }
}

std::string EscapeSslString(std::string_view text) {
  return EscapeQuoted(text, [](std::string& to, char c) {
    if (c == kCR || c == kLF)
      to += "\\n";
    else
      to += c;
  });
}

std::string EscapeDdfComment(std::string_view text) { return BlankAfterStar(text, "/"); }

std::string EscapeSslBlockComment(std::string_view text) { return BlankAfterStar(text, "/\\"); }

namespace {

// Every line break of text (CR LF, a lone CR or a lone LF) as CR LF and then prefix; with
// guardSplices a backslash before a break or at the end gets a blank after it.
std::string CommentLines(std::string_view text, std::string_view prefix, bool guardSplices) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (guardSplices && c == '\\' && (i + 1 == text.size() || text[i + 1] == kCR || text[i + 1] == kLF)) {
      out += "\\ ";
    } else if (c == kCR || c == kLF) {
      if (c == kCR && i + 1 < text.size() && text[i + 1] == kLF) ++i;
      out += "\r\n";
      out += prefix;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string EscapeSslLineComment(std::string_view text) { return CommentLines(text, "//", true); }

std::string EscapeMsgComment(std::string_view text) {
  std::string out = CommentLines(text, "# ", false);
  for (char& c : out) {
    if (c == '{') c = '(';
    else if (c == '}') c = ')';
  }
  return out;
}

namespace {

// The most of a refused message text that its error shows: enough to find it, however long it is.
constexpr size_t kShownMsgText = 100;

}  // namespace

namespace {

size_t MsgTextLength(std::string_view text) {
  return text.size() - static_cast<size_t>(std::count(text.begin(), text.end(), kLF));
}

bool IsControlByte(char c) { return static_cast<uint8_t>(c) < 32 && c != kCR && c != kLF; }

// The bytes that break the game's reading of a text: a 0 byte ends the text early (the game
// uses it as a C string), and a Ctrl-Z ends a file that Windows reads in text mode, so the whole
// file fails. Every other byte, a TAB among them, the loader stores as it comes.
bool BreaksMsgReading(char c) { return c == '\0' || c == '\x1a'; }

std::string_view::const_iterator FindBreakingByte(std::string_view text) {
  return std::find_if(text.begin(), text.end(), BreaksMsgReading);
}

}  // namespace

namespace {

// Whether one of eight bytes is below 32 or a brace.
bool HoldsStopByte(uint64_t word) { return HoldsLowByteOr(word, '}', '}'); }

// Whether the text holds a byte below 32 or a brace: sixteen or eight bytes at a time, the last
// ones overlapping those before them, and a short text filled up with letters.
bool HoldsStopByte(std::string_view text) {
#if defined(__SSE2__)
  if (text.size() >= 16) {
    const __m128i highestLow = _mm_set1_epi8(31);
    const __m128i braces = _mm_set1_epi8('}');
    const auto holds = [&](const char* at) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(block, highestLow), block);
      return _mm_movemask_epi8(_mm_or_si128(low, _mm_cmpeq_epi8(block, braces))) != 0;
    };
    for (size_t i = 0; i + 16 < text.size(); i += 16)
      if (holds(text.data() + i)) return true;
    return holds(text.data() + text.size() - 16);
  }
#endif
  uint64_t word = kOnes * static_cast<uint8_t>('a');
  if (text.size() < sizeof word) {
    if (!text.empty()) std::memcpy(&word, text.data(), text.size());
    return HoldsStopByte(word);
  }
  for (size_t i = 0; i + sizeof word < text.size(); i += sizeof word) {
    std::memcpy(&word, text.data() + i, sizeof word);
    if (HoldsStopByte(word)) return true;
  }
  std::memcpy(&word, text.data() + text.size() - sizeof word, sizeof word);
  return HoldsStopByte(word);
}

}  // namespace

bool MsgTextFits(std::string_view text) {
  // Every message of a large dialogue goes through here, and most hold neither a brace nor a
  // byte below 32: one look tells.
  if (text.size() <= kMaxMsgTextLength && !HoldsStopByte(text)) return true;
  // Otherwise one pass over the text; where a word may hold such a byte, its first byte is
  // looked at alone and the next word starts after it.
  size_t lineFeeds = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (i + 8 <= text.size()) {
      uint64_t word;
      std::memcpy(&word, text.data() + i, sizeof word);
      if (!HoldsStopByte(word)) {
        i += 7;
        continue;
      }
    }
    const char c = text[i];
    const uint8_t b = static_cast<uint8_t>(c);
    if (b >= 32 && b != '}') continue;
    if (c == kLF) {
      ++lineFeeds;
      continue;
    }
    if (c == '}' || BreaksMsgReading(c)) return false;
  }
  return text.size() - lineFeeds <= kMaxMsgTextLength;
}

void CheckMsgText(std::string_view text, std::string_view what) {
  if (MsgTextFits(text)) return;
  const size_t length = MsgTextLength(text);
  const bool brace = text.find('}') != std::string_view::npos;
  const auto control = FindBreakingByte(text);
  std::string shown(text.substr(0, kShownMsgText));
  // The report is a line of text itself: a control byte shows as "?".
  std::replace_if(shown.begin(), shown.end(), IsControlByte, '?');
  if (text.size() > kShownMsgText) shown += "...";
  const std::string why =
      brace ? " holds a \"}\", which the game's message file cannot carry"
      : control != text.end()
          ? " holds the control byte " + std::to_string(static_cast<uint8_t>(*control)) + " (shown as \"?\"), " +
                (*control == '\0' ? "which ends the game's reading of the text early"
                                   : "which ends the game's reading of the message file on Windows")
          : " is " + std::to_string(length) + " characters long; the game's message file takes at most " +
                std::to_string(kMaxMsgTextLength);
  throw platform::TextError(std::string(what) + why + ": \"" + shown + "\"");
}

std::string PlainFloatText(double value) {
  // The general form has the digits and the place of the point; only its layout changes.
  std::string text = platform::FloatToStr(value);
  if (!std::isfinite(value)) return text;
  std::string sign;
  if (text[0] == '-') {
    sign = "-";
    text.erase(0, 1);
  }
  int32_t exponent = 0;
  if (const size_t e = text.find('E'); e != std::string::npos) {
    exponent = platform::StrToInt(text.substr(e + 1));
    text.erase(e);
  }
  size_t point = text.find('.');
  if (point == std::string::npos) point = text.size();
  std::string digits = text.substr(0, point) + (point < text.size() ? text.substr(point + 1) : "");
  // The point stands after `before` digits of `digits`.
  const int64_t before = static_cast<int64_t>(point) + exponent;
  std::string whole, fraction;
  if (before <= 0) {
    whole = "0";
    fraction = std::string(static_cast<size_t>(-before), '0') + digits;
  } else if (static_cast<size_t>(before) >= digits.size()) {
    whole = digits + std::string(static_cast<size_t>(before) - digits.size(), '0');
  } else {
    whole = digits.substr(0, static_cast<size_t>(before));
    fraction = digits.substr(static_cast<size_t>(before));
  }
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  return sign + whole + "." + (fraction.empty() ? "0" : fraction);
}

bool FitsScriptFloat(double value) { return std::isfinite(value) && std::fabs(value) <= FLT_MAX; }

}  // namespace ddf
