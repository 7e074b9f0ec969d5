#include "ddf/CocoBase.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <stdexcept>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/strings.h"

namespace ddf {

namespace {

constexpr uint8_t kCR = 13;
constexpr uint8_t kLF = 10;
constexpr uint8_t kCtrlZ = 26;

}  // namespace

void TMemoryStream::Write(std::string_view text) {
  if (Position > Bytes.size()) Bytes.resize(Position, '\0');
  const size_t overlap = std::min(text.size(), Bytes.size() - Position);
  Bytes.replace(Position, overlap, text);
  Position += text.size();
}

std::string PadLeft(const std::string& text, char fill, int32_t width) {
  if (static_cast<int32_t>(text.size()) >= width) return text;
  return std::string(static_cast<size_t>(width) - text.size(), fill) + text;
}

TLineEcho EchoSourceLine(std::string_view line, int32_t at) {
  const int64_t size = static_cast<int64_t>(line.size());
  const int64_t caret = std::clamp<int64_t>(at, 0, size);
  TLineEcho echo;
  if (size <= MaxEchoChars) {
    echo.Text = line;
    echo.CaretAt = static_cast<int32_t>(caret);
    return echo;
  }
  // The caret in the middle of what is shown, unless the line ends too close to it.
  const int64_t first = std::clamp<int64_t>(caret - MaxEchoChars / 2, 0, size - MaxEchoChars);
  if (first > 0) echo.Text = kEchoCut;
  echo.CaretAt = static_cast<int32_t>(static_cast<int64_t>(echo.Text.size()) + caret - first);
  echo.Text += line.substr(static_cast<size_t>(first), MaxEchoChars);
  if (first + MaxEchoChars < size) echo.Text += kEchoCut;
  return echo;
}

std::string EchoData(const std::string& data) {
  if (data.size() <= static_cast<size_t>(MaxEchoChars)) return data;
  return data.substr(0, MaxEchoChars) + std::string(kEchoCut);
}

namespace {

// The first double quote or backslash of text from from on; text.size() when there is none.
size_t FindQuoteOrBackslash(std::string_view text, size_t from) {
  const char* bytes = text.data();
  const size_t size = text.size();
  size_t at = from;
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  at = PassBlocks(bytes, at, size, [&](__m128i block) {
    return _mm_or_si128(_mm_cmpeq_epi8(block, quote), _mm_cmpeq_epi8(block, backslash));
  });
#endif
  while (at < size && bytes[at] != '"' && bytes[at] != '\\') ++at;
  return at;
}

}  // namespace

std::string_view UnquoteStringView(std::string_view text, TStringEscape escape, std::string& scratch) {
  const size_t quote = text.find('"');
  size_t i = quote == std::string_view::npos ? 0 : quote + 1;
  if (!escape) {
    const size_t closing = text.find('"', i);
    return text.substr(i, closing == std::string_view::npos ? std::string_view::npos : closing - i);
  }
  // Up to the closing quote or a backslash that an escape may take, the value is the text.
  size_t stop = FindQuoteOrBackslash(text, i);
  if (stop == text.size() || text[stop] == '"') return text.substr(i, stop - i);
  // Built in scratch, whose room a caller may keep from one text to the next; apart from it when
  // text is a view of it.
  const std::less_equal<const char*> atMost;
  const bool ofScratch = atMost(scratch.data(), text.data()) &&
                         atMost(text.data() + text.size(), scratch.data() + scratch.size());
  std::string apart;
  std::string& result = ofScratch ? apart : scratch;
  result.clear();
  result.reserve(text.size() - i);
  result.append(text.substr(i, stop - i));
  // At a backslash: its escape, then the characters up to the next quote or backslash.
  for (;;) {
    const std::optional<std::string_view> escaped = escape(stop + 1 < text.size() ? text[stop + 1] : '\0');
    if (escaped) {
      result += *escaped;
      i = stop + 2;
    } else {
      result.push_back('\\');
      i = stop + 1;
    }
    if (i >= text.size()) break;
    stop = FindQuoteOrBackslash(text, i);
    result.append(text.substr(i, stop - i));
    if (stop == text.size() || text[stop] == '"') break;
  }
  if (ofScratch) scratch = std::move(apart);
  return scratch;
}

std::string UnquoteString(std::string_view text, TStringEscape escape) {
  std::string scratch;
  const std::string_view value = UnquoteStringView(text, escape, scratch);
  return value.data() == scratch.data() ? std::move(scratch) : std::string(value);
}

// ---- source buffer ----

void TSourceBuffer::Assign(std::string text) { Assign(platform::ShareText(std::move(text))); }

void TSourceBuffer::Assign(platform::SharedText text) {
  text_ = std::move(text);
  bytes_ = text_ ? std::string_view(*text_) : std::string_view();
}

void TSourceBuffer::Clear() { Assign(platform::SharedText()); }

void TSourceBuffer::AppendZero() {
  // A text whose terminator is read already gets a copy that holds that 0 byte as its own; a text
  // that others hold is never changed.
  if (!text_ || bytes_.size() > text_->size()) Assign(std::string(bytes_));
  bytes_ = std::string_view(text_->data(), text_->size() + 1);
}

// ---- scanner ----


TRunChars RunCharsWhere(bool (*test)(uint8_t)) {
  // The readers' mapping is spelt out here rather than taken from their tables, so that tables of
  // other files can be made from this before those tables exist.
  TRunChars run;
  for (int b = 0; b < 256; ++b) {
    const uint8_t plain = b == kCtrlZ ? 0 : static_cast<uint8_t>(b);
    const uint8_t upper = plain >= 'a' && plain <= 'z' ? static_cast<uint8_t>(plain - 'a' + 'A') : plain;
    const auto continues = [test](uint8_t c) { return c != kCR && c != kLF && test(c); };
    run.plain[static_cast<size_t>(b)] = continues(plain);
    run.upper[static_cast<size_t>(b)] = continues(upper);
  }
  if (run.plain != run.upper) return run;
  std::vector<uint8_t> stops;
  for (int b = 0; b < 256; ++b)
    if (!run.plain[static_cast<size_t>(b)]) stops.push_back(static_cast<uint8_t>(b));
  if (stops.empty() || stops.size() > run.stops.size()) return run;
  for (size_t k = 0; k < run.stops.size(); ++k) run.stops[k] = stops[std::min(k, stops.size() - 1)];
  run.stopCount = static_cast<uint8_t>(stops.size());
  return run;
}

const TRunChars kLetterOrDigitChars = RunCharsWhere([](uint8_t c) { return IsLetter(c) || IsDigit(c); });
const TRunChars kDigitChars = RunCharsWhere(IsDigit);
const TRunChars kStringChars = RunCharsWhere(IsStringChar);

namespace {

// White space as the scanners skip it between tokens: codes 1 to 32.
const TRunChars kBlankChars = RunCharsWhere([](uint8_t c) { return c >= 1 && c <= 32; });

}  // namespace

void TKeywordTable::emplace(std::string word, int32_t token) {
  if (word.empty() || Find(word)) return;
  const uint8_t first = static_cast<uint8_t>(word[0]);
  if (word.size() < 64) shapes_[first] |= uint64_t{1} << word.size();
  byFirst_[first].emplace_back(std::move(word), token);
  ++size_;
}

const int32_t* TKeywordTable::Find(std::string_view word) const {
  if (word.empty()) return nullptr;
  for (const auto& [text, token] : byFirst_[static_cast<uint8_t>(word[0])])
    if (text == word) return &token;
  return nullptr;
}

const int32_t* TKeywordTable::FindMapped(std::string_view bytes, const std::array<uint8_t, 256>& map) const {
  if (bytes.empty()) return nullptr;
  for (const auto& [text, token] : byFirst_[map[static_cast<uint8_t>(bytes[0])]]) {
    if (text.size() != bytes.size()) continue;
    size_t i = 1;
    while (i < bytes.size() && static_cast<uint8_t>(text[i]) == map[static_cast<uint8_t>(bytes[i])]) ++i;
    if (i == bytes.size()) return &token;
  }
  return nullptr;
}

int32_t TKeywordTable::at(std::string_view word) const {
  const int32_t* token = Find(word);
  if (!token) throw std::out_of_range("no keyword " + std::string(word));
  return *token;
}

void AddKeywordsTo(TKeywordTable& keywords, const char* const* names, int32_t first, int32_t last) {
  for (int32_t t = first; t <= last; ++t) {
    const std::string_view name = names[t];
    if (name.size() < 3 || name.front() != '"' || name.back() != '"') continue;
    const std::string_view text = name.substr(1, name.size() - 2);
    if (!IsLetter(static_cast<uint8_t>(text[0]))) continue;
    keywords.emplace(std::string(text), t);
  }
}

void TCocoRScanner::FillStartStates(int32_t otherState, int32_t letterState, int32_t digitState,
                                    std::initializer_list<std::pair<uint8_t, int32_t>> states) {
  StartState.fill(otherState);
  for (int c = 0; c < 256; ++c) {
    if (IsLetter(static_cast<uint8_t>(c))) StartState[c] = letterState;
    if (IsDigit(static_cast<uint8_t>(c))) StartState[c] = digitState;
  }
  for (const auto& [c, state] : states) StartState[c] = state;
}

namespace {

std::array<uint8_t, 256> CharMap(bool upper) {
  std::array<uint8_t, 256> map{};
  for (int c = 0; c < 256; ++c) {
    map[static_cast<size_t>(c)] = static_cast<uint8_t>(c);
    if (upper && c >= 'a' && c <= 'z') map[static_cast<size_t>(c)] = static_cast<uint8_t>(c - 'a' + 'A');
  }
  map[kCtrlZ] = 0;
  return map;
}

}  // namespace

const std::array<uint8_t, 256> TCocoRScanner::kPlainChars = CharMap(false);
const std::array<uint8_t, 256> TCocoRScanner::kUpperChars = CharMap(true);

std::string TCocoRScanner::SymbolText(const TSymbolPosition& position) const {
  return SymbolText(position, &TCocoRScanner::ReadChar);
}

std::string TCocoRScanner::SymbolText(const TSymbolPosition& position, TCharReader reader) const {
  const bool plain = reader == &TCocoRScanner::ReadChar;
  if (plain || reader == &TCocoRScanner::ReadCharUpper) {
    // Inside the buffer: the bytes at once, then mapped as the reader maps them.
    if (const auto bytes = BufferSpan(position.Pos, position.Len)) {
      std::string text(*bytes);
      // The plain reader changes nothing but Ctrl-Z, which most tokens do not hold.
      if (plain && text.find(static_cast<char>(kCtrlZ)) == std::string::npos) return text;
      const std::array<uint8_t, 256>& map = plain ? kPlainChars : kUpperChars;
      for (char& c : text) c = static_cast<char>(map[static_cast<uint8_t>(c)]);
      return text;
    }
  }
  std::string text;
  text.reserve(position.Len > 0 ? static_cast<size_t>(position.Len) : 0);
  for (int32_t i = 0; i < position.Len; ++i)
    text.push_back(static_cast<char>((this->*reader)(position.Pos + i)));
  return text;
}

std::optional<std::string_view> TCocoRScanner::BufferSpan(int64_t pos, int32_t len) const {
  if (pos < 0 || len <= 0 || pos + len > std::min(BufferLength, SourceStream.Size())) return std::nullopt;
  return SourceStream.Bytes().substr(static_cast<size_t>(pos), static_cast<size_t>(len));
}

int32_t TCocoRScanner::ContentEnd() const {
  const std::string_view bytes = SourceStream.Bytes();
  if (contentEndOf_ != bytes.data() || contentEndSize_ != bytes.size()) {
    size_t end = bytes.size();
    while (end > 0) {
      const uint8_t b = static_cast<uint8_t>(bytes[end - 1]);
      if (b > 32 && b != kCtrlZ) break;
      --end;
    }
    contentEnd_ = static_cast<int32_t>(end);
    contentEndOf_ = bytes.data();
    contentEndSize_ = bytes.size();
  }
  return contentEnd_;
}

void TCocoRScanner::Reset() {
  NoteReaderKind();
  OpenCommentAt.Clear();
  SourceStream.AppendZero();
  CurrentChar = 0;
  LastChar = 0;
  BufferLength = SourceStream.Size();
  CurrentLine = 1;
  LineStart = -2;
  BufferPos = -1;
  CurrentSymbol.Clear();
  NextSymbol.Clear();
  StepChar();
}

void TCocoRScanner::NotifyNewLine() {
  if (OnStatusUpdate) OnStatusUpdate(Owner, std::to_string(CurrentLine), CurrentLine);
}

std::string TCocoRScanner::UpperTokenText() const {
  TSymbolPosition token = NextSymbol;
  token.Pos = TokenStart;
  return SymbolText(token, CharReader);
}

void TCocoRScanner::CheckKeyword(int32_t& sym) const {
  // The table holds capitals; the text is folded with the capitals reader, so case never counts.
  const int32_t length = NextSymbol.Len;
  const uint8_t first = kUpperChars[ReadCurrent(TokenStart)];
  if (length >= 64 || !Keywords.MayHold(first, length)) return;
  // The runtime's two readers differ from the capitals map only in case, so the token's bytes are
  // compared folded; an own reader is asked for every character.
  if (const auto bytes = ReaderKind_ != TReaderKind::Own ? BufferSpan(TokenStart, length) : std::nullopt) {
    if (const int32_t* token = Keywords.FindMapped(*bytes, kUpperChars)) sym = *token;
    return;
  }
  char text[64];
  for (int32_t i = 0; i < length; ++i) text[i] = static_cast<char>(kUpperChars[ReadCurrent(TokenStart + i)]);
  if (const int32_t* token = Keywords.Find(std::string_view(text, static_cast<size_t>(length)))) sym = *token;
}

void TCocoRScanner::StepBackOverSlash(int32_t savedLineStart) {
  if (CurrentChar == kCR || CurrentChar == kLF) {
    --CurrentLine;
    LineStart = savedLineStart;
  }
  --BufferPos;
  CurrentChar = LastChar;
}

bool TCocoRScanner::SkipComment() {
  const int32_t startLine = CurrentLine;
  const int32_t savedLineStart = LineStart;
  const int32_t startPos = BufferPos;
  StepChar();
  if (CurrentChar == '/') {
    // A line comment ends at its line end, which it consumes: a CR, or the LF of a text with
    // bare LF line ends, which would otherwise lose everything after the comment.
    StepChar();
    while (CurrentChar != kCR && CurrentChar != kLF && CurrentChar != 0) StepChar();
    if (CurrentChar == 0) return false;
    StepChar();
    LineCommentEnded(startLine);
    return true;
  }
  StepBackOverSlash(savedLineStart);
  StepChar();
  if (CurrentChar == '*') {
    // Block comments do not nest: the first '*' '/' ends it.
    StepChar();
    for (;;) {
      if (CurrentChar == '*') {
        StepChar();
        if (CurrentChar == '/') {
          StepChar();
          return true;
        }
      } else if (CurrentChar == 0) {
        // The scan ends here; the grammar says where the comment that hid the rest began.
        OpenCommentAt.Line = startLine;
        OpenCommentAt.Col = startPos - savedLineStart;
        OpenCommentAt.Len = 2;
        OpenCommentAt.Pos = startPos;
        return false;
      } else {
        StepChar();
      }
    }
  }
  StepBackOverSlash(savedLineStart);
  return false;
}

int32_t TCocoRScanner::BeginToken() {
  for (;;) {
    // Blanks within a line are stepped over in runs; each line end takes its own step. Most
    // tokens have one blank or none before them: the run is looked for only when one follows.
    while (CurrentChar >= 1 && CurrentChar <= 32) {
      if (RunGoesOn(kBlankChars)) StepOverRun(kBlankChars);
      StepChar();
    }
    if (CurrentChar == '/' && SkipComment()) continue;
    break;
  }
  return TokenBeginsHere();
}

void TCocoRScanner::SkipInToken(const TRunChars& keep) { NextSymbol.Len += StepOverRun(keep); }

int32_t TCocoRScanner::StepOverRun(const TRunChars& keep) {
  if (ReaderKind_ == TReaderKind::Own) return 0;
  const bool upper = ReaderKind_ == TReaderKind::Upper;
  const std::array<bool, 256>& run = upper ? keep.upper : keep.plain;
  const int32_t limit = std::min(BufferLength, SourceStream.Size());
  const char* bytes = SourceStream.Bytes().data();
  int32_t pos = BufferPos + 1;
#if defined(__SSE2__)
  if (keep.stopCount > 0) {
    // Sixteen bytes without a stop byte are passed at once (the strings of a large dialogue make
    // up most of its text); in the block that holds one, the run ends at the first.
    const __m128i s0 = _mm_set1_epi8(static_cast<char>(keep.stops[0]));
    const __m128i s1 = _mm_set1_epi8(static_cast<char>(keep.stops[1]));
    const __m128i s2 = _mm_set1_epi8(static_cast<char>(keep.stops[2]));
    const __m128i s3 = _mm_set1_epi8(static_cast<char>(keep.stops[3]));
    pos = PassBlocks(bytes, pos, limit, [&](__m128i block) {
      return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, s0), _mm_cmpeq_epi8(block, s1)),
                          _mm_or_si128(_mm_cmpeq_epi8(block, s2), _mm_cmpeq_epi8(block, s3)));
    });
  }
#endif
  while (pos < limit && run[static_cast<uint8_t>(bytes[pos])]) ++pos;
  const int32_t steps = pos - (BufferPos + 1);
  if (steps == 0) return 0;
  // The state after the steps: the last character skipped is current, the one before it last.
  const std::array<uint8_t, 256>& map = upper ? kUpperChars : kPlainChars;
  LastChar = steps == 1 ? CurrentChar : map[static_cast<uint8_t>(bytes[pos - 2])];
  CurrentChar = map[static_cast<uint8_t>(bytes[pos - 1])];
  BufferPos = pos - 1;
  return steps;
}

void TCocoRScanner::HoldAtEndOfText() {
  // Stays on the 0 byte without reading past it, so that repeated end-of-text tokens never
  // count the line end that may follow a Ctrl-Z once more.
  LastChar = CurrentChar;
  ++NextSymbol.Len;
  CurrentChar = 0;
}

// ---- grammar ----

void TCocoRGrammar::SetOnStatusUpdate(TStatusUpdateProc handler) {
  OnStatusUpdate = handler;
  if (Scanner) Scanner->OnStatusUpdate = std::move(handler);
}

void TCocoRGrammar::Expect(int32_t sym) {
  if (CurrentInputSymbol == sym)
    NextToken();
  else
    SyntaxError(sym);
}

void TCocoRGrammar::SyntaxError(int32_t n) {
  if (ErrorDistance >= 2 && Scanner->OnStoreError)
    Scanner->OnStoreError(n, &Scanner->NextSymbol, std::string(), 0);
  ErrorDistance = 0;
}

void TCocoRGrammar::ClearErrors() {
  Errors.clear();
  ErrorLimitReached = false;
  SourceChanged_.clear();
  ErrorLimitPosition.Clear();
}

std::string TCocoRGrammar::ErrorLimitText() {
  return "too many errors (more than " + std::to_string(MaxStoredErrors) + "): compile stopped";
}

void TCocoRGrammar::StoreError(int32_t ErrorCode, const TSymbolPosition* position,
                               const std::string& Data, int32_t ErrorType) {
  // Errors found while the productions wind down after the stop say nothing about the text.
  if (ParseStopped()) return;
  // A source that changed while it was read (another program cut the mapped file short) reads
  // as 0 bytes from there on: its errors would be those of no text. The run stops, and says why.
  if (SourceChanged_.empty()) SourceChanged_ = platform::ChangedInputFile();
  if (!SourceChanged_.empty()) {
    CurrentInputSymbol = 0;
    return;
  }
  if (Errors.size() >= MaxStoredErrors) {
    // From here on every token reads as the end of the text, which ends every production soon:
    // none repeats without accepting its lookahead.
    ErrorLimitReached = true;
    if (position) ErrorLimitPosition = *position;
    CurrentInputSymbol = 0;
    if (OnErrorLimit) OnErrorLimit(this);
    return;
  }
  TCocoError error;
  error.ErrorCode = ErrorCode;
  if (position) {
    error.Line = position->Line;
    error.Col = position->Col;
  }
  error.Data = EchoData(Data);
  error.ErrorType = ErrorType;
  Errors.push_back(std::move(error));
  if (OnError) OnError(this, Errors.back());
}

bool TCocoRGrammar::AtEndOfText() const {
  if (ParseStopped()) return true;
  if (CurrentInputSymbol != 0) return false;
  // A string still open at the end reads as the end of the text from its quote on.
  const TSymbolPosition& token = Scanner->NextSymbol;
  if (token.Pos < 0 || token.Pos >= Scanner->SourceStream.Size()) return true;
  return Scanner->SourceStream.Bytes()[static_cast<size_t>(token.Pos)] != '"' && !AtEndMarkerWithTextAfter();
}

bool TCocoRGrammar::AtEndMarkerWithTextAfter() const {
  if (ParseStopped() || CurrentInputSymbol != 0) return false;
  const TSymbolPosition& token = Scanner->NextSymbol;
  if (token.Pos < 0 || token.Pos >= Scanner->SourceStream.Size()) return false;
  const uint8_t b = static_cast<uint8_t>(Scanner->SourceStream.Bytes()[static_cast<size_t>(token.Pos)]);
  return (b == 0 || b == kCtrlZ) && !Scanner->EndsText(token.Pos);
}

bool TCocoRGrammar::ExpectEndOfText(int32_t n) {
  // What was read of a source that changed meanwhile is no text: nothing is made of it.
  if (SourceChanged_.empty()) SourceChanged_ = platform::ChangedInputFile();
  if (!SourceChanged_.empty()) return false;
  if (AtEndOfText()) return true;
  if (ErrorDistance >= 2 || AtEndMarkerWithTextAfter()) StoreError(n, &Scanner->NextSymbol, TokenShown(), 0);
  ErrorDistance = 0;
  return false;
}

bool TCocoRGrammar::ExpectCommentsClosed(int32_t n) {
  const TSymbolPosition& at = Scanner->OpenCommentAt;
  // A comment cut short by an end marker with text after it is that marker's error.
  if (at.Line == 0 || AtEndMarkerWithTextAfter()) return true;
  StoreError(n, &at, "", 0);
  return false;
}

std::string TCocoRGrammar::SectionExpectedText(const std::string& Data) {
  return "end of text or a section expected" + (Data.empty() ? std::string() : ": " + Data);
}

std::string TCocoRGrammar::TokenShown() const {
  const TSymbolPosition& token = Scanner->NextSymbol;
  if (AtEndMarkerWithTextAfter())
    return Scanner->SourceStream.Bytes()[static_cast<size_t>(token.Pos)] == 0 ? "a 0 byte with text after it"
                                                                               : "a Ctrl-Z byte with text after it";
  TSymbolPosition shown = token;
  shown.Len = std::min<int32_t>(shown.Len, static_cast<int32_t>(kMaxTokenShown));
  std::string text;
  // A message is one line: the line ends and other control bytes a string may hold show as
  // blanks, the 0 byte that ends a string left open not at all.
  for (const char c : Scanner->SymbolText(shown))
    if (c != 0) text += static_cast<uint8_t>(c) < 32 ? ' ' : c;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  if (shown.Len < token.Len) text += kEchoCut;
  return text;
}

std::string TCocoRGrammar::CurrentTokenText() const {
  return Scanner->SymbolText(Scanner->CurrentSymbol);
}

std::string_view TCocoRGrammar::CurrentTokenView(std::string& scratch) const {
  const TSymbolPosition& token = Scanner->CurrentSymbol;
  if (const auto bytes = Scanner->BufferSpan(token.Pos, token.Len))
    if (bytes->find(static_cast<char>(kCtrlZ)) == std::string_view::npos) return *bytes;
  scratch = CurrentTokenText();
  return scratch;
}

void TCocoRGrammar::GetSourceLine(int32_t& position, std::string& line, bool& atEnd) {
  atEnd = false;
  line.clear();
  // The line's bytes are found in the buffer and taken at once: reports read long lines again
  // for every error on them. What ReadChar delivers as 0 (Ctrl-Z, past the end) ends a line.
  const std::string_view bytes = Scanner->SourceStream.Bytes();
  const int32_t limit = std::min(Scanner->BufferLength, Scanner->SourceStream.Size());
  int32_t end = position;
  while (end >= 0 && end < limit) {
    const uint8_t b = static_cast<uint8_t>(bytes[static_cast<size_t>(end)]);
    if (b == 0 || b == kLF || b == kCR || b == kCtrlZ) break;
    ++end;
  }
  if (end > position) line.assign(bytes, static_cast<size_t>(position), static_cast<size_t>(end - position));
  const uint8_t c = Scanner->ReadChar(end);
  position = end + 1;
  atEnd = line.empty() && c == 0;
  if (c == kCR && Scanner->ReadChar(position) == kLF) {
    ++position;
    LineEndAdjust = 0;
  }
}

void TCocoRGrammar::PrintError(const std::string& sourceLine, int32_t ErrorCode, int32_t Col,
                               const std::string& Data) {
  WriteCaretLine(sourceLine, CaretIndex(Col), ErrorMessage(ErrorCode, Data));
}

void TCocoRGrammar::WriteCaretLine(const std::string& sourceLine, int32_t caret,
                                   const std::string& message) {
  ListWrite("*****  ");
  if (caret > MaxEchoChars) {
    // The numbered line above is the whole line; blanks up to so far a column would cost as
    // much as the line for every error on it.
    const TLineEcho echo = EchoSourceLine(sourceLine, caret);
    ListWriteLn(echo.Text);
    ListWrite("*****  ");
    caret = echo.CaretAt;
  }
  if (caret > 0) ListWrite(std::string(static_cast<size_t>(caret), ' '));
  ListWrite("^ ");
  ListWrite(message);
  ListWriteLn("");
}

void TCocoRGrammar::GenerateListing() {
  if (BeforeGenList) BeforeGenList(this);
  int32_t printed = 0;
  // The errors by line, each line's in the order stored, so that a listing of many lines with
  // many errors never looks through all errors for every line. Lines are listed in rising order.
  std::vector<size_t> byLine(Errors.size());
  for (size_t i = 0; i < byLine.size(); ++i) byLine[i] = i;
  std::stable_sort(byLine.begin(), byLine.end(),
                   [this](size_t a, size_t b) { return Errors[a].Line < Errors[b].Line; });
  size_t next = 0;
  // The stop at the error limit stands under its line, after the errors stored there.
  bool limitShown = !ErrorLimitReached;
  const auto showLimit = [&](const std::string& text) {
    WriteCaretLine(text, CaretIndex(ErrorLimitPosition.Col), ErrorLimitText());
    limitShown = true;
  };
  const auto printErrorsOf = [&](int32_t lineNumber, const std::string& text) {
    while (next < byLine.size() && Errors[byLine[next]].Line < lineNumber) ++next;
    for (; next < byLine.size() && Errors[byLine[next]].Line == lineNumber; ++next) {
      const TCocoError error = Errors[byLine[next]];
      PrintError(text, error.ErrorCode, error.Col, error.Data);
      ++printed;
    }
    if (!limitShown && ErrorLimitPosition.Line == lineNumber) showLimit(text);
  };
  int32_t position = 0;
  std::string line;
  bool atEnd = false;
  GetSourceLine(position, line, atEnd);
  int32_t k = 1;
  while (!atEnd) {
    ListWriteLn(PadLeft(std::to_string(k), ' ', 5) + "  " + line);
    printErrorsOf(k, line);
    GetSourceLine(position, line, atEnd);
    ++k;
  }
  // Errors at the end of the text belong to the line after the last one listed.
  printErrorsOf(k, line);
  if (!limitShown) showLimit(std::string());
  if (!StoppedBy.empty()) {
    ListWriteLn("*****  " + StoppedBy);
    ++printed;
  }
  bool printErrorCount = true;
  if (AfterGenList) AfterGenList(this, printErrorCount);
  if (printErrorCount) {
    ListWriteLn("");
    ListWrite(PadLeft(std::to_string(printed), ' ', 5) + " error");
    if (printed != 1) ListWriteLn("s");
  }
}

void TCocoRGrammar::ListWrite(std::string_view text) {
  if (!text.empty()) ListStream.Write(text);
}

void TCocoRGrammar::ListWriteLn(std::string_view text) {
  ListWrite(text);
  ListWrite("\r\n");
}

void TCocoRGrammar::ReadNextToken(int32_t maxT) {
  if (ParseStopped()) {
    // The parse has stopped: the rest of the text is not read.
    CurrentInputSymbol = 0;
    ++ErrorDistance;
    return;
  }
  for (;;) {
    Scanner->ScanToken(CurrentInputSymbol);
    if (CurrentInputSymbol <= maxT) {
      ++ErrorDistance;
      return;
    }
    PragmaSkipped();
  }
}

void TCocoRGrammar::KeepLastSymbol() { Scanner->NextSymbol.Assign(Scanner->CurrentSymbol); }

void TCocoRGrammar::BeginParse() {
  ErrorDistance = 2;
  Scanner->Reset();
  NextToken();
}

void TCocoRGrammar::DoBeforeParse() {
  if (OnStatusUpdate) OnStatusUpdate(this, "parsing source", -1);
  if (BeforeParse) BeforeParse(this);
}

void TCocoRGrammar::DoAfterParse() {
  if (AfterParse) AfterParse(this);
}

void TCocoRGrammar::BeginRun() {
  ClearErrors();
  StoppedBy.clear();
  ListStream.Clear();
  LineEndAdjust = 1;
  Scanner->OnStoreError = [this](int32_t code, const TSymbolPosition* position,
                                 const std::string& data, int32_t type) {
    StoreError(code, position, data, type);
  };
}

void TCocoRGrammar::Execute() {
  BeginRun();
  if (!platform::Trim(SourceFileName).empty()) {
    Scanner->SourceStream.Clear();
    Scanner->SourceStream.Assign(platform::ReadFileShared(SourceFileName));
  }
  RunSteps([this] { Parse(); });
}

void TCocoRGrammar::RunSteps(const std::function<void()>& steps) {
  DoBeforeParse();
  try {
    steps();
  } catch (const platform::TextError& e) {
    // A text that the writer refuses (a message the game cannot read, names the script cannot
    // tell apart) is mended from its listing like one with errors.
    StoppedBy = e.what();
    if (GenListWhen != glNever) {
      BeforeListing();
      GenerateListing();
    }
    ListStream.Position = 0;
    throw;
  }
  // Errors found in a text that changed while it was read are not reported as the text's.
  if (SourceChanged_.empty()) SourceChanged_ = platform::ChangedInputFile();
  if (!SourceChanged_.empty()) {
    const std::string changed = SourceChanged_;
    ClearErrors();
    ListStream.Clear();
    if (ClearSourceStream) Scanner->SourceStream.Clear();
    throw platform::FileError("The file \"" + changed + "\" changed while it was read.");
  }
  DoAfterParse();
  if (GenListWhen == glAlways || (GenListWhen == glOnError && !Errors.empty())) {
    BeforeListing();
    GenerateListing();
  }
  // A reader's copy of a large file is of no use after the run; its memory goes with the last
  // holder of views into it.
  if (ClearSourceStream) Scanner->SourceStream.Clear();
  ListStream.Position = 0;
  if (Errors.empty()) {
    if (OnSuccess) OnSuccess(this);
  } else if (OnFailure) {
    OnFailure(this, static_cast<int32_t>(Errors.size()));
  }
}

}  // namespace ddf
