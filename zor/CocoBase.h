#pragma once
// Parser runtime, newer version: the base classes under the ZOR scanner and grammar. They are the
// older runtime's classes (ddf/CocoBase.h) with what the ZOR reader needs on top: bookmarks of the
// scanner and grammar state, status notifications that carry their kind, the AfterGet event after
// every token, virtual steps around the parse, and pragmas skipped without moving the token
// positions.
#include <cstdint>
#include <functional>
#include <string>

#include "ddf/CocoBase.h"
#include "platform/errors.h"

namespace zor {

// What stays as it is in the older runtime.
using ddf::glAlways;
using ddf::glNever;
using ddf::glOnError;
using ddf::PadLeft;
using ddf::TCocoError;
using ddf::TGenListType;
using ddf::TMemoryStream;
using ddf::TSymbolPosition;

class TCocoRGrammar;

// The kind of a status notification. The runtime sends cstBeginParse, cstEndParse and cstLineNum.
enum TCocoStatusType : int32_t {
  cstInvalid = 0,
  cstBeginParse = 1,
  cstEndParse = 2,
  cstLineNum = 3,
  cstString = 4,
};

using TStatusUpdateProc = std::function<void(TCocoRGrammar* Sender, TCocoStatusType StatusType,
                                             const std::string& Status, int32_t LineNum)>;
// Called after every token read; the handler may replace the lookahead token number.
using TAfterGrammarGetEvent =
    std::function<void(TCocoRGrammar* Sender, int32_t& CurrentInputSymbol)>;

// A bookmark text that cannot be read back.
class ECocoBookmark : public platform::PlatformError {
 public:
  using platform::PlatformError::PlatformError;
};

class TCocoRScanner : public ddf::TCocoRScanner {
 public:
  int32_t AuxValue = 0;      // 0 after Reset and at the start of every token; bookmark only
  int32_t CommentLines = 0;  // lines spanned by the line comment that ended last; bookmark only
  TStatusUpdateProc OnStatusUpdate;  // the grammar's handler, called at every new line

  // The state as sixteen values: fourteen integers, each followed by a blank, then CurrentChar
  // and LastChar as they are.
  virtual void GetBookmark(std::string& text) const;
  // Restores the state from such a text. Raises ECocoBookmark on a field that is no decimal
  // integer or a text that ends before the two characters; fields read before it stay restored.
  virtual void GotoBookmark(std::string text);

  void Reset() override;

 protected:
  // The older runtime's steps before a token, with AuxValue cleared first.
  int32_t BeginToken();
  void NotifyNewLine() override;
  void LineCommentEnded(int32_t startLine) override;
};

class TCocoRGrammar : public ddf::TCocoRGrammar {
 public:
  TAfterGrammarGetEvent AfterGet;    // after every token read
  TStatusUpdateProc OnStatusUpdate;  // progress; set through SetOnStatusUpdate

  // Also hands the handler to the scanner, which reports the lines.
  void SetOnStatusUpdate(TStatusUpdateProc handler);
  // CurrentInputSymbol in decimal, a blank, then the scanner's bookmark.
  virtual void GetBookmark(std::string& text) const;
  // Restores CurrentInputSymbol from the first field, then the scanner from the rest. A bad first
  // field raises ECocoBookmark before the scanner is touched.
  virtual void GotoBookmark(const std::string& text);
  // Scanner as the newer runtime's scanner; null when it is another one.
  TCocoRScanner* NewerScanner() const;

 protected:
  // The older runtime's token loop with pragmas that keep the token positions, then AfterGet.
  void ReadNextToken(int32_t maxT);
  void PragmaSkipped() override { KeepLastSymbol(); }
  // BeforeParse, then the status cstBeginParse.
  void DoBeforeParse() override;
  // The status cstEndParse, then AfterParse.
  void DoAfterParse() override;
};

}  // namespace zor
