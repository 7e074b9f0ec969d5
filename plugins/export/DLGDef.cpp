#include "plugins/export/DLGDef.h"

#include <memory>

#include "platform/convert.h"
#include "platform/strings.h"

namespace osprey {

const char* const kErrorLogFile = "error.log";

namespace {

const char* const kGrammarErrorTexts[] = {
    "invalid PlayerOpt",   // 57
    "invalid Data",        // 58
    "invalid Stringdata",  // 59
    "invalid Stringdata",  // 60
    "invalid condsdata",   // 61
    "invalid Nodes",       // 62
    "invalid StartNodes",  // 63
    "invalid Main",        // 64
};

// Texts of the errors this reader adds, from erIntegerRange on.
const char* const kLimitErrorTexts[] = {
    "integer value out of range",                        // 65
    "too many messages (at most 2601)",                  // 66
    "too many nodes (at most 271)",                      // 67
    "too many player options in one node (at most 41)",  // 68
    "too many start nodes (at most 21)",                 // 69
    "message number out of range",                       // 70
};

void AddToSet(TDLGDef::TSymbolSet& set, int32_t sym) {
  set[static_cast<size_t>(sym / 16)] |= static_cast<uint16_t>(1u << (sym % 16));
}

}  // namespace

TDLGDef::TDLGDef() : TDLGDef(TDdfModel::Shared()) {}

TDLGDef::TDLGDef(TDdfModel& model) : Model_(model) {
  Scanner = std::make_unique<TDLGDefScanner>();
  Scanner->Owner = this;
  InitSymbolSets();
}

TDLGDef::~TDLGDef() {
  // The model outlives the grammar; its report must not reach a grammar that is gone.
  Model_.OnTableFull = nullptr;
}

void TDLGDef::InitSymbolSets() {
  for (int32_t sym : {tkEqual, tkNotEqual, tkLess, tkGreater, tkGreaterEqual, tkLessEqual})
    AddToSet(SymbolSets[ssComparison], sym);
}

bool TDLGDef::InSymbolSet(TSymbolSetIndex Set, int32_t Sym) const {
  if (Sym < 0 || Sym >= 64) return false;
  return (SymbolSets[Set][static_cast<size_t>(Sym / 16)] >> (Sym % 16)) & 1u;
}

TDLGDefScanner* TDLGDef::GetScanner() const { return static_cast<TDLGDefScanner*>(Scanner.get()); }

std::string TDLGDef::GetVersion() const {
  const std::string minor =
      (MinorVersion() > 0 ? "0" : "") + std::to_string(MinorVersion());
  return "Version: " + std::to_string(MajorVersion()) + "." + minor + " Release " +
         std::to_string(ReleaseNumber()) + " Build " + std::to_string(BuildNumber());
}

void TDLGDef::SetVersion(const std::string& Value) { (void)Value; }

std::string TDLGDef::ErrorMessage(int32_t ErrorCode, const std::string& Data) {
  if (ErrorCode >= 0 && ErrorCode <= OldDdfMaxToken)
    return std::string(OldDdfTokenNames[ErrorCode]) + " expected";
  if (ErrorCode >= erInvalidPlayerOpt && ErrorCode <= erInvalidMain)
    return kGrammarErrorTexts[ErrorCode - erInvalidPlayerOpt];
  if (ErrorCode >= erIntegerRange && ErrorCode <= erMessageNumberRange)
    return kLimitErrorTexts[ErrorCode - erIntegerRange];
  if (ErrorCode == erSectionExpected) return SectionExpectedText(Data);
  if (ErrorCode == erCommentNotClosed) return CommentNotClosedText();
  if (OnCustomError) return OnCustomError(this, ErrorCode, Data);
  std::string text = "Error: " + std::to_string(ErrorCode);
  if (!platform::Trim(Data).empty()) text += " (" + Data + ")";
  return text;
}

void TDLGDef::NextToken() { ReadNextToken(OldDdfMaxToken); }

void TDLGDef::Parse() {
  BeginParse();
  DdfFile();
}

std::string TDLGDef::StringText() const { return UnquoteDdfString(CurrentTokenText()); }

std::string TDLGDef::ExpectString() {
  Expect(tkString);
  return StringText();
}

void TDLGDef::StoreErrorHere(int32_t ErrorCode) {
  StoreError(ErrorCode, &Scanner->CurrentSymbol, "", 0);
}

int32_t TDLGDef::ExpectInteger() {
  const bool wasInteger = CurrentInputSymbol == tkInteger;
  Expect(tkInteger);
  int32_t value = 0;
  if (platform::TryStrToInt(CurrentTokenText(), value)) return value;
  // An integer token too long for 32 bits is an error of its own; any other text here follows
  // a syntax error that is already stored, and reads as 0.
  if (wasInteger) StoreErrorHere(erIntegerRange);
  return 0;
}

void TDLGDef::ResetDdfModel() {
  OutputStream.Clear();
  OutputCounter = 0;
  Model_.ResetDdfModel();
  TableFullReported_.fill(false);
  Model_.OnTableFull = [this](TModelTable table) {
    if (TableFullReported_[static_cast<size_t>(table)]) return;
    TableFullReported_[static_cast<size_t>(table)] = true;
    StoreErrorHere(erTooManyMessages + static_cast<int32_t>(table));
  };
}

// DdfFile = Main { Main } EOF .   The model is reset first; the writer runs last, unless text
// was left unread: then what was read is not the whole dialogue, and its files must not replace
// good ones.
void TDLGDef::DdfFile() {
  ResetDdfModel();
  Main();
  while (CurrentInputSymbol == tkMsgOutputName || CurrentInputSymbol == tkDescProc ||
         CurrentInputSymbol == tkDialogue || CurrentInputSymbol == tkStartNodes)
    Main();
  const bool closed = ExpectCommentsClosed(erCommentNotClosed);
  if (!ExpectEndOfText(erSectionExpected) || !closed) return;
  WriteScriptAndMessages();
}

// Main = Header | DescProc | Dialogue | StartNodes .
void TDLGDef::Main() {
  switch (CurrentInputSymbol) {
    case tkMsgOutputName: Header(); break;
    case tkDescProc: DescProc(); break;
    case tkDialogue: Dialogue(); break;
    case tkStartNodes: StartNodes(); break;
    default: SyntaxError(erInvalidMain); break;
  }
}

// Header = "MSGOUTPUTNAME" "=" string "SCROUTPUTNAME" "=" string "SCRIPTTEMPLATE" "=" string
//          "SCRIPTID" "=" identifier
//          [ "NPCNAME" "=" string "DESCRIPTION" "=" string "LOCATION" "=" string ] .
void TDLGDef::Header() {
  const auto value = [this](int32_t keyword) {
    Expect(keyword);
    Expect(tkAssign);
    return ExpectString();
  };
  Model_.DdfMSGOutputName = value(tkMsgOutputName);
  Model_.DdfSCROutputName = value(tkScrOutputName);
  Model_.DdfScriptTemplate = value(tkScriptTemplate);
  Expect(tkScriptId);
  Expect(tkAssign);
  Expect(tkIdentifier);
  Model_.DdfScriptID = CurrentTokenText();
  if (CurrentInputSymbol == tkNpcName) {
    Model_.DdfNPCName = value(tkNpcName);
    Model_.DdfDescription = value(tkDescription);
    Model_.DdfLocation = value(tkLocation);
  }
}

// DescProc = "DESCPROC" "BEGIN" ";" "UNKNOWN" "=" string "KNOWN" "=" string
//            "DETAILED" "=" string "END" ";" .   The texts are proposed as 100, 101 and 102.
void TDLGDef::DescProc() {
  Expect(tkDescProc);
  Expect(tkBegin);
  Expect(tkSemicolon);
  int32_t number = 100;
  for (int32_t keyword : {tkUnknown, tkKnown, tkDetailed}) {
    Expect(keyword);
    Expect(tkAssign);
    Model_.CurrentMessageText = ExpectString();
    Model_.SetMessageCounter(number++);
    Model_.RegisterMessage(Model_.MessageCounter, Model_.CurrentMessageText);
  }
  Expect(tkEnd);
  Expect(tkSemicolon);
}

// Dialogue = "DIALOGUE" ":" "BEGIN" Nodes { Nodes } "END" .
void TDLGDef::Dialogue() {
  Expect(tkDialogue);
  Expect(tkColon);
  Expect(tkBegin);
  Nodes();
  while (CurrentInputSymbol == tkIdentifier) Nodes();
  Expect(tkEnd);
}

// Nodes = identifier ":" [ "(" string ")" ] [ "NOTES" string ] "STARTNUM" "=" integer ";" "BEGIN"
//         ( "NPC" ":" Stringdata [ "FEMALE" ":" Stringdata ] ";" { PlayerOpt }
//         | "RANDOMFLOATS" "(" Stringdata { "," Stringdata } ")" ) "END" .
void TDLGDef::Nodes() {
  Expect(tkIdentifier);
  dialoguenode& node = Model_.BeginNode(CurrentTokenText());
  Expect(tkColon);
  if (CurrentInputSymbol == tkLParen) {
    Accept();
    node.Remark = ExpectString();
    Expect(tkRParen);
  }
  if (CurrentInputSymbol == tkNotes) {
    Accept();
    node.Notes = ExpectString();
  }
  Expect(tkStartNum);
  Expect(tkAssign);
  Model_.SetMessageCounter(ExpectInteger());
  Expect(tkSemicolon);
  Expect(tkBegin);
  switch (CurrentInputSymbol) {
    case tkNpc:
      Accept();
      Expect(tkColon);
      Stringdata();
      node.NPCMessage = Model_.CurrentMessageExpr;
      Model_.GiveNodeComment();
      if (CurrentInputSymbol == tkFemale) {
        Accept();
        Expect(tkColon);
        Stringdata();
        node.FemaleMessage = Model_.CurrentMessageExpr;
      }
      Expect(tkSemicolon);
      while (CurrentInputSymbol == tkPlayer) PlayerOpt();
      break;
    case tkRandomFloats:
      Accept();
      node.FirstFloatMsg = Model_.MessageCounter;
      Expect(tkLParen);
      Stringdata();
      Model_.GiveNodeComment();
      while (CurrentInputSymbol == tkComma) {
        Accept();
        Stringdata();
      }
      Expect(tkRParen);
      if (!Model_.LastGivenNumber(node.LastFloatMsg)) StoreErrorHere(erMessageNumberRange);
      node.IsRandomFloats = true;
      break;
    default:
      SyntaxError(erInvalidNodes);
      break;
  }
  Expect(tkEnd);
}

// PlayerOpt = "PLAYER" "[" "INT" "=" integer "]" "[" "REACTION" "=" ( "BAD" | "NEUTRAL" | "GOOD" ) "]"
//             [ "CONDITION" ":" Conds ] ":" Stringdata "," "GOTO" "=>" identifier
//             [ "USE_ACTION" identifier ] [ "NOTES" string ] ";" .
void TDLGDef::PlayerOpt() {
  poption option;
  Expect(tkPlayer);
  Expect(tkLBracket);
  Expect(tkInt);
  Expect(tkAssign);
  option.Intelligence = ExpectInteger();
  Expect(tkRBracket);
  Expect(tkLBracket);
  Expect(tkReaction);
  Expect(tkAssign);
  switch (CurrentInputSymbol) {
    case tkBad: option.Reaction = 3; Accept(); break;
    case tkNeutral: option.Reaction = 1; Accept(); break;
    case tkGood: option.Reaction = 2; Accept(); break;
    default: SyntaxError(erInvalidPlayerOpt); break;
  }
  Expect(tkRBracket);
  if (CurrentInputSymbol == tkCondition) {
    Accept();
    Expect(tkColon);
    Conds();
    option.ConditionText = Model_.CurrentCondition;
  }
  Expect(tkColon);
  Stringdata();
  option.Message = Model_.CurrentMessageExpr;
  Expect(tkComma);
  Expect(tkGoto);
  Expect(tkArrow);
  Expect(tkIdentifier);
  option.LinkTo = CurrentTokenText();
  if (CurrentInputSymbol == tkUseAction) {
    Accept();
    Expect(tkIdentifier);
  }
  if (CurrentInputSymbol == tkNotes) {
    Accept();
    option.Notes = ExpectString();
  }
  Expect(tkSemicolon);
  Model_.AddOption(std::move(option));
}

// Conds = Data { ( "AND" | "OR" ) Data } .   Terms are joined by "  and  " / "  or  ".
void TDLGDef::Conds() {
  Model_.CurrentCondition.clear();
  Data();
  while (CurrentInputSymbol == tkAnd || CurrentInputSymbol == tkOr) {
    Model_.CurrentCondition += CurrentInputSymbol == tkAnd ? "  and  " : "  or  ";
    Accept();
    Data();
  }
}

// Data = identifier [ "(" condsdata { "," condsdata } ")" ]
//        [ ( "==" | "!=" | "<" | ">" | ">=" | "<=" ) ( identifier | integer | string ) ] .
// The term is written in parentheses of its own, without blanks.
void TDLGDef::Data() {
  std::string& cond = Model_.CurrentCondition;
  Expect(tkIdentifier);
  cond += "(" + CurrentTokenText();
  if (CurrentInputSymbol == tkLParen) {
    Accept();
    cond += "(";
    condsdata();
    while (CurrentInputSymbol == tkComma) {
      Accept();
      cond += ",";
      condsdata();
    }
    Expect(tkRParen);
    cond += ")";
  }
  if (InSymbolSet(ssComparison, CurrentInputSymbol)) {
    Accept();
    cond += CurrentTokenText();
    if (CurrentInputSymbol == tkIdentifier || CurrentInputSymbol == tkInteger ||
        CurrentInputSymbol == tkString)
      Accept();
    else
      SyntaxError(erInvalidData);
    cond += CurrentTokenText();
  }
  cond += ")";
}

// condsdata = identifier | integer | string .   A string argument is inserted unquoted.
void TDLGDef::condsdata() {
  switch (CurrentInputSymbol) {
    case tkIdentifier:
    case tkInteger:
      Accept();
      Model_.CurrentCondition += CurrentTokenText();
      break;
    case tkString:
      Accept();
      Model_.CurrentCondition += StringText();
      break;
    default:
      SyntaxError(erInvalidCondsdata);
      break;
  }
}

// Stringdata = ( identifier | string ) { "+" ( identifier | string ) } .
void TDLGDef::Stringdata() {
  Model_.BeginStringdata();
  StringdataItem(erInvalidStringdataFirst);
  while (CurrentInputSymbol == tkPlus) {
    Accept();
    Model_.StringdataPlus();
    StringdataItem(erInvalidStringdataNext);
  }
}

void TDLGDef::StringdataItem(int32_t errorCode) {
  switch (CurrentInputSymbol) {
    case tkIdentifier:
      Accept();
      Model_.StringdataVariable(CurrentTokenText());
      break;
    case tkString: {
      Accept();
      // Every string item takes a number here, a repeated text too.
      const bool pastEnd = Model_.CounterPastEnd;
      Model_.StringdataString(StringText());
      if (pastEnd) StoreErrorHere(erMessageNumberRange);
      break;
    }
    default:
      SyntaxError(errorCode);
      break;
  }
}

// StartNodes = "STARTNODES" "BEGIN" ( "DEFAULTNODE" ":" identifier | StartCase { StartCase } )
//              "END" .   Each section begins the start entries afresh.
void TDLGDef::StartNodes() {
  Expect(tkStartNodes);
  Expect(tkBegin);
  Model_.ClearStartNodes();
  switch (CurrentInputSymbol) {
    case tkDefaultNode:
      Accept();
      Expect(tkColon);
      Expect(tkIdentifier);
      Model_.AddStartNode({"", CurrentTokenText()});
      break;
    case tkCase:
      StartCase();
      while (CurrentInputSymbol == tkCase) StartCase();
      break;
    default:
      SyntaxError(erInvalidStartNodes);
      break;
  }
  Expect(tkEnd);
}

// StartCase = "CASE" Conds ":" identifier "ENDCASE" .
void TDLGDef::StartCase() {
  Expect(tkCase);
  Conds();
  startnode entry;
  entry.ConditionText = Model_.CurrentCondition;
  Expect(tkColon);
  Expect(tkIdentifier);
  entry.TargetNode = CurrentTokenText();
  Expect(tkEndCase);
  Model_.AddStartNode(std::move(entry));
}

void TDLGDef::WriteScriptAndMessages() {
  const auto copyOutputToList = [this] {
    ListStream.Position = ListStream.Bytes.size();
    ListWrite(OutputStream.Bytes);
    OutputStream.Clear();
  };
  // A text with errors is not the dialogue that was meant: it replaces no output, wherever its
  // parse stopped.
  if (!Successful()) {
    copyOutputToList();
    return;
  }
  Writer.WriteScriptAndMessages(Model_, copyOutputToList);
}

TCompileResult CompileDdfFile(const std::string& DdfPath) {
  TDLGDef grammar;
  grammar.SourceFileName = DdfPath;
  grammar.Execute();
  TCompileResult result;
  result.Successful = grammar.Successful();
  result.ErrorCount = static_cast<int32_t>(grammar.Errors.size());
  result.Listing = grammar.ListStream.Bytes;
  return result;
}

}  // namespace osprey
