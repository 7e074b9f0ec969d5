#include "compiler/DisplayObj.h"

namespace compiler {

void TDisplayObj::PrintLine(const std::string& line) { *out_ << line << std::endl; }

void TDisplayObj::EchoSourceLine(int32_t Line, int32_t Col) {
  // The lines as a read of the whole buffer gives them; the final read that meets its end counts
  // as a line too, so an error just after a final line break echoes an empty line.
  IndexLines();
  if (Line >= 1 && static_cast<size_t>(Line) <= lineStarts_.size()) {
    int32_t position = lineStarts_[static_cast<size_t>(Line) - 1];
    bool atEnd = false;
    std::string line;
    grammar_->GetSourceLine(position, line, atEnd);
    PrintLine(ddf::EchoSourceLine(line, grammar_->CaretIndex(Col)).Text);
  }
}

void TDisplayObj::ShowParseError(ddf::TCocoRGrammar* Sender, const ddf::TCocoError& Error) {
  (void)Sender;
  EchoSourceLine(Error.Line, Error.Col);
  std::string text = grammar_->ErrorMessage(Error.ErrorCode, Error.Data);
  if (!Error.Data.empty() && !grammar_->MessageHoldsData(Error.ErrorCode)) text += " (" + Error.Data + ")";
  PrintLine(text + At(Error.Line, Error.Col));
}

void TDisplayObj::ShowErrorLimit(ddf::TCocoRGrammar* Sender) {
  (void)Sender;
  const ddf::TSymbolPosition& at = grammar_->ErrorLimitPosition;
  EchoSourceLine(at.Line, at.Col);
  PrintLine(ddf::TCocoRGrammar::ErrorLimitText() + At(at.Line, at.Col));
}

std::string TDisplayObj::At(int32_t Line, int32_t Col) {
  return " at line " + std::to_string(Line) + " column " + std::to_string(Col);
}

std::string TDisplayObj::CustomErrorText(ddf::TCocoRGrammar* Sender, int32_t ErrorCode,
                                         const std::string& Data) {
  (void)Sender;
  (void)Data;
  return "Error: " + std::to_string(ErrorCode);
}

void TDisplayObj::ShowParseSuccess(ddf::TCocoRGrammar* Sender) {
  (void)Sender;
  errorCount_ = SIZE_MAX;  // the run is over: its index holds no more
  PrintLine(grammar_->SourceFileName + ": no errors.");
}

void TDisplayObj::ShowParseFailure(ddf::TCocoRGrammar* Sender, int32_t NumErrors) {
  (void)Sender;
  errorCount_ = SIZE_MAX;  // the run is over: its index holds no more
  PrintLine("Compile completed with " + std::to_string(NumErrors) + " error" +
            (NumErrors == 1 ? "" : "s"));
}

void TDisplayObj::IndexLines() {
  const std::string_view buffer = grammar_->Scanner->SourceStream.Bytes();
  const size_t errors = grammar_->Errors.size();
  const bool sameRun = errors > errorCount_ && indexedBuffer_ == buffer.data() &&
                       indexedSize_ == buffer.size();
  errorCount_ = errors;
  if (sameRun) {
    // Reading the lines sets the listing's line-end correction; the index keeps what it set.
    if (lineEndAdjust_ == 0) grammar_->LineEndAdjust = 0;
    return;
  }
  lineStarts_.clear();
  int32_t position = 0;
  bool atEnd = false;
  std::string line;
  while (!atEnd) {
    lineStarts_.push_back(position);
    grammar_->GetSourceLine(position, line, atEnd);
  }
  lineEndAdjust_ = grammar_->LineEndAdjust;
  indexedBuffer_ = buffer.data();
  indexedSize_ = buffer.size();
}

void TDisplayObj::WireTo(ddf::TCocoRGrammar& Grammar) {
  Grammar.OnError = [this](ddf::TCocoRGrammar* s, const ddf::TCocoError& e) { ShowParseError(s, e); };
  Grammar.OnCustomError = [this](ddf::TCocoRGrammar* s, int32_t code, const std::string& data) {
    return CustomErrorText(s, code, data);
  };
  Grammar.OnErrorLimit = [this](ddf::TCocoRGrammar* s) { ShowErrorLimit(s); };
  Grammar.OnSuccess = [this](ddf::TCocoRGrammar* s) { ShowParseSuccess(s); };
  Grammar.OnFailure = [this](ddf::TCocoRGrammar* s, int32_t n) { ShowParseFailure(s, n); };
}

}  // namespace compiler
