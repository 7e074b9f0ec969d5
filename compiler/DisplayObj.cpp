#include "compiler/DisplayObj.h"

namespace compiler {

void TDisplayObj::PrintLine(const std::string& line) { *out_ << line << std::endl; }

void TDisplayObj::ShowParseError(ddf::TCocoRGrammar* Sender, const ddf::TCocoError& Error) {
  (void)Sender;
  // The loop reads the whole buffer; the final read that meets its end counts as a line too, so
  // an error just after a final line break echoes an empty line.
  int32_t position = 0;
  int32_t lineNumber = 0;
  bool atEnd = false;
  std::string line;
  while (!atEnd) {
    grammar_->GetSourceLine(position, line, atEnd);
    ++lineNumber;
    if (lineNumber == Error.Line) PrintLine(line);
  }
  std::string text = grammar_->ErrorMessage(Error.ErrorCode, Error.Data);
  if (!Error.Data.empty()) text += " (" + Error.Data + ")";
  PrintLine(text + " at line " + std::to_string(Error.Line) + " column " + std::to_string(Error.Col));
}

std::string TDisplayObj::CustomErrorText(ddf::TCocoRGrammar* Sender, int32_t ErrorCode,
                                         const std::string& Data) {
  (void)Sender;
  (void)Data;
  return "Error: " + std::to_string(ErrorCode);
}

void TDisplayObj::ShowParseSuccess(ddf::TCocoRGrammar* Sender) {
  (void)Sender;
  PrintLine(grammar_->SourceFileName + ": no errors.");
}

void TDisplayObj::ShowParseFailure(ddf::TCocoRGrammar* Sender, int32_t NumErrors) {
  (void)Sender;
  PrintLine("Compile completed with " + std::to_string(NumErrors) + " error" +
            (NumErrors == 1 ? "" : "s"));
}

void TDisplayObj::WireTo(ddf::TCocoRGrammar& Grammar) {
  Grammar.OnError = [this](ddf::TCocoRGrammar* s, const ddf::TCocoError& e) { ShowParseError(s, e); };
  Grammar.OnCustomError = [this](ddf::TCocoRGrammar* s, int32_t code, const std::string& data) {
    return CustomErrorText(s, code, data);
  };
  Grammar.OnSuccess = [this](ddf::TCocoRGrammar* s) { ShowParseSuccess(s); };
  Grammar.OnFailure = [this](ddf::TCocoRGrammar* s, int32_t n) { ShowParseFailure(s, n); };
}

}  // namespace compiler
