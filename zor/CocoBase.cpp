#include "zor/CocoBase.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>

namespace zor {

namespace {

// The characters before the first blank, removed from text together with the blank; the whole
// rest when there is no blank.
std::string TakeField(std::string& text) {
  const size_t blank = text.find(' ');
  std::string field;
  if (blank == std::string::npos) {
    field.swap(text);
  } else {
    field = text.substr(0, blank);
    text.erase(0, blank + 1);
  }
  return field;
}

// A decimal integer with an optional minus sign, nothing else, within 32 bits.
int32_t BookmarkInteger(std::string_view field) {
  const bool negative = !field.empty() && field[0] == '-';
  const std::string_view digits = field.substr(negative ? 1 : 0);
  int64_t value = 0;
  bool valid = !digits.empty();
  for (size_t i = 0; valid && i < digits.size(); ++i) {
    valid = digits[i] >= '0' && digits[i] <= '9' && value <= std::numeric_limits<int32_t>::max();
    value = value * 10 + (digits[i] - '0');
  }
  if (negative) value = -value;
  if (!valid || value < std::numeric_limits<int32_t>::min() ||
      value > std::numeric_limits<int32_t>::max())
    throw ECocoBookmark("Invalid bookmark integer: '" + std::string(field) + "'");
  return static_cast<int32_t>(value);
}

int32_t TakeInteger(std::string& text) { return BookmarkInteger(TakeField(text)); }

}  // namespace

// ---- scanner ----

void TCocoRScanner::GetBookmark(std::string& text) const {
  const int32_t values[] = {TokenStart,       BufferPos,         AuxValue,          CurrentLine,
                            CommentLines,     LineStart,         CurrentSymbol.Line, CurrentSymbol.Col,
                            CurrentSymbol.Len, CurrentSymbol.Pos, NextSymbol.Line,   NextSymbol.Col,
                            NextSymbol.Len,   NextSymbol.Pos};
  text.clear();
  for (const int32_t value : values) text += std::to_string(value) + ' ';
  text.push_back(static_cast<char>(CurrentChar));
  text.push_back(static_cast<char>(LastChar));
}

void TCocoRScanner::GotoBookmark(std::string text) {
  // Each field is stored as soon as it is read, in the order GetBookmark writes them.
  int32_t* const fields[] = {&TokenStart,         &BufferPos,         &AuxValue,
                             &CurrentLine,        &CommentLines,      &LineStart,
                             &CurrentSymbol.Line, &CurrentSymbol.Col, &CurrentSymbol.Len,
                             &CurrentSymbol.Pos,  &NextSymbol.Line,   &NextSymbol.Col,
                             &NextSymbol.Len,     &NextSymbol.Pos};
  for (int32_t* field : fields) *field = TakeInteger(text);
  if (text.size() < 2) throw ECocoBookmark("Invalid bookmark character");
  CurrentChar = static_cast<uint8_t>(text[0]);
  LastChar = static_cast<uint8_t>(text[1]);
}

void TCocoRScanner::Reset() {
  AuxValue = 0;
  CommentLines = 0;
  ddf::TCocoRScanner::Reset();
}

int32_t TCocoRScanner::BeginToken() {
  AuxValue = 0;
  // The blanks before a token, stepped over as NextChar steps: byte by byte from the buffer,
  // without asking the reader for each (the runtime's readers leave codes 1 to 32 as they are).
  if (ReaderKind_ != TReaderKind::Own) {
    const std::array<uint8_t, 256>& map = ReaderKind_ == TReaderKind::Upper ? kUpperChars : kPlainChars;
    const char* bytes = SourceStream.Bytes().data();
    const int32_t limit = std::min(BufferLength, SourceStream.Size());
    while (CurrentChar >= 1 && CurrentChar <= 32 && BufferPos + 1 < limit && BufferPos + 1 >= 0) {
      LastChar = CurrentChar;
      ++BufferPos;
      CurrentChar = map[static_cast<uint8_t>(bytes[BufferPos])];
      if (CurrentChar == 13 || (CurrentChar == 10 && LastChar != 13)) {
        ++CurrentLine;
        NotifyNewLine();
        LineStart = BufferPos;
      }
    }
    // Most tokens have no comment before them: the token begins here, as the runtime begins it.
    if (CurrentChar != '/' && (CurrentChar < 1 || CurrentChar > 32)) return TokenBeginsHere();
  }
  return ddf::TCocoRScanner::BeginToken();
}

void TCocoRScanner::NotifyNewLine() {
  if (OnStatusUpdate)
    OnStatusUpdate(dynamic_cast<TCocoRGrammar*>(Owner), cstLineNum, std::string(), CurrentLine);
}

void TCocoRScanner::LineCommentEnded(int32_t startLine) { CommentLines = CurrentLine - startLine; }

// ---- grammar ----

TCocoRScanner* TCocoRGrammar::NewerScanner() const {
  return dynamic_cast<TCocoRScanner*>(Scanner.get());
}

void TCocoRGrammar::SetOnStatusUpdate(TStatusUpdateProc handler) {
  OnStatusUpdate = handler;
  if (TCocoRScanner* scanner = NewerScanner()) scanner->OnStatusUpdate = std::move(handler);
}

void TCocoRGrammar::GetBookmark(std::string& text) const {
  std::string scanner;
  if (TCocoRScanner* newer = NewerScanner()) newer->GetBookmark(scanner);
  text = std::to_string(CurrentInputSymbol) + ' ' + scanner;
}

void TCocoRGrammar::GotoBookmark(const std::string& text) {
  std::string rest = text;
  CurrentInputSymbol = TakeInteger(rest);
  if (TCocoRScanner* newer = NewerScanner()) newer->GotoBookmark(std::move(rest));
}

void TCocoRGrammar::ReadNextToken(int32_t maxT) {
  ddf::TCocoRGrammar::ReadNextToken(maxT);
  if (AfterGet) AfterGet(this, CurrentInputSymbol);
}

void TCocoRGrammar::DoBeforeParse() {
  if (BeforeParse) BeforeParse(this);
  if (OnStatusUpdate) OnStatusUpdate(this, cstBeginParse, std::string(), -1);
}

void TCocoRGrammar::DoAfterParse() {
  if (OnStatusUpdate) OnStatusUpdate(this, cstEndParse, std::string(), -1);
  if (AfterParse) AfterParse(this);
}

}  // namespace zor
