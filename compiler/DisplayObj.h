#pragma once
// The console reporter of a DDF compile: for each stored error the offending source line and an
// error line with its position, at the end the success line or the error count. Its four methods
// are the grammar's OnError, OnCustomError, OnSuccess and OnFailure handlers; they ignore the
// sender and read the grammar they were made for.
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "ddf/CocoBase.h"

namespace compiler {

class TDisplayObj {
 public:
  TDisplayObj(ddf::TCocoRGrammar& Grammar, std::ostream& Out) : grammar_(&Grammar), out_(&Out) {}

  // Echoes the error's source line (when the buffer has that line; a long one around the
  // error's column), then <message>[ (<Data>)] at line <Line> column <Col>.
  void ShowParseError(ddf::TCocoRGrammar* Sender, const ddf::TCocoError& Error);
  // The stop at the error limit, as an error at the place of the first error not stored.
  void ShowErrorLimit(ddf::TCocoRGrammar* Sender);
  // "Error: " and the number, for error numbers the grammar has no text for.
  std::string CustomErrorText(ddf::TCocoRGrammar* Sender, int32_t ErrorCode, const std::string& Data);
  // <SourceFileName>: no errors.
  void ShowParseSuccess(ddf::TCocoRGrammar* Sender);
  // Compile completed with <n> error[s]
  void ShowParseFailure(ddf::TCocoRGrammar* Sender, int32_t NumErrors);

  // Assigns the handlers to the grammar's events.
  void WireTo(ddf::TCocoRGrammar& Grammar);

 private:
  void PrintLine(const std::string& line);
  // Prints source line Line of the grammar's buffer as an error at Col echoes it.
  void EchoSourceLine(int32_t Line, int32_t Col);
  // " at line <Line> column <Col>"
  static std::string At(int32_t Line, int32_t Col);
  // Where each source line starts, as GetSourceLine reads the buffer from its start, made once
  // per run so that many errors never read the whole text once each.
  void IndexLines();

  ddf::TCocoRGrammar* grammar_;
  std::ostream* out_;
  // The index holds for the errors of one run: each stored error raises the grammar's count of
  // errors, and a new run starts it anew.
  std::vector<int32_t> lineStarts_;      // position of line k + 1; the last read, at the end, too
  const char* indexedBuffer_ = nullptr;  // the buffer the index was made of, with its size
  size_t indexedSize_ = 0;
  size_t errorCount_ = SIZE_MAX;         // the grammar's number of errors at the last use
  int32_t lineEndAdjust_ = 1;            // the grammar's LineEndAdjust after the read
};

}  // namespace compiler
