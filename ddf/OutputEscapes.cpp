#include "ddf/OutputEscapes.h"

#include <algorithm>

#include "ddf/ScriptNames.h"
#include "platform/errors.h"

namespace ddf {

namespace {

constexpr char kCR = '\r';
constexpr char kLF = '\n';

uint8_t Upper(char c) {
  const uint8_t b = static_cast<uint8_t>(c);
  return b >= 'a' && b <= 'z' ? static_cast<uint8_t>(b - 'a' + 'A') : b;
}

bool IsKeyword(std::string_view name, const TDdfLexis& lexis) {
  for (int32_t t = lexis.FirstKeyword; t <= lexis.LastKeyword; ++t) {
    const std::string_view quoted = lexis.TokenNames[t];
    if (quoted.size() != name.size() + 2) continue;
    bool same = true;
    for (size_t i = 0; i < name.size() && same; ++i) same = Upper(name[i]) == static_cast<uint8_t>(quoted[i + 1]);
    if (same) return true;
  }
  return false;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A text for between the quotes of a string whose reader takes backslash escapes: a quote and a
// backslash get a backslash before them and a CR LF becomes backslash and n; every other
// character goes to other, which appends what stands for it.
template <class Other>
std::string EscapeQuoted(std::string_view text, Other other) {
  std::string out;
  out.reserve(text.size() + 8);
  for (size_t i = 0; i < text.size(); ++i) {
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
  return out;
}

}  // namespace

std::string EscapeDdfString(std::string_view text, std::string_view what) {
  std::string out = EscapeQuoted(text, [what](std::string& to, char c) {
    if (c == kCR)
      throw platform::TextError(std::string(what) + " holds a line break (a lone CR) that DDF text cannot carry.");
    if (c == '\0' || c == '\x1a')
      throw platform::TextError(std::string(what) + " holds a control character (code " +
                                std::to_string(static_cast<uint8_t>(c)) + ") that DDF text cannot carry.");
    to += c;
  });
  if (!out.empty() && out.back() == '\\') out += '"';
  return out;
}

std::string DdfIdentifier(std::string_view name, std::string_view what, const TDdfLexis& lexis) {
  // The name becomes the script's name as well: made of what both the DDF reader and the script
  // take as a name.
  std::string out = ScriptIdentifier(name);
  if (out.empty() || IsDigit(static_cast<uint8_t>(out[0])) || IsKeyword(out, lexis))
    throw platform::TextError(std::string(what) + " \"" + std::string(name) +
                              "\" cannot be written as a DDF identifier.");
  return out;
}

std::string EscapeDdfSpeech(std::string_view text, bool joinPipes, bool playerName, std::string_view what,
                            const TDdfLexis& lexis, int32_t* strings) {
  std::string out;
  std::string segment;  // the text since the last join, not yet escaped
  int32_t joins = 0;
  auto join = [&](std::string_view piece) {
    out += EscapeDdfString(segment, what);
    segment.clear();
    out += piece;
    ++joins;
  };
  for (size_t i = 0; i < text.size();) {
    if (text.compare(i, 2, "${") == 0) {
      const size_t close = text.find('}', i + 2);
      if (close != std::string_view::npos) {
        std::string_view name = text.substr(i + 2, close - i - 2);
        size_t first = 0, last = name.size();
        while (first < last && IsBlank(name[first])) ++first;
        while (last > first && IsBlank(name[last - 1])) --last;
        join("\"+" + std::string(name.substr(0, first)) +
             DdfIdentifier(name.substr(first, last - first), "Variable name in a text", lexis) +
             std::string(name.substr(last)) + "+\"");
        i = close + 1;
        continue;
      }
    } else if (playerName && text.compare(i, 4, "<PC>") == 0) {
      join("\"+dude_name+\"");
      i += 4;
      continue;
    } else if (joinPipes && text[i] == '|') {
      join("\"+\"");
      ++i;
      continue;
    }
    segment += text[i++];
  }
  out += EscapeDdfString(segment, what);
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

}  // namespace

std::string DdfConditionCode(std::string_view code, std::string_view what) {
  // One scanner for every condition of a run: a dialogue has thousands of them, and a new
  // scanner builds its keyword table each time. Reset starts it afresh on the new text.
  thread_local TDLGDefScanner scanner;
  // Read as it will stand, with more text after it: a string that ends in backslashes and a
  // quote goes on over what follows, unless a line end follows.
  scanner.SourceStream.Clear();
  scanner.SourceStream.Bytes.assign(code);
  scanner.SourceStream.Bytes += ')';
  scanner.Reset();
  const auto refuse = [&] {
    throw platform::TextError(std::string(what) + " \"" + std::string(code) +
                              "\" does not read as a DDF condition.");
  };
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
    if (!blank(end, static_cast<size_t>(at.Pos))) refuse();  // a comment, or text no token took
    if (sym == tkEOF || static_cast<size_t>(at.Pos) >= code.size()) break;
    switch (sym) {
      case tkIdentifier: case tkInteger: case tkFloat: case tkString: case tkHexLiteral:
      case tkLParen: case tkRParen: case tkComma: case tkPlus: case tkMinus: case tkAnd: case tkOr:
      case tkEqual: case tkNotEqual: case tkLess: case tkGreater: case tkGreaterEqual: case tkLessEqual:
      // A character that begins no token is the DDF compiler's to report; it begins no DDF text.
      case tkNoToken:
        break;
      default: refuse();
    }
    end = static_cast<size_t>(at.Pos + at.Len);
  }
  if (end > code.size() || !blank(end, code.size())) refuse();  // left open: a string, a comment; a 0 byte
  return std::string(code);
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

// The first control byte other than a line end: the game's loader reads a text as a C string,
// so a 0 byte cuts it short, and the others are no text either.
std::string_view::const_iterator FindControlByte(std::string_view text) {
  return std::find_if(text.begin(), text.end(), IsControlByte);
}

}  // namespace

bool MsgTextFits(std::string_view text) {
  return text.find('}') == std::string_view::npos && MsgTextLength(text) <= kMaxMsgTextLength &&
         FindControlByte(text) == text.end();
}

void CheckMsgText(std::string_view text, std::string_view what) {
  if (MsgTextFits(text)) return;
  const size_t length = MsgTextLength(text);
  const bool brace = text.find('}') != std::string_view::npos;
  const auto control = FindControlByte(text);
  std::string shown(text.substr(0, kShownMsgText));
  // The report is a line of text itself: a control byte shows as "?".
  std::replace_if(shown.begin(), shown.end(), IsControlByte, '?');
  if (text.size() > kShownMsgText) shown += "...";
  const std::string why =
      brace ? " holds a \"}\", which the game's message file cannot carry"
      : control != text.end()
          ? " holds the control byte " + std::to_string(static_cast<uint8_t>(*control)) +
                " (shown as \"?\"), which the game's message file cannot carry"
          : " is " + std::to_string(length) + " characters long; the game's message file takes at most " +
                std::to_string(kMaxMsgTextLength);
  throw platform::TextError(std::string(what) + why + ": \"" + shown + "\"");
}

}  // namespace ddf
