#pragma once
// The DDF grammar: reads a dialogue definition text into the DDF model, production by
// production, and ends every parse, also one with syntax errors, by writing the message file
// and the script source. There is no resynchronisation: a failed Expect stores its error (by the
// error-distance rule) and the production goes on without consuming anything.
//
// Use: create a TDLGDef, set the writer's switches (Writer.DebugNodes, ...) and HeadersPath,
// wire the events, set SourceFileName and call Execute. Errors and ListStream are readable
// afterwards.
#include <array>
#include <cstdint>
#include <string>

#include "ddf/CocoBase.h"
#include "ddf/DLGDefScanner.h"
#include "ddf/DdfModel.h"
#include "ddf/DdfWriter.h"

namespace ddf {

// The grammar's own error numbers, after the token numbers 0 to 77 ("<token> expected").
enum TDdfErrorCode : int32_t {
  erInvalidPlayerOpt = 78,
  erInvalidData = 79,
  erInvalidStringdataFirst = 80,
  erInvalidStringdataNext = 81,
  erInvalidCondsdata = 82,
  erInvalidNodes = 83,
  erInvalidVariabledef = 84,
  erInvalidStartNodes = 85,
  erInvalidMain = 86,
  // 87, 88 and 93 are the writer's (TWriterErrorCode).
  erIntegerRange = 89,  // an integer token beyond 32 bits
  erMessageNumberRange = 90,  // a message number beyond the 32 bits of a number
  erFloatRange = 91,          // a float value beyond what the script's 32-bit floats hold
  erScriptIdText = 92,        // a quoted script identifier that is no part of a script name
  // 94 is the writer's.
  erDollarName = 95,          // "$" without a name after it
  // A text given a message number that another text holds; Data names both. Nothing is written.
  erMessageNumberTaken = 97,
  // Text after the last section that starts none; Data: what stands there. Nothing is written.
  erSectionExpected = 99,
  // A block comment that the end of the text left open, at its "/*". Nothing is written.
  erCommentNotClosed = 98,
};

class TDLGDef : public TCocoRGrammar {
 public:
  // A set of token numbers 0 to 79: token t is bit (t mod 16) of word (t div 16).
  using TSymbolSet = std::array<uint16_t, 5>;
  enum TSymbolSetIndex { ssComparison = 0, ssSectionStart = 1, ssCount = 2 };

  std::array<TSymbolSet, ssCount> SymbolSets{};
  // The grammar's own output text; no production writes to it. The writer appends it to
  // ListStream at its end.
  TMemoryStream OutputStream;
  // What the last parse read.
  TDdfModel Model;
  // The writer with its switches; the program sets them before Execute.
  TDdfWriter Writer;

  TDLGDef();

  std::string ErrorMessage(int32_t ErrorCode, const std::string& Data) override;
  bool MessageHoldsData(int32_t ErrorCode) const override;
  void NextToken() override;
  void Parse() override;

  // "Version: 1.0 Release 0 Build 306"; writing a version changes nothing.
  std::string GetVersion() const;
  void SetVersion(const std::string& Value);
  static int32_t MajorVersion() { return 1; }
  static int32_t MinorVersion() { return 0; }
  static int32_t ReleaseNumber() { return 0; }
  static int32_t BuildNumber() { return 306; }

  TDLGDefScanner* GetScanner() const;
  bool InSymbolSet(TSymbolSetIndex Set, int32_t Sym) const;

  // Empties the model for a new text, with the settings of the writer that reads it: what the
  // parse does first, and what a maker of the model without a parse does before it fills it.
  void BeginModel();
  // The run of Execute for a model made without a parse, exactly as the parse of the text at
  // SourceFileName would have made it: the writer, the listing, success or failure, with the
  // same messages. The text is read only when a report must show its lines.
  void ExecutePrepared();

 protected:
  void BeforeListing() override { LoadDeferredSource(); }

 private:
  // Reads the text at SourceFileName into the buffer when a prepared run has not yet.
  void LoadDeferredSource();
  bool sourceDeferred_ = false;

  void InitSymbolSets();

  // Token reading helpers. NextToken's work, without the calls through the tables of virtual
  // functions that every token of a parse would pay.
  void ReadToken();
  void Accept() { ReadToken(); }
  // The runtime's Expect, reading through ReadToken.
  void Expect(int32_t sym);
  // The text of the string token accepted last, unquoted.
  std::string StringText() const;
  // The same as a view: of the source where the text stands in it as it is, else of scratch.
  std::string_view StringView(std::string& scratch) const;
  // Room for the texts of escaped strings, kept from one string to the next.
  std::string stringScratch_;
  // Stores an error of this number at the token read last.
  void StoreErrorHere(int32_t ErrorCode, const std::string& Data = "");
  // Expects an integer and returns the value of the token accepted last (0 when it is none).
  int32_t ExpectInteger();
  // The value of the integer token just accepted.
  int32_t IntegerValue(bool wasInteger);
  TSourcePos CurrentPos() const;
  // Whether the lookahead is a name: an identifier, or "$" and a name that would otherwise read
  // as a keyword ($Player).
  bool AtName() const;
  // Expects a name and returns it as the script knows it (without the "$").
  std::string ExpectName();
  // Notes a name that the script's expressions use, standing at the token accepted last; text:
  // a variable joined into a text.
  void UseName(std::string name, bool text);
  bool textNamesUsed_ = false;  // the Stringdata being read is an NPC, female or option text
  // Expects a string, then "," and a string as long as the lookahead is ","; each text
  // followed by CR LF.
  std::string StringLines();

  // Productions.
  void DdfFile();
  void Main();
  void Header();
  void DescProc();
  void VariableList();
  void variabledef();
  void Dialogue();
  void Nodes();
  void NewProc();
  void SkillCheckDef();
  void CustomCodeBlock();
  void PlayerOpt();
  void Conds();
  void Data();
  void condsdata();
  void Stringdata();
  void StringdataItem(int32_t errorCode);
  void TimedEventsBlock();
  void TimeEvent();
  void Messages();
  void AddMsg();
  void StartNodes();
  void StartCase();

  void WriteScriptAndMessages();
  // After a text is registered: the error erMessageNumberTaken at it when an earlier text holds
  // its number, once per node.
  void CheckNumberTaken();
  int32_t numberTakenNode_ = -1;  // the node whose number clash is reported already
};

}  // namespace ddf
