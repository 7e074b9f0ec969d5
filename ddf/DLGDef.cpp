#include "ddf/DLGDef.h"

#include <algorithm>
#include <memory>

#include "ddf/OutputEscapes.h"
#include "ddf/ScriptNames.h"
#include "platform/convert.h"
#include "platform/strings.h"

namespace ddf {

namespace {

const char* const kGrammarErrorTexts[] = {
    "invalid PlayerOpt",   // 78
    "invalid Data",        // 79
    "invalid Stringdata",  // 80
    "invalid Stringdata",  // 81
    "invalid condsdata",   // 82
    "invalid Nodes",       // 83
    "invalid variabledef", // 84
    "invalid StartNodes",  // 85
    "invalid Main",        // 86
};

void AddToSet(TDLGDef::TSymbolSet& set, int32_t sym) {
  set[static_cast<size_t>(sym / 16)] |= static_cast<uint16_t>(1u << (sym % 16));
}

}  // namespace

TDLGDef::TDLGDef() {
  Scanner = std::make_unique<TDLGDefScanner>();
  Scanner->Owner = this;
  InitSymbolSets();
}

void TDLGDef::InitSymbolSets() {
  for (int32_t sym : {tkEqual, tkNotEqual, tkLess, tkGreater, tkGreaterEqual, tkLessEqual})
    AddToSet(SymbolSets[ssComparison], sym);
  for (int32_t sym : {tkMsgOutputName, tkDescProc, tkVariable, tkDialogue, tkTimedEventsBlock,
                      tkMessages, tkStartNodes})
    AddToSet(SymbolSets[ssSectionStart], sym);
}

bool TDLGDef::InSymbolSet(TSymbolSetIndex Set, int32_t Sym) const {
  if (Sym < 0 || Sym >= 80) return false;
  return (SymbolSets[Set][static_cast<size_t>(Sym / 16)] >> (Sym % 16)) & 1u;
}

TDLGDefScanner* TDLGDef::GetScanner() const { return static_cast<TDLGDefScanner*>(Scanner.get()); }

std::string TDLGDef::GetVersion() const {
  return "Version: " + std::to_string(MajorVersion()) + "." + std::to_string(MinorVersion()) +
         " Release " + std::to_string(ReleaseNumber()) + " Build " + std::to_string(BuildNumber());
}

void TDLGDef::SetVersion(const std::string& Value) { (void)Value; }

std::string TDLGDef::ErrorMessage(int32_t ErrorCode, const std::string& Data) {
  if (ErrorCode >= 0 && ErrorCode <= DdfMaxToken)
    return std::string(DdfTokenNames[ErrorCode]) + " expected";
  if (ErrorCode >= erInvalidPlayerOpt && ErrorCode <= erInvalidMain)
    return kGrammarErrorTexts[ErrorCode - erInvalidPlayerOpt];
  if (ErrorCode == erIntegerRange) return "integer value out of range";
  if (ErrorCode == erMessageNumberRange) return "message number out of range";
  if (ErrorCode == erFloatRange) return "float value out of range of the script's 32-bit floats";
  if (ErrorCode == erScriptIdText) return "script identifier of letters, digits and _ expected";
  if (ErrorCode == erDollarName) return "name of letters, digits and _ after \"$\" expected";
  if (ErrorCode == erSectionExpected) return SectionExpectedText(Data);
  if (ErrorCode == erCommentNotClosed) return CommentNotClosedText();
  if (ErrorCode == erMessageNumberTaken) return Data;
  std::string writerText = TDdfWriter::ErrorText(ErrorCode, Data);
  if (!writerText.empty()) return writerText;
  if (OnCustomError) return OnCustomError(this, ErrorCode, Data);
  std::string text = "Error: " + std::to_string(ErrorCode);
  if (!platform::Trim(Data).empty()) text += " (" + Data + ")";
  return text;
}

bool TDLGDef::MessageHoldsData(int32_t ErrorCode) const {
  return ErrorCode == weNoTimedEvent || ErrorCode == weNoSkill || ErrorCode == weNoTarget ||
         ErrorCode == weNoName || ErrorCode == erSectionExpected || ErrorCode == erMessageNumberTaken;
}

void TDLGDef::NextToken() { ReadToken(); }

void TDLGDef::ReadToken() {
  // Every DDF token is a real one (none lies above DdfMaxToken): the token loop reads one.
  if (ParseStopped()) {
    ReadNextToken(DdfMaxToken);
    return;
  }
  GetScanner()->ScanToken(CurrentInputSymbol);
  ++ErrorDistance;
}

void TDLGDef::Expect(int32_t sym) {
  if (CurrentInputSymbol == sym)
    ReadToken();
  else
    SyntaxError(sym);
}

void TDLGDef::Parse() {
  BeginParse();
  DdfFile();
}

std::string TDLGDef::StringText() const {
  std::string scratch;
  return std::string(StringView(scratch));
}

std::string_view TDLGDef::StringView(std::string& scratch) const {
  const TDLGDefScanner& scanner = *GetScanner();
  // Most strings stand in the buffer as they are meant; the scanner tells them as it reads them.
  if (scanner.CurrentIsPlainString()) {
    const TSymbolPosition& token = scanner.CurrentSymbol;
    return scanner.SourceStream.Bytes().substr(static_cast<size_t>(token.Pos) + 1, static_cast<size_t>(token.Len) - 2);
  }
  return UnquoteDdfStringView(CurrentTokenView(scratch), scratch);
}

TSourcePos TDLGDef::CurrentPos() const {
  return {Scanner->CurrentSymbol.Line, Scanner->CurrentSymbol.Col};
}

bool TDLGDef::AtName() const { return CurrentInputSymbol == tkIdentifier || CurrentInputSymbol == tkHexLiteral; }

std::string TDLGDef::ExpectName() {
  // "$" and a name: a name that would otherwise read as a keyword (a node Player). Nothing else
  // reads the dollar token.
  if (CurrentInputSymbol == tkHexLiteral) {
    Accept();
    std::string name = CurrentTokenText().substr(1);
    if (name.empty() || IsDigit(static_cast<uint8_t>(name[0]))) StoreErrorHere(erDollarName);
    return name;
  }
  if (CurrentInputSymbol == tkIdentifier && !ParseStopped()) {
    // The identifier just read is letters and digits: its text stands in the buffer as it reads.
    Accept();
    const TSymbolPosition& token = Scanner->CurrentSymbol;
    if (const auto bytes = Scanner->BufferSpan(token.Pos, token.Len)) return std::string(*bytes);
    return CurrentTokenText();
  }
  Expect(tkIdentifier);
  return CurrentTokenText();
}

void TDLGDef::UseName(std::string name, bool text) {
  if (!Model.KeepNameUses) return;
  Model.NameUses.push_back({std::move(name), CurrentPos(), CurrentInputSymbol == tkLParen, text});
}

int32_t TDLGDef::IntegerValue(bool wasInteger) {
  int32_t value = 0;
  std::string scratch;
  if (platform::TryStrToInt(CurrentTokenView(scratch), value)) return value;
  // An integer token too long for 32 bits is an error of its own; any other text here follows
  // a syntax error that is already stored, and reads as 0.
  if (wasInteger) {
    const TSymbolPosition& at = Scanner->CurrentSymbol;
    StoreError(erIntegerRange, &at, "", 0);
  }
  return 0;
}

void TDLGDef::StoreErrorHere(int32_t ErrorCode, const std::string& Data) {
  const TSymbolPosition& at = Scanner->CurrentSymbol;
  StoreError(ErrorCode, &at, Data, 0);
}

int32_t TDLGDef::ExpectInteger() {
  const bool wasInteger = CurrentInputSymbol == tkInteger;
  Expect(tkInteger);
  return IntegerValue(wasInteger);
}

std::string TDLGDef::StringLines() {
  Expect(tkString);
  std::string code = StringText() + "\r\n";
  while (CurrentInputSymbol == tkComma) {
    Accept();
    Expect(tkString);
    code += StringText() + "\r\n";
  }
  return code;
}

// DdfFile = Main { Main } EOF .   The model is reset first; the writer runs last, unless text
// was left unread.
void TDLGDef::DdfFile() {
  BeginModel();
  Model.UseSource(Scanner->SourceStream.Text());
  // A message takes some 16 bytes of text at the least; a larger table grows as it needs. The
  // index, unlike the table, is filled when it is made: sized for the texts of a dialogue that
  // writes some 48 bytes for each, as large ones do.
  const size_t sourceSize = Scanner->SourceStream.Bytes().size();
  Model.ReserveMessages(std::min<size_t>(65535, sourceSize / 16));
  Model.ReserveIndex(std::min<size_t>(65535, sourceSize / 48));
  OutputStream.Clear();
  numberTakenNode_ = -1;
  Main();
  while (InSymbolSet(ssSectionStart, CurrentInputSymbol)) Main();
  // A typing mistake in a section word would otherwise end the dialogue there without a word,
  // and its files would replace good ones: what was read is not the whole dialogue.
  const bool closed = ExpectCommentsClosed(erCommentNotClosed);
  if (!ExpectEndOfText(erSectionExpected) || !closed) return;
  WriteScriptAndMessages();
}

void TDLGDef::BeginModel() {
  Model.ResetDdfModel();
  Model.KeepMessageComments = Writer.WriteMsgRefs;
  Model.KeepNameUses = !Writer.NamesChecked;
}

void TDLGDef::ExecutePrepared() {
  BeginRun();
  Scanner->SourceStream.Clear();
  sourceDeferred_ = true;
  try {
    RunSteps([this] {
      OutputStream.Clear();
      numberTakenNode_ = -1;
      WriteScriptAndMessages();
    });
  } catch (...) {
    sourceDeferred_ = false;
    throw;
  }
  sourceDeferred_ = false;
}

void TDLGDef::LoadDeferredSource() {
  if (!sourceDeferred_) return;
  sourceDeferred_ = false;
  Scanner->SourceStream.Assign(platform::ReadFileShared(SourceFileName));
  Scanner->Reset();
}

// Main = Header | DescProc | VariableList | Dialogue | TimedEventsBlock | Messages | StartNodes .
void TDLGDef::Main() {
  switch (CurrentInputSymbol) {
    case tkMsgOutputName: Header(); break;
    case tkDescProc: DescProc(); break;
    case tkVariable: VariableList(); break;
    case tkDialogue: Dialogue(); break;
    case tkTimedEventsBlock: TimedEventsBlock(); break;
    case tkMessages: Messages(); break;
    case tkStartNodes: StartNodes(); break;
    default: SyntaxError(erInvalidMain); break;
  }
}

// Header = "MSGOUTPUTNAME" "=" string "SCROUTPUTNAME" "=" string "SCRIPTTEMPLATE" "=" string
//          "SCRIPTID" "=" ( identifier | string )
//          [ "NPCNAME" "=" string "DESCRIPTION" "=" string "LOCATION" "=" string ] .
void TDLGDef::Header() {
  const auto stringValue = [this](int32_t keyword, std::string& into) {
    Expect(keyword);
    Expect(tkAssign);
    Expect(tkString);
    into = StringText();
  };
  stringValue(tkMsgOutputName, Model.DdfMSGOutputName);
  stringValue(tkScrOutputName, Model.DdfSCROutputName);
  stringValue(tkScriptTemplate, Model.DdfScriptTemplate);
  Expect(tkScriptId);
  Expect(tkAssign);
  if (CurrentInputSymbol == tkString) {
    // The script only puts the identifier after "SCRIPT_" and between quotes, so it may be what
    // no DDF identifier can be (3_DOG, BEGIN): written quoted, made only of what a name holds.
    Accept();
    Model.DdfScriptID = StringText();
    if (Model.DdfScriptID.empty() || ScriptIdentifier(Model.DdfScriptID) != Model.DdfScriptID)
      StoreErrorHere(erScriptIdText);
  } else {
    Expect(tkIdentifier);
    Model.DdfScriptID = CurrentTokenText();
  }
  if (CurrentInputSymbol == tkNpcName) {
    stringValue(tkNpcName, Model.DdfNPCName);
    stringValue(tkDescription, Model.DdfDescription);
    stringValue(tkLocation, Model.DdfLocation);
  }
}

// DescProc = "DESCPROC" "BEGIN" ";" "UNKNOWN" "=" string "KNOWN" "=" string
//            "DETAILED" "=" string "END" ";" .   The texts become messages 100, 101 and 102.
void TDLGDef::DescProc() {
  Expect(tkDescProc);
  Expect(tkBegin);
  Expect(tkSemicolon);
  int32_t number = 100;
  int32_t owner = TDdfModel::kOwnerDescUnknown;
  for (int32_t keyword : {tkUnknown, tkKnown, tkDetailed}) {
    Expect(keyword);
    Expect(tkAssign);
    Expect(tkString);
    Model.SetMessageCounter(number++);
    // The template shows these texts by their numbers: each stands at its own, also when it
    // repeats another text (an empty description, a known text equal to the unknown one).
    std::string comment, scratch;
    Model.TextPos = CurrentPos();
    Model.TextOwner = owner--;
    Model.AddMessageAt(Model.MessageCounter, StringView(scratch), comment);
    CheckNumberTaken();
  }
  Expect(tkEnd);
  Expect(tkSemicolon);
}

// VariableList = "VARIABLE" variabledef { "," variabledef } ";" .
void TDLGDef::VariableList() {
  Expect(tkVariable);
  variabledef();
  while (CurrentInputSymbol == tkComma) {
    Accept();
    variabledef();
  }
  Expect(tkSemicolon);
}

// variabledef = [ "IMPORT" | "EXPORT" | "LOCAL" ] identifier [ "=" ( integer | string | float ) ] .
void TDLGDef::variabledef() {
  Model.DdfVariables.emplace_back();
  const size_t index = Model.DdfVariables.size() - 1;
  int32_t kind = vkPlain;
  switch (CurrentInputSymbol) {
    case tkImport: kind = vkImport; Accept(); break;
    case tkExport: kind = vkExport; Accept(); break;
    case tkLocal: kind = vkLocal; Accept(); break;
    default: break;
  }
  std::string name = ExpectName();
  TVariable& v = Model.DdfVariables[index];
  v.Kind = kind;
  v.Name = std::move(name);
  v.ValueType = vtNone;
  if (CurrentInputSymbol != tkAssign) return;
  Accept();
  switch (CurrentInputSymbol) {
    case tkInteger:
      Accept();
      v.Value = IntegerValue(true);
      v.ValueType = vtInteger;
      break;
    case tkString:
      Accept();
      v.Value = StringText();
      v.ValueType = vtString;
      break;
    case tkFloat: {
      Accept();
      // The token may end in 'F'; the number is read with '.' whatever the locale.
      std::string text = CurrentTokenText();
      if (!text.empty() && (text.back() == 'F' || text.back() == 'f')) text.pop_back();
      double value = 0;
      platform::TryStrToFloat(text, value);
      if (!FitsScriptFloat(value)) StoreErrorHere(erFloatRange);
      v.Value = value;
      v.ValueType = vtFloat;
      break;
    }
    default:
      SyntaxError(erInvalidVariabledef);
      break;
  }
}

// Dialogue = "DIALOGUE" ":" "BEGIN" Nodes { Nodes } "END" .
void TDLGDef::Dialogue() {
  Expect(tkDialogue);
  Expect(tkColon);
  Expect(tkBegin);
  Nodes();
  while (AtName()) Nodes();
  Expect(tkEnd);
}

// Nodes = identifier ":" [ "(" string ")" ] [ "NOTES" string ] "STARTNUM" "=" integer ";"
//         { NewProc } "BEGIN" { SkillCheckDef } [ CustomCodeBlock ]
//         ( "NPC" ":" Stringdata [ "FEMALE" ":" Stringdata ] ";" { PlayerOpt }
//         | "RANDOMFLOATS" "(" Stringdata { "," Stringdata } ")" ) "END" .
void TDLGDef::Nodes() {
  std::string name = ExpectName();
  Model.DdfNodes.emplace_back();
  const int32_t index = Model.DdfNodeCount() - 1;
  const auto node = [this, index]() -> dialoguenode& {
    return Model.DdfNodes[static_cast<size_t>(index)];
  };
  node().Name = std::move(name);
  Model.TextOwner = index;
  Expect(tkColon);
  if (CurrentInputSymbol == tkLParen) {
    Accept();
    Expect(tkString);
    node().Remark = StringText();
    Expect(tkRParen);
  }
  if (CurrentInputSymbol == tkNotes) {
    Accept();
    Expect(tkString);
    node().Notes = StringText();
  }
  Expect(tkStartNum);
  Expect(tkAssign);
  Model.SetMessageCounter(ExpectInteger());
  Expect(tkSemicolon);
  while (CurrentInputSymbol == tkAddNewProc) NewProc();
  Expect(tkBegin);
  while (CurrentInputSymbol == tkAddSkillCheck) SkillCheckDef();
  if (CurrentInputSymbol == tkCustomCode) CustomCodeBlock();
  switch (CurrentInputSymbol) {
    case tkNpc:
      Accept();
      Expect(tkColon);
      textNamesUsed_ = true;
      Stringdata();
      textNamesUsed_ = false;
      node().NPCMessage = Model.CurrentMessageExpr;
      node().NPCComment = Model.CurrentMessageComment;
      Model.GiveNodeComment(index, false);
      if (CurrentInputSymbol == tkFemale) {
        Accept();
        Expect(tkColon);
        textNamesUsed_ = true;
        Stringdata();
        textNamesUsed_ = false;
        node().FemaleMessage = Model.CurrentMessageExpr;
        node().FemaleComment = Model.CurrentMessageComment;
      }
      Expect(tkSemicolon);
      while (CurrentInputSymbol == tkPlayer) PlayerOpt();
      // The node's options stay to the end of the run: without the room the vector kept to grow.
      node().Options.shrink_to_fit();
      break;
    case tkRandomFloats:
      Accept();
      node().FirstFloatMsg = Model.MessageCounter;
      Expect(tkLParen);
      // The script picks one of the node's numbers at random: each text gets its own number in
      // the node's range, also one that repeats an earlier text.
      Model.EveryStringNew = true;
      Stringdata();
      Model.GiveNodeComment(index, true);
      while (CurrentInputSymbol == tkComma) {
        Accept();
        Stringdata();
      }
      Model.EveryStringNew = false;
      Expect(tkRParen);
      if (!Model.LastGivenNumber(node().LastFloatMsg)) StoreErrorHere(erMessageNumberRange);
      node().IsRandomFloats = true;
      break;
    default:
      SyntaxError(erInvalidNodes);
      break;
  }
  Expect(tkEnd);
}

// NewProc = "ADD_NEW_PROC" identifier "{" string { "," string } "}" .
void TDLGDef::NewProc() {
  Expect(tkAddNewProc);
  custom_code proc;
  proc.Name = ExpectName();
  Expect(tkLBrace);
  proc.Code = StringLines();
  Expect(tkRBrace);
  Model.DdfNewProcs.push_back(std::move(proc));
}

// SkillCheckDef = "ADDSKILLCHECK" identifier "{" "FIELD" "=" identifier "MODIFIER" "=" integer
//                 "ONSUCCESS" "=>" identifier "ONFAILURE" "=>" identifier "}" .
void TDLGDef::SkillCheckDef() {
  skillcheck check;
  Expect(tkAddSkillCheck);
  check.Name = ExpectName();
  Expect(tkLBrace);
  Expect(tkField);
  Expect(tkAssign);
  Expect(tkIdentifier);
  check.SkillNum = TDdfModel::SkillFieldToNumber(CurrentTokenText());
  check.FieldPos = CurrentPos();
  Expect(tkModifier);
  Expect(tkAssign);
  check.DifficultyModifier = ExpectInteger();
  Expect(tkOnSuccess);
  Expect(tkArrow);
  check.SuccessNode = ExpectName();
  check.SuccessPos = CurrentPos();
  Expect(tkOnFailure);
  Expect(tkArrow);
  check.FailureNode = ExpectName();
  check.FailurePos = CurrentPos();
  Expect(tkRBrace);
  Model.DdfSkillChecks.push_back(std::move(check));
}

// CustomCodeBlock = "CUSTOM_CODE" "{" string { "," string } "}" .
void TDLGDef::CustomCodeBlock() {
  Expect(tkCustomCode);
  Expect(tkLBrace);
  std::string code = StringLines();
  Model.DdfNodes.back().CustomCode = std::move(code);
  Expect(tkRBrace);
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
    option.ConditionText = Model.CurrentCondition;
  }
  Expect(tkColon);
  textNamesUsed_ = true;
  Stringdata();
  textNamesUsed_ = false;
  option.Message = Model.CurrentMessageExpr;
  // The comment stands only in a script written with message references.
  option.Comment = Model.CurrentMessageComment;
  Expect(tkComma);
  Expect(tkGoto);
  Expect(tkArrow);
  option.LinkTo = ExpectName();
  option.LinkToPos = CurrentPos();
  if (CurrentInputSymbol == tkUseAction) {
    Accept();
    ExpectName();
  }
  if (CurrentInputSymbol == tkNotes) {
    Accept();
    Expect(tkString);
    option.Notes = StringText();
  }
  Expect(tkSemicolon);
  Model.DdfNodes.back().Options.push_back(std::move(option));
}

// Conds = "(" Data ")" { ( "AND" | "OR" ) "(" Data ")" } .
void TDLGDef::Conds() {
  Model.CurrentCondition.clear();
  Expect(tkLParen);
  Data();
  Expect(tkRParen);
  while (CurrentInputSymbol == tkAnd || CurrentInputSymbol == tkOr) {
    Model.CurrentCondition += CurrentInputSymbol == tkAnd ? " and " : " or ";
    Accept();
    Expect(tkLParen);
    Data();
    Expect(tkRParen);
  }
}

// Data = name [ "(" condsdata { "," condsdata } ")" ]
//        [ ( "==" | "!=" | "<" | ">" | ">=" | "<=" ) ( name | integer | string ) ] .
// name = identifier | "$" identifier .
// The term is written in parentheses of its own, without blanks; a string keeps its quotes.
void TDLGDef::Data() {
  std::string& cond = Model.CurrentCondition;
  // The tokens go into the condition from the buffer, without a string each.
  std::string scratch;
  std::string name = ExpectName();
  cond += "(";
  cond += name;
  UseName(std::move(name), false);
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
    cond += CurrentTokenView(scratch);
    if (AtName()) {
      std::string value = ExpectName();
      cond += value;
      UseName(std::move(value), false);
    } else {
      if (CurrentInputSymbol == tkInteger || CurrentInputSymbol == tkString)
        Accept();
      else
        SyntaxError(erInvalidData);
      cond += CurrentTokenView(scratch);
    }
  }
  cond += ")";
}

// condsdata = name | integer | string .   A string argument keeps its quotes and escapes, which
// the script's strings read as DDF's do: the call gets the string, not a name of its text.
void TDLGDef::condsdata() {
  switch (CurrentInputSymbol) {
    case tkIdentifier:
    case tkHexLiteral: {
      std::string name = ExpectName();
      Model.CurrentCondition += name;
      UseName(std::move(name), false);
      break;
    }
    case tkInteger:
    case tkString: {
      Accept();
      std::string scratch;
      Model.CurrentCondition += CurrentTokenView(scratch);
      break;
    }
    default:
      SyntaxError(erInvalidCondsdata);
      break;
  }
}

// Stringdata = ( name | string ) { "+" ( name | string ) } .
void TDLGDef::Stringdata() {
  Model.BeginStringdata();
  StringdataItem(erInvalidStringdataFirst);
  while (CurrentInputSymbol == tkPlus) {
    Accept();
    Model.StringdataPlus();
    StringdataItem(erInvalidStringdataNext);
  }
}

void TDLGDef::StringdataItem(int32_t errorCode) {
  switch (CurrentInputSymbol) {
    case tkIdentifier:
    case tkHexLiteral: {
      std::string name = ExpectName();
      if (textNamesUsed_) UseName(name, true);
      Model.StringdataVariable(name);
      break;
    }
    case tkString: {
      Accept();
      // A number past the range is told as such, not as the last number given twice.
      if (Model.StringdataStringAt(CurrentPos(), StringView(stringScratch_))) StoreErrorHere(erMessageNumberRange);
      CheckNumberTaken();
      break;
    }
    default:
      SyntaxError(errorCode);
      break;
  }
}

// TimedEventsBlock = "TIMED_EVENTS_BLOCK" "DEFAULT_EVENT" "=" integer ";" "BEGIN"
//                    TimeEvent { TimeEvent } "END" .
void TDLGDef::TimedEventsBlock() {
  Expect(tkTimedEventsBlock);
  Expect(tkDefaultEvent);
  Expect(tkAssign);
  Model.DdfDefaultEvent = ExpectInteger();
  Model.DdfDefaultEventPos = CurrentPos();
  Expect(tkSemicolon);
  Expect(tkBegin);
  TimeEvent();
  while (CurrentInputSymbol == tkTimeEvent) TimeEvent();
  Expect(tkEnd);
}

// TimeEvent = "TIME_EVENT" identifier "=" integer ";" "INTERVAL" integer [ "-" integer ] ";"
//             "CODE" "BEGIN" string { "," string } "END" .
void TDLGDef::TimeEvent() {
  timed_event event;
  Expect(tkTimeEvent);
  event.Name = ExpectName();
  Expect(tkAssign);
  event.EnumValue = ExpectInteger();
  Expect(tkSemicolon);
  Expect(tkInterval);
  event.Interval = ExpectInteger();
  if (CurrentInputSymbol == tkMinus) {
    Accept();
    event.IntervalMax = ExpectInteger();
  }
  Expect(tkSemicolon);
  Expect(tkCode);
  Expect(tkBegin);
  Expect(tkString);
  event.Code.push_back(StringText());
  while (CurrentInputSymbol == tkComma) {
    Accept();
    Expect(tkString);
    event.Code.push_back(StringText());
  }
  Expect(tkEnd);
  Model.DdfTimedEvents.push_back(std::move(event));
}

// Messages = "MESSAGES" "{" AddMsg { AddMsg } "}" .
void TDLGDef::Messages() {
  Expect(tkMessages);
  Expect(tkLBrace);
  AddMsg();
  while (CurrentInputSymbol == tkAddMsg) AddMsg();
  Expect(tkRBrace);
}

// AddMsg = "ADDMSG" integer "," Stringdata ";" .
void TDLGDef::AddMsg() {
  Expect(tkAddMsg);
  Model.TextOwner = TDdfModel::kOwnerAddMsg;
  Model.SetMessageCounter(ExpectInteger());
  Expect(tkComma);
  Stringdata();
  Expect(tkSemicolon);
}

// StartNodes = "STARTNODES" "BEGIN" ( "DEFAULTNODE" ":" identifier | StartCase { StartCase } )
//              "END" .   A later section replaces the entries of an earlier one.
void TDLGDef::StartNodes() {
  Expect(tkStartNodes);
  Expect(tkBegin);
  Model.DdfStartNodes.clear();
  switch (CurrentInputSymbol) {
    case tkDefaultNode:
      Accept();
      Expect(tkColon);
      {
        std::string target = ExpectName();
        Model.DdfStartNodes.push_back({"", std::move(target), CurrentPos()});
      }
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
  Expect(tkColon);
  std::string target = ExpectName();
  Model.DdfStartNodes.push_back({Model.CurrentCondition, std::move(target), CurrentPos()});
  Expect(tkEndCase);
}

namespace {

// A message text as a report of its number shows it: quoted, on one line, cut after 40
// characters.
std::string ShownText(std::string_view text) {
  constexpr size_t kMax = 40;
  std::string shown = "\"";
  for (const char c : text.substr(0, kMax)) shown += static_cast<uint8_t>(c) < 32 ? ' ' : c;
  return shown + (text.size() > kMax ? std::string(kEchoCut) : "") + "\"";
}

}  // namespace

void TDLGDef::CheckNumberTaken() {
  if (!Model.NumberTaken) return;
  Model.NumberTaken = false;
  const int32_t owner = Model.TextOwner;
  // A node whose texts run into another's numbers is told once, at its first such text.
  if (owner >= 0 && owner == numberTakenNode_) return;
  numberTakenNode_ = owner;
  const msgdata& now = Model.DdfMessages().back();
  const int32_t holder = Model.FirstEntryOfNumber(now.Number);
  if (holder < 0) return;
  const msgdata& before = Model.DdfMessages()[static_cast<size_t>(holder)];
  const TDdfModel::TMessagePlace& place = Model.MessagePlace(static_cast<size_t>(holder));
  StoreErrorHere(erMessageNumberTaken,
                 "message number " + std::to_string(now.Number) + " is taken by " + ShownText(before.Text) + " (" +
                     Model.OwnerText(place.Owner) + ", line " + std::to_string(place.Pos.Line) + "): " +
                     ShownText(now.Text) + " (" + Model.OwnerText(owner) +
                     ") needs a number of its own, since the game keeps one text per number");
}

void TDLGDef::WriteScriptAndMessages() {
  TWriterHost host;
  host.StoreError = [this](int32_t code, TSourcePos pos, const std::string& data) {
    // A report shows the line of the error.
    LoadDeferredSource();
    TSymbolPosition at;
    at.Line = pos.Line;
    at.Col = pos.Col;
    StoreError(code, &at, data, 0);
  };
  host.CopyOutputToList = [this] {
    ListStream.Position = ListStream.Bytes.size();
    ListWrite(OutputStream.Bytes);
    OutputStream.Clear();
  };
  host.ParseFailed = !Successful();
  host.SourceName = SourceFileName;
  Writer.WriteScriptAndMessages(Model, host);
}

}  // namespace ddf
