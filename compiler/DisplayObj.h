#pragma once
// The console reporter of a DDF compile: for each stored error the offending source line and an
// error line with its position, at the end the success line or the error count. Its four methods
// are the grammar's OnError, OnCustomError, OnSuccess and OnFailure handlers; they ignore the
// sender and read the grammar they were made for.
#include <cstdint>
#include <ostream>
#include <string>

#include "ddf/CocoBase.h"

namespace compiler {

class TDisplayObj {
 public:
  TDisplayObj(ddf::TCocoRGrammar& Grammar, std::ostream& Out) : grammar_(&Grammar), out_(&Out) {}

  // Echoes the error's source line (when the buffer has that line), then
  // <message>[ (<Data>)] at line <Line> column <Col>.
  void ShowParseError(ddf::TCocoRGrammar* Sender, const ddf::TCocoError& Error);
  // "Error: " and the number, for error numbers the grammar has no text for.
  std::string CustomErrorText(ddf::TCocoRGrammar* Sender, int32_t ErrorCode, const std::string& Data);
  // <SourceFileName>: no errors.
  void ShowParseSuccess(ddf::TCocoRGrammar* Sender);
  // Compile completed with <n> error[s]
  void ShowParseFailure(ddf::TCocoRGrammar* Sender, int32_t NumErrors);

  // Assigns the four handlers to the grammar's events.
  void WireTo(ddf::TCocoRGrammar& Grammar);

 private:
  void PrintLine(const std::string& line);

  ddf::TCocoRGrammar* grammar_;
  std::ostream* out_;
};

}  // namespace compiler
