#pragma once
// Parser runtime: the base classes under every generated scanner and grammar. The scanner holds
// the source buffer and hands out characters, positions and token texts; the grammar holds the
// run state of a parse (lookahead, stored errors, the error-distance rule) and writes the listing.
//
// The newer runtime (namespace zor) derives from these classes. The places where it behaves
// differently are virtual: the scanner's Reset and line notification (NotifyNewLine), the hook at
// the end of a line comment (LineCommentEnded), the grammar's DoBeforeParse / DoAfterParse and
// the pragma hook of the token loop (PragmaSkipped).
#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ddf {

class TCocoRGrammar;

// A growable byte buffer with a read/write position, as the list stream.
struct TMemoryStream {
  std::string Bytes;    // the contents
  size_t Position = 0;  // where the next Write goes

  void Clear() {
    Bytes.clear();
    Position = 0;
  }
  int32_t Size() const { return static_cast<int32_t>(Bytes.size()); }
  // Writes at Position (overwriting, then extending) and moves Position past the text.
  void Write(std::string_view text);
};

// The source buffer: the whole text of a run. The text is shared from the moment it is read
// with whatever keeps views into it (the DDF model keeps its message texts so), and it never
// changes while anyone holds it, so a view stays where it is for as long as its holder lives.
// The 0 byte that ends the text for the scanner is the string's own terminator, read as one more
// byte of the buffer.
class TSourceBuffer {
 public:
  // The buffer holds text from now on, without the 0 byte that the scanner's Reset appends; a
  // shared text is one that ShareText or ReadFileShared made, whose next byte reads 0.
  void Assign(std::string text);
  void Assign(platform::SharedText text);
  // Lets go of the text; its memory goes when no other holder keeps it.
  void Clear();
  // Appends the 0 byte that ends the text.
  void AppendZero();
  // The buffer's bytes, an appended 0 byte included.
  std::string_view Bytes() const { return bytes_; }
  int32_t Size() const { return static_cast<int32_t>(bytes_.size()); }
  // The text itself, for a holder of views into it; nullptr when the buffer holds none.
  const platform::SharedText& Text() const { return text_; }

 private:
  platform::SharedText text_;
  std::string_view bytes_;  // *text_, and its terminator once the 0 byte is appended
};

// Where one token lies in the source buffer.
struct TSymbolPosition {
  int32_t Line = 0;  // line of the first character, from 1
  int32_t Col = 0;   // buffer position of the first character minus LineStart at the time
  int32_t Len = 0;   // number of characters
  int32_t Pos = 0;   // buffer position (0-based) of the first character

  void Clear() { Line = Col = Len = Pos = 0; }
  void Assign(const TSymbolPosition& source) { *this = source; }
};

// One stored error.
struct TCocoError {
  int32_t ErrorCode = 0;  // token number that was expected, or a grammar's own number
  int32_t Col = 0;        // column of the token (0 without position)
  int32_t Line = 0;       // line of the token (0 without position)
  std::string Data;       // extra text for the message; empty for syntax errors
  int32_t ErrorType = 0;  // 0: syntax error
};

// When a run writes the listing.
enum TGenListType : int32_t { glNever = 0, glAlways = 1, glOnError = 2 };

// Events; each is called only when assigned. Sender is the grammar.
using TNotifyEvent = std::function<void(TCocoRGrammar* Sender)>;
using TErrorEvent = std::function<void(TCocoRGrammar* Sender, const TCocoError& Error)>;
using TCustomErrorEvent =
    std::function<std::string(TCocoRGrammar* Sender, int32_t ErrorCode, const std::string& Data)>;
using TFailureEvent = std::function<void(TCocoRGrammar* Sender, int32_t NumErrors)>;
using TStatusUpdateProc =
    std::function<void(TCocoRGrammar* Sender, const std::string& Status, int32_t LineNum)>;
// Setting PrintErrorCount to false suppresses the listing's error-count summary.
using TAfterGenListEvent = std::function<void(TCocoRGrammar* Sender, bool& PrintErrorCount)>;
using TStoreErrorProc = std::function<void(int32_t ErrorCode, const TSymbolPosition* Position,
                                           const std::string& Data, int32_t ErrorType)>;

// Puts fill characters in front of text until it is width characters long.
std::string PadLeft(const std::string& text, char fill, int32_t width);

// Bounds of what a run reports, so that a broken text costs output, memory and time in step
// with its size. A run stores at most MaxStoredErrors errors; at the next one the parse stops.
inline constexpr size_t MaxStoredErrors = 100;
// Characters of a source line that the report of one error shows (the echo of its line, the
// caret line of the listing), and of the extra text of an error; a longer line is shown as this
// many characters around the error's column.
inline constexpr int32_t MaxEchoChars = 1000;
// Marks a source line or an extra text where the report leaves out the rest.
inline constexpr std::string_view kEchoCut = "...";

// A source line as the report of an error at character index at of it shows it.
struct TLineEcho {
  std::string Text;     // the whole line when it holds at most MaxEchoChars characters; else
                        // MaxEchoChars characters around at, with kEchoCut where it goes on
  int32_t CaretAt = 0;  // where index at stands in Text
};
TLineEcho EchoSourceLine(std::string_view line, int32_t at);
// The extra text of an error as it is stored: at most MaxEchoChars characters, then kEchoCut.
std::string EchoData(const std::string& data);

// What a backslash and the character after it stand for in a string: the replacement, or nothing
// when the backslash stands for itself and the character after it is read on its own.
using TStringEscape = std::optional<std::string_view> (*)(char next);
// The value of a string token: from after its first double quote (from its start, without one)
// up to the next double quote that no escape takes, escapes resolved through escape; with no
// escape (nullptr) a backslash is a character like any other.
std::string UnquoteString(std::string_view text, TStringEscape escape);
// The same value as a view: of text itself when no escape changes it (nothing is copied), else
// of scratch, which then holds it.
std::string_view UnquoteStringView(std::string_view text, TStringEscape escape, std::string& scratch);

// The character classes of the scanners of this system, on folded characters.
// Letters: 'A' to 'Z', '_' and the Latin-1 codes 196, 197, 214, 228, 229 and 246.
// They stand here so that the scanners' steps, which test every character, inline them.
constexpr bool IsLetter(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || c == '_' || c == 196 || c == 197 || c == 214 || c == 228 ||
         c == 229 || c == 246;
}
constexpr bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
// Any character that may stand in a string as it is: all but CR, quote and backslash.
inline bool IsStringChar(uint8_t c) { return c != 13 && c != '"' && c != '\\'; }
// A class of characters for stepping over runs of them at once (SkipInToken), by the raw byte of
// the buffer: one table for each of the runtime's two readers, which deliver Ctrl-Z as 0 and one
// of them 'a' to 'z' as capitals. Line ends never belong to a run, since each must be counted.
struct TRunChars {
  std::array<bool, 256> plain{};
  std::array<bool, 256> upper{};
  // When both tables keep every byte but at most four (the same for both readers), those bytes,
  // repeated to fill the four: a run is then looked over sixteen bytes at a time where the
  // processor can. Otherwise stopCount is 0.
  std::array<uint8_t, 4> stops{};
  uint8_t stopCount = 0;
};
TRunChars RunCharsWhere(bool (*test)(uint8_t));
#if defined(__SSE2__)
// Passes the blocks of sixteen bytes from pos on in which none is a hit (hits gives a block's
// hits as 0xFF bytes), as long as a whole block lies before limit. Returns where the first hit
// stands, or where the bytes after the last whole block begin.
template <class Index, class Hits>
Index PassBlocks(const char* bytes, Index pos, Index limit, Hits hits) {
  for (; pos + 16 <= limit; pos += 16) {
    const int mask =
        _mm_movemask_epi8(hits(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + pos))));
    if (mask != 0) return pos + static_cast<Index>(std::countr_zero(static_cast<unsigned>(mask)));
  }
  return pos;
}
#endif
extern const TRunChars kLetterOrDigitChars;
extern const TRunChars kDigitChars;
extern const TRunChars kStringChars;

// Keyword texts and their tokens, kept by first character (a handful each), so that a look-up
// compares a token with a few words instead of hashing it. Named like a standard map's members,
// which it stands in for.
class TKeywordTable {
 public:
  // Adds word with its token; a word that is there already keeps its first token.
  void emplace(std::string word, int32_t token);
  size_t size() const { return size_; }
  size_t count(std::string_view word) const { return Find(word) ? 1 : 0; }
  int32_t at(std::string_view word) const;  // std::out_of_range for a word that is not there
  // The token of word; nullptr when it is no keyword.
  const int32_t* Find(std::string_view word) const;
  // The token of the word that bytes are once each byte is mapped through map; nullptr when it
  // is no keyword. The bytes are compared as they are mapped, with no copy of the word made.
  const int32_t* FindMapped(std::string_view bytes, const std::array<uint8_t, 256>& map) const;
  // False when no keyword of length characters starts with first, which most identifiers are
  // told by without reading them.
  bool MayHold(uint8_t first, int32_t length) const {
    return length > 0 && (length >= 64 || ((shapes_[first] >> length) & 1));
  }
  // Calls each(word, token) for every keyword.
  template <class Each>
  void ForEach(Each each) const {
    for (const auto& words : byFirst_)
      for (const auto& [word, token] : words) each(std::string_view(word), token);
  }

 private:
  std::array<std::vector<std::pair<std::string, int32_t>>, 256> byFirst_;
  std::array<uint64_t, 256> shapes_{};  // bit n: a keyword of n characters (n < 64)
  size_t size_ = 0;
};

// Adds every entry of names from first to last that is a word in double quotes, keyed by the word
// and mapped to its index.
void AddKeywordsTo(TKeywordTable& keywords, const char* const* names, int32_t first, int32_t last);

// Base of every generated scanner. Besides the buffer bookkeeping it carries what all
// generated scanners of this system share (owner, keyword table, line counting, comments, the
// guarded step inside a token), so a generated scanner adds only its tables and its automaton.
class TCocoRScanner {
 public:
  using TCharReader = uint8_t (TCocoRScanner::*)(int32_t position) const;

  int32_t TokenStart = 0;              // buffer position at which the token being scanned began
  int32_t BufferPos = 0;               // buffer position of CurrentChar; -1 before the first read
  TCharReader CharReader = &TCocoRScanner::ReadChar;  // the reader the automaton sees through
  TSymbolPosition CurrentSymbol;       // the token the grammar accepted last
  uint8_t CurrentChar = 0;             // the character at BufferPos, as CharReader gave it
  int32_t CurrentLine = 0;             // line of CurrentChar, 1 after Reset
  uint8_t LastChar = 0;                // the character read before CurrentChar
  TSymbolPosition NextSymbol;          // the lookahead token
  TStatusUpdateProc OnStatusUpdate;    // the grammar's handler, called at every new line
  TStoreErrorProc OnStoreError;        // the grammar's StoreError, installed by the run
  int32_t BufferLength = 0;            // buffer size including the 0 byte appended by Reset
  TSourceBuffer SourceStream;          // the whole source text
  int32_t LineStart = 0;               // position of the last line end read; -2 after Reset
  std::array<int32_t, 256> StartState{};  // automaton start state by first character
  TCocoRGrammar* Owner = nullptr;      // the grammar; Sender of the line notifications
  TKeywordTable Keywords;              // keyword text in capitals -> token
  // Where the block comment begins that a 0 or Ctrl-Z byte, or the end of the buffer, left open
  // (Line 0: none); cleared by Reset.
  TSymbolPosition OpenCommentAt;

  TCocoRScanner() = default;
  TCocoRScanner(const TCocoRScanner&) = delete;
  TCocoRScanner& operator=(const TCocoRScanner&) = delete;
  virtual ~TCocoRScanner() = default;

  // Reads the next token and returns its number through sym.
  virtual void ScanToken(int32_t& sym) = 0;
  // Advances by one character and counts lines: a CR, or an LF not after a CR, starts a line.
  // The runtime's own steps (white space, comments, tokens) call this class's NextChar directly,
  // one call per character of the text; a scanner changes what a new line does through
  // NotifyNewLine.
  virtual void NextChar() { StepChar(); }
  // Appends the 0 byte, rewinds and reads the first character.
  virtual void Reset();

  // Whether a 0 or Ctrl-Z byte at position ends the text: nothing but blanks (codes 1 to 32),
  // Ctrl-Z and 0 bytes follow it. The editors of its time ended a text so; one with more text
  // after it would end the text in silence where it stands.
  bool EndsText(int32_t position) const { return position >= ContentEnd(); }
  // One past the last byte of the buffer that is no blank, Ctrl-Z or 0 byte.
  int32_t ContentEnd() const;

  // The byte at position, Ctrl-Z delivered as 0; 0 outside the buffer.
  uint8_t ReadChar(int32_t position) const { return ReadMapped(position, kPlainChars); }
  // ReadChar with 'a' to 'z' folded to capitals.
  uint8_t ReadCharUpper(int32_t position) const { return ReadMapped(position, kUpperChars); }
  // The token's characters in their case in the source.
  std::string SymbolText(const TSymbolPosition& position) const;
  std::string SymbolText(const TSymbolPosition& position, TCharReader reader) const;
  // The len bytes from pos on as the buffer holds them, when all of them lie inside it.
  std::optional<std::string_view> BufferSpan(int64_t pos, int32_t len) const;
  std::array<int32_t, 256>& StartStateTable() { return StartState; }

  // The lookahead token's text read through CharReader (capitals with ReadCharUpper).
  std::string UpperTokenText() const;
  // Turns an identifier's number into the keyword's number when its text is a keyword.
  void CheckKeyword(int32_t& sym) const;
  // Skips one comment starting at the current '/'; true when one was skipped.
  bool SkipComment();

  // What ReadChar and ReadCharUpper deliver for each byte of the buffer.
  static const std::array<uint8_t, 256> kPlainChars;
  static const std::array<uint8_t, 256> kUpperChars;

 protected:

  uint8_t ReadMapped(int32_t position, const std::array<uint8_t, 256>& map) const {
    // The size check keeps a buffer emptied after Reset from being read past its end.
    if (position < 0 || position >= BufferLength || position >= SourceStream.Size()) return 0;
    return map[static_cast<uint8_t>(SourceStream.Bytes()[static_cast<size_t>(position)])];
  }
  // Which of the runtime's readers CharReader is, noted by Reset: the reader is chosen before a
  // text is scanned, and comparing pointers to members at every character costs.
  enum class TReaderKind : uint8_t { Own, Plain, Upper };
  TReaderKind ReaderKind_ = TReaderKind::Plain;
  // ContentEnd of the buffer at contentEndOf_ with contentEndSize_ bytes, found once per text.
  mutable int32_t contentEnd_ = 0;
  mutable const char* contentEndOf_ = nullptr;
  mutable size_t contentEndSize_ = 0;
  void NoteReaderKind() {
    ReaderKind_ = CharReader == &TCocoRScanner::ReadCharUpper ? TReaderKind::Upper
                  : CharReader == &TCocoRScanner::ReadChar    ? TReaderKind::Plain
                                                              : TReaderKind::Own;
  }
  // CharReader, without the call through the pointer for the two readers of the runtime.
  uint8_t ReadCurrent(int32_t position) const {
    if (ReaderKind_ == TReaderKind::Upper) return ReadCharUpper(position);
    if (ReaderKind_ == TReaderKind::Plain) return ReadChar(position);
    return (this->*CharReader)(position);
  }
  // NextChar's work.
  void StepChar() {
    LastChar = CurrentChar;
    ++BufferPos;
    CurrentChar = ReadCurrent(BufferPos);
    if (CurrentChar == 13 || (CurrentChar == 10 && LastChar != 13)) {
      ++CurrentLine;
      NotifyNewLine();
      LineStart = BufferPos;
    }
  }
  // The steps before a token's automaton: white space (codes 1 to 32) and comments skipped, the
  // positions shifted, TokenStart set. Returns the start state of the current character.
  int32_t BeginToken();
  // BeginToken's last step, once the blanks and comments are behind: the token begins at the
  // current character, whose start state it returns.
  int32_t TokenBeginsHere() {
    CurrentSymbol = NextSymbol;
    NextSymbol.Line = CurrentLine;
    NextSymbol.Col = BufferPos - LineStart;
    NextSymbol.Len = 0;
    NextSymbol.Pos = BufferPos;
    TokenStart = BufferPos;
    return StartState[CurrentChar];
  }
  // One step inside a token: NextChar and one more character counted. False at the guard past
  // the end of the buffer: the scanner then stays on the end and the token is the end of text.
  bool AdvanceInToken() {
    StepChar();
    ++NextSymbol.Len;
    if (BufferPos > SourceStream.Size()) {
      CurrentChar = 0;
      --BufferPos;
      return false;
    }
    return true;
  }
  // Steps over the characters after CurrentChar for which keep holds, exactly as that many
  // AdvanceInToken calls would whose characters leave the token's state as it is. It stops before
  // a line end and before the end of the buffer, where AdvanceInToken takes over again.
  void SkipInToken(const TRunChars& keep);
  // The steps of SkipInToken without counting them into the token; the number of steps.
  int32_t StepOverRun(const TRunChars& keep);
  // Whether StepOverRun(keep) would take a step: the byte after the current one is in the run.
  bool RunGoesOn(const TRunChars& keep) const {
    if (ReaderKind_ == TReaderKind::Own) return false;
    const int32_t next = BufferPos + 1;
    if (next < 0 || next >= BufferLength || next >= SourceStream.Size()) return false;
    const uint8_t byte = static_cast<uint8_t>(SourceStream.Bytes()[static_cast<size_t>(next)]);
    return ReaderKind_ == TReaderKind::Upper ? keep.upper[byte] : keep.plain[byte];
  }
  // The start state of the 0 byte: one character long, the scanner stays on the 0 byte.
  void HoldAtEndOfText();
  // Called by NextChar at every new line: OnStatusUpdate(Owner, line in decimal, line).
  virtual void NotifyNewLine();
  // Called when a line comment has ended at its CR (the CR consumed); startLine is the line on
  // which the comment began.
  virtual void LineCommentEnded(int32_t startLine) { (void)startLine; }
  // Undoes the NextChar that read a character after '/' which starts no comment.
  void StepBackOverSlash(int32_t savedLineStart);

  // Keywords: AddKeywordsTo on the scanner's table.
  void AddKeywords(const char* const* names, int32_t first, int32_t last) {
    AddKeywordsTo(Keywords, names, first, last);
  }
  // StartState: otherState for every code, letterState for letters, digitState for digits, then
  // the listed characters.
  void FillStartStates(int32_t otherState, int32_t letterState, int32_t digitState,
                       std::initializer_list<std::pair<uint8_t, int32_t>> states);
  // The loop of a generated automaton after BeginToken gave state. Each pass consumes one
  // character into the token, then step(state, c, sym) applies the rule of state to the character
  // c after it: it returns true when the token has ended with sym (c left for the next token),
  // false to go on in the state it leaves. The end of text gives token 0.
  template <class Step>
  void RunAutomaton(int32_t state, int32_t endOfTextState, int32_t& sym, Step step) {
    if (state == endOfTextState) {
      HoldAtEndOfText();
      sym = 0;
      return;
    }
    for (;;) {
      if (!AdvanceInToken()) {
        sym = 0;
        return;
      }
      if (step(state, CurrentChar, sym)) return;
    }
  }
};

// Base of every generated grammar: run state, stored errors, listing and the run itself.
class TCocoRGrammar {
 public:
  TAfterGenListEvent AfterGenList;   // after the listing lines, before the summary
  TNotifyEvent AfterParse;           // after the goal production
  TNotifyEvent BeforeGenList;        // before the listing
  TNotifyEvent BeforeParse;          // before the parse
  // Empty the source buffer at the end of the run: the scanner lets go of the text, which lives
  // on for whatever keeps views into it. Left unset, the buffer stays as it is until the next
  // run or until the caller changes it.
  bool ClearSourceStream = true;
  int32_t ErrorDistance = 0;         // tokens read since the last syntax error
  std::vector<TCocoError> Errors;    // stored errors in the order stored
  TGenListType GenListWhen = glOnError;
  TMemoryStream ListStream;          // text written during the parse, then the listing
  TCustomErrorEvent OnCustomError;   // text for error numbers the grammar has none for
  TErrorEvent OnError;               // every stored error
  TFailureEvent OnFailure;           // end of a run with errors
  TStatusUpdateProc OnStatusUpdate;  // progress; set through SetOnStatusUpdate
  TNotifyEvent OnSuccess;            // end of a run without errors
  std::unique_ptr<TCocoRScanner> Scanner;  // created by the generated grammar's constructor
  std::string SourceFileName;        // loaded by the run; empty: the caller fills SourceStream
  int32_t LineEndAdjust = 1;         // caret correction: 1, 0 once the listing met a CR LF
  int32_t CurrentInputSymbol = 0;    // token number of the lookahead
  // Set when an error came after MaxStoredErrors stored ones: that one and every later one is
  // dropped, and the parse ends as at the end of the text.
  bool ErrorLimitReached = false;
  TSymbolPosition ErrorLimitPosition;  // where the first dropped error was found
  TNotifyEvent OnErrorLimit;           // once, when the parse stops at the error limit
  // The message of the refusal of the text (platform::TextError) that ended the last run's parse;
  // empty when none did. The listing of such a run names it after the errors, as one of them.
  std::string StoppedBy;

  TCocoRGrammar() = default;
  TCocoRGrammar(const TCocoRGrammar&) = delete;
  TCocoRGrammar& operator=(const TCocoRGrammar&) = delete;
  virtual ~TCocoRGrammar() = default;

  // The message text of an error number.
  virtual std::string ErrorMessage(int32_t ErrorCode, const std::string& Data) = 0;
  // True when the message text of the error number already names its Data, so that a report
  // does not repeat it.
  virtual bool MessageHoldsData(int32_t ErrorCode) const {
    (void)ErrorCode;
    return false;
  }
  // Reads the next real token into CurrentInputSymbol (generated grammars use ReadNextToken).
  virtual void NextToken() = 0;
  // ErrorDistance := 2, Reset, NextToken, goal production (generated grammars use BeginParse).
  virtual void Parse() = 0;
  // The run: errors and list stream cleared, source loaded, parse, listing, success or failure.
  // Raises platform::FileError when SourceFileName cannot be read, and "The file "F" changed
  // while it was read." when an input file changed under the parse (the errors found in such a
  // text are dropped: they are not the file's). A refusal of the text by the writer
  // (platform::TextError) still leaves the listing in ListStream (StoppedBy) and is raised on.
  virtual void Execute();

  void SetOnStatusUpdate(TStatusUpdateProc handler);
  // Empties Errors and clears the error limit's state and a change of the source noted.
  void ClearErrors();
  // Whether the parse has stopped: at the error limit, or at an error found once the source had
  // changed while it was read. Every token then reads as the end of the text.
  bool ParseStopped() const { return ErrorLimitReached || !SourceChanged_.empty(); }
  // Accepts the lookahead when it is sym, else a syntax error sym; nothing consumed on failure.
  void Expect(int32_t sym);
  // Stores error n at the lookahead when at least two tokens were read since the last one.
  void SyntaxError(int32_t n);
  // Stores an error (its Data cut by EchoData) and calls OnError for it. Past MaxStoredErrors
  // it stores nothing, stops the parse and calls OnErrorLimit once.
  void StoreError(int32_t ErrorCode, const TSymbolPosition* position, const std::string& Data,
                  int32_t ErrorType);
  bool Successful() const { return Errors.empty(); }
  // Whether the lookahead is the end of the text, where a goal production ends; also after the
  // run stopped at the error limit. A 0 or Ctrl-Z byte ends the text as the editors of its time
  // wrote it, when nothing but blanks and such bytes follow it (AtEndMarkerWithTextAfter); a
  // string still open at the end reads as the end of the text too, but is no end.
  bool AtEndOfText() const;
  // Whether the lookahead is a 0 or Ctrl-Z byte after which the text goes on: the scanner reads
  // nothing past it, so what follows would be lost.
  bool AtEndMarkerWithTextAfter() const;
  // At the end of a goal production: unless AtEndOfText, the error n at the lookahead, its Data
  // what stands there (TokenShown); by the error-distance rule, except at an end marker with text
  // after it, which no other error explains. False when text is left, and when the source
  // changed while it was read (the run then fails on that).
  bool ExpectEndOfText(int32_t n);
  // At the end of a goal production: the error n at the place where a block comment opens that
  // the end of the text left open (its Data empty). False when there is one.
  bool ExpectCommentsClosed(int32_t n);
  // "comment not closed", the message of ExpectCommentsClosed's error in every grammar.
  static std::string CommentNotClosedText() { return "comment not closed"; }
  // The lookahead's text as an error names it: on one line, cut after kMaxTokenShown characters;
  // an end marker with text after it in words.
  std::string TokenShown() const;
  static constexpr size_t kMaxTokenShown = 40;
  // "end of text or a section expected", then ": " and Data (what stands there) when given: the
  // message of ExpectEndOfText's error in every grammar of the system.
  static std::string SectionExpectedText(const std::string& Data);
  // The text of the token accepted last, in its case in the source.
  std::string CurrentTokenText() const;
  // The same text without a copy where the buffer holds it as it reads (no Ctrl-Z in it); else
  // CurrentTokenText, kept in scratch. Valid while the buffer and scratch are.
  std::string_view CurrentTokenView(std::string& scratch) const;
  // Reads one source line from position on (without its line end) and moves position past it.
  void GetSourceLine(int32_t& position, std::string& line, bool& atEnd);
  void GenerateListing();
  void PrintError(const std::string& sourceLine, int32_t ErrorCode, int32_t Col,
                  const std::string& Data);
  // Where an error at Col stands in its source line, as the listing's caret is placed.
  int32_t CaretIndex(int32_t Col) const { return Col + LineEndAdjust - 2; }
  // "too many errors (more than 100): compile stopped", the report of the error limit.
  static std::string ErrorLimitText();
  void ListWrite(std::string_view text);
  void ListWriteLn(std::string_view text);

 protected:
  std::string SourceChanged_;  // the input that changed under the parse; empty: none did

  // The token loop: tokens above maxT are pragmas, skipped without counting for ErrorDistance.
  void ReadNextToken(int32_t maxT);
  // An error line of the listing: "*****  ", the caret under index caret of the source line,
  // the message. A caret beyond MaxEchoChars stands under an echo of the line around it.
  void WriteCaretLine(const std::string& sourceLine, int32_t caret, const std::string& message);
  // Called for every skipped pragma. Grammars whose pragmas must leave the token positions as
  // if the pragma had not been there call KeepLastSymbol here.
  virtual void PragmaSkipped() {}
  void KeepLastSymbol();
  // The start of every Parse: ErrorDistance := 2, the scanner's Reset, the first NextToken.
  void BeginParse();
  // Execute's steps around the parse: the "parsing source" status and BeforeParse, AfterParse.
  virtual void DoBeforeParse();
  virtual void DoAfterParse();
  // The start of every run: errors, the stop and the list stream cleared, errors wired.
  void BeginRun();
  // Execute's course around steps (the parse, or what stands for it): before and after it, the
  // refusal of the text, the check of changed input, the listing, success or failure.
  void RunSteps(const std::function<void()>& steps);
  // Called before the listing is written: a run that has not read its text into the buffer
  // reads it here, since the listing shows its lines.
  virtual void BeforeListing() {}
};

}  // namespace ddf
