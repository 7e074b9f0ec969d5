#pragma once
// The grammar of the older DDF dialect that the export plug-in writes: it reads an exported DDF
// text into the older model, production by production, and ends every parse, also one with
// syntax errors, by writing the message file and the script source. There is no
// resynchronisation: a failed Expect stores its error (by the error-distance rule) and the
// production goes on without consuming anything.
//
// Use by the plug-in: create a TDLGDef (it works on the plug-in's shared model), set
// SourceFileName to the .ddf path, call Execute, ask Successful, and save ListStream (the
// listing, written when errors were stored) as kErrorLogFile. Or call CompileDdfFile.
#include <array>
#include <cstdint>
#include <string>

#include "ddf/CocoBase.h"
#include "plugins/export/DLGDefScanner.h"
#include "plugins/export/DdfModel.h"
#include "plugins/export/DdfWriter.h"

namespace osprey {

using ddf::TCocoError;
using ddf::TCocoRGrammar;
using ddf::TMemoryStream;

// The grammar's own error numbers, after the token numbers 0 to 56 ("<token> expected").
enum TOldDdfErrorCode : int32_t {
  erInvalidPlayerOpt = 57,
  erInvalidData = 58,
  erInvalidStringdataFirst = 59,
  erInvalidStringdataNext = 60,
  erInvalidCondsdata = 61,
  erInvalidNodes = 62,
  erInvalidStartNodes = 63,
  erInvalidMain = 64,
  erIntegerRange = 65,       // an integer token beyond 32 bits
  erTooManyMessages = 66,    // the tables' capacities, one error per table and parse
  erTooManyNodes = 67,
  erTooManyOptions = 68,
  erTooManyStartNodes = 69,
  erMessageNumberRange = 70,  // a message number beyond the 32 bits of a number
  // Text after the last section that starts none; Data: what stands there. Nothing is written.
  erSectionExpected = 71,
  // A block comment that the end of the text left open, at its "/*". Nothing is written.
  erCommentNotClosed = 72,
};

// The file name under which the plug-in saves the listing of a failed compile.
extern const char* const kErrorLogFile;  // "error.log"

class TDLGDef : public TCocoRGrammar {
 public:
  // A set of token numbers 0 to 63: token t is bit (t mod 16) of word (t div 16).
  using TSymbolSet = std::array<uint16_t, 4>;
  enum TSymbolSetIndex { ssComparison = 0, ssCount = 1 };

  std::array<TSymbolSet, ssCount> SymbolSets{};
  // The grammar's own output text; no production writes to it. The writer appends it to
  // ListStream at its end.
  TMemoryStream OutputStream;
  int32_t OutputCounter = 0;
  // The writer, with the talk procedure text of the last run.
  TDdfWriter Writer;

  // A grammar on the plug-in's shared model.
  TDLGDef();
  // A grammar on a model of the caller's (which must outlive it).
  explicit TDLGDef(TDdfModel& model);
  ~TDLGDef() override;

  std::string ErrorMessage(int32_t ErrorCode, const std::string& Data) override;
  bool MessageHoldsData(int32_t ErrorCode) const override { return ErrorCode == erSectionExpected; }
  void NextToken() override;
  void Parse() override;

  // "Version: 1.0 Release 0 Build 290"; writing a version changes nothing.
  std::string GetVersion() const;
  void SetVersion(const std::string& Value);
  static int32_t MajorVersion() { return 1; }
  static int32_t MinorVersion() { return 0; }
  static int32_t ReleaseNumber() { return 0; }
  static int32_t BuildNumber() { return 290; }

  TDLGDefScanner* GetScanner() const;
  bool InSymbolSet(TSymbolSetIndex Set, int32_t Sym) const;
  TDdfModel& Model() const { return Model_; }

 protected:
  // A "#" line leaves the token positions as if it had not been there.
  void PragmaSkipped() override { KeepLastSymbol(); }

 private:
  void InitSymbolSets();
  void ResetDdfModel();

  // Token reading helpers.
  void Accept() { NextToken(); }
  // The text of the string token accepted last, unquoted.
  std::string StringText() const;
  // Expects a string and returns the value of the token accepted last.
  std::string ExpectString();
  // Expects an integer and returns the value of the token accepted last (0 when it is none).
  int32_t ExpectInteger();
  // Stores an error at the token accepted last, outside the error-distance rule.
  void StoreErrorHere(int32_t ErrorCode);

  // Productions.
  void DdfFile();
  void Main();
  void Header();
  void DescProc();
  void Dialogue();
  void Nodes();
  void PlayerOpt();
  void Conds();
  void Data();
  void condsdata();
  void Stringdata();
  void StringdataItem(int32_t errorCode);
  void StartNodes();
  void StartCase();

  void WriteScriptAndMessages();

  TDdfModel& Model_;
  std::array<bool, 4> TableFullReported_{};  // by TModelTable, for the running parse
};

// What one compile of an exported DDF file gave.
struct TCompileResult {
  bool Successful = false;  // no error was stored
  int32_t ErrorCount = 0;
  std::string Listing;      // the listing; written only when errors were stored
};

// Compiles the DDF text file at DdfPath in the older dialect on the plug-in's shared model: the
// message file and the script source named in its header are written (also after errors), the
// temporary files in the current folder. Raises platform::FileError when a file cannot be read
// or written.
TCompileResult CompileDdfFile(const std::string& DdfPath);

}  // namespace osprey
