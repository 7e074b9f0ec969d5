/*
 * Reads the ZOR dialogue text by recursive descent into the global CurrentDialog. ZorFile resets
 * the model, Main dispatches on each section keyword, and each production consumes tokens with
 * Expect and NextToken and stores what it reads. A record is placed at its table's count with
 * NewEntry while it is read and is counted only once complete, so nested entries and conditions
 * reach the record still being read through the slot at the count. When a table is full, the entry
 * is read into a reused spare record and the overflow is reported once per table. With
 * CheckDdfFit, skill numbers, option conditions and start conditions are checked for the DDF text,
 * and start-condition faults are held until the end of the file.
 */
#include "zor/ZOR.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <typeinfo>

#include "ddf/DdfModel.h"
#include "ddf/OutputEscapes.h"
#include "platform/convert.h"
#include "platform/msgbox.h"
#include "platform/strings.h"
#include "zor/SharedDLGData.h"
#include "zor/condcheck.h"

namespace zor {

// The words of the condition being read: Condition sets them and AddOptionCondition builds the
// condition from them. ConditionLink keeps its value from the previous condition when a condition
// has no LINK_NEXT.
std::string ConditionCheckWord;
std::string ConditionFieldWord;
std::string ConditionOperatorText;
std::string ConditionValueText;
int32_t ConditionLink = 0;

namespace {
// The script entry of the condition that AddOptionCondition built last: its fit check reads the
// text through it rather than building it again (a failed build would show its box twice).
const TConditionScript* lastConditionScript = nullptr;
}  // namespace

// Builds the condition from the four words and ConditionLink, then appends a copy to the option
// being read: the node at index NodeCount and its option at OptionCount, both placed but not yet
// counted. It returns NoOption when either slot is empty, as when the node or the option went into
// a spare. It returns TableFull at MaxConditions or for a negative count, and Failed after an
// allocation failure, which is shown in a message box.
ConditionStore AddOptionCondition() {
  const TConditionOfWords& kind =
      ConditionOfWords(ConditionCheckWord, ConditionFieldWord, ConditionOperatorText, ConditionValueText);
  condition cond = kind.Condition;
  cond.LinkNext = ConditionLink;
  // Set before the checks below, so it names this condition's script entry even when nothing is
  // stored. CheckConditionTerm uses it only when its text is the stored condition's text.
  lastConditionScript = kind.Script;

  TNode* node = RecordAt(CurrentDialog.Nodes, CurrentDialog.NodeCount);
  TOption* opt = node ? RecordAt(node->Options, node->OptionCount) : nullptr;
  if (!opt) return ConditionStore::NoOption;
  if (opt->ConditionCount < 0 || opt->ConditionCount >= MaxConditions) return ConditionStore::TableFull;
  try {
    // The record is a copy of cond, so the condition kept by the kind's entry stays as it is.
    AppendRecord(opt->Conditions, opt->ConditionCount, NewRecord<condition>(cond));
  } catch (const std::bad_alloc&) {
    platform::ShowMessageBox("ALLOC ERROR!!!!", "Error", platform::MsgIcon::Error, platform::MsgButtons::Ok);
    return ConditionStore::Failed;
  }
  return ConditionStore::Stored;
}

// ---- the grammar ----

TDebugLogHook DebugLogHook;
TScriptLinesHook ScriptLinesHook;

namespace {

// Indices into SymbolSets: set 0 holds only the end of the text, set 1 the keywords that begin a
// section of Main.
constexpr int32_t kEndOfTextSet = 0;
constexpr int32_t kSectionStartSet = 1;

// Limit(513) gives " (limit 513)", which is appended to the overflow messages.
std::string Limit(int32_t capacity) { return " (limit " + std::to_string(capacity) + ")"; }

// Wraps the text in double quotes as it is; quotes inside it are not escaped.
std::string Quote(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Relies on the comparison tokens being numbered in one run from zkEqual to zkLessEqual.
bool IsComparison(int32_t sym) { return sym >= zkEqual && sym <= zkLessEqual; }

}  // namespace

// The scanner is owned through a unique_ptr and gets this parser as its Owner. The symbol sets are
// built here, so they exist before ZorFile tests them.
TZOR::TZOR() {
  Scanner = std::make_unique<TZORScanner>();
  Scanner->Owner = this;
  InitSymbolSets();
}

// Each set is an array of 16-bit words holding one bit per symbol: symbol s is bit s % 16 of word
// s / 16, so symbol 37 is bit 5 of word 2.
void TZOR::InitSymbolSets() {
  const auto add = [this](int32_t set, int32_t sym) {
    SymbolSets[static_cast<size_t>(set)][static_cast<size_t>(sym / 16)] |=
        static_cast<uint16_t>(1u << (sym % 16));
  };
  // All bits are cleared first, so a second call rebuilds the sets instead of adding to them.
  SymbolSets = {};
  add(kEndOfTextSet, zkEOF);
  for (const int32_t sym : {zkCustomProc, zkFloatNode, zkStartConditions, zkExecScriptCode, zkNode,
                            zkDefaultEvent, zkNpcName})
    add(kSectionStartSet, sym);
}

bool TZOR::InSymbolSet(int32_t set, int32_t sym) const {
  // A set number outside SymbolSets, or a symbol outside 0 to 95, counts as not in the set instead
  // of being read out of range.
  if (set < 0 || set >= static_cast<int32_t>(SymbolSets.size()) || sym < 0 || sym > 95) return false;
  return (SymbolSets[static_cast<size_t>(set)][static_cast<size_t>(sym / 16)] >> (sym % 16)) & 1u;
}

// The dynamic_cast to a reference throws std::bad_cast if Scanner holds another kind of scanner.
TZORScanner& TZOR::GetScanner() const { return dynamic_cast<TZORScanner&>(*Scanner); }

std::string TZOR::GetVersion() const {
  // A minor version above 0 gets a leading "0", so 5 reads as "05", while 0 stays "0".
  const std::string minor = (MinorVersion() > 0 ? "0" : "") + std::to_string(MinorVersion());
  return "Version: " + std::to_string(MajorVersion()) + "." + minor + " Release " +
         std::to_string(ReleaseNumber()) + " Build " + std::to_string(BuildNumber());
}

std::string TZOR::ErrorMessage(int32_t ErrorCode, const std::string& Data) {
  // Codes 0 to ZorMaxToken are token numbers, so the message names the token the grammar wanted
  // there.
  if (ErrorCode >= 0 && ErrorCode <= ZorMaxToken)
    return std::string(ZorTokenNames[ErrorCode]) + " expected";
  // A DDF fault carries its whole message in Data.
  if (IsDdfFault(ErrorCode)) return Data;
  switch (ErrorCode) {
    case zeInvalidTimedEventData: return "invalid TimedEventData";
    case zeInvalidNode: return "invalid Node";
    case zeInvalidVariable: return "invalid _variable";
    case zeInvalidLinkFlags:
    case zeInvalidReaction:
    case zeInvalidGender: return "invalid Options";
    case zeInvalidConditionValue:
    case zeInvalidConditionLink: return "invalid Condition";
    case zeInvalidMain: return "invalid Main";
    case zeCommentNotClosed: return CommentNotClosedText();
    case zeTooManyNodes: return "too many nodes" + Limit(MaxNodes);
    case zeTooManyOptions: return "too many options in node " + Data + Limit(MaxOptions);
    case zeTooManyConditions:
      return "too many conditions in an option of node " + Data + Limit(MaxConditions);
    case zeTooManySkillChecks: return "too many skill checks in node " + Data + Limit(MaxSkillChecks);
    case zeTooManyVariables: return "too many variables" + Limit(MaxVariables);
    case zeTooManyCustomProcs: return "too many custom procedures" + Limit(MaxCustomProcs);
    case zeTooManyFloatNodes: return "too many float nodes" + Limit(MaxFloatNodes);
    case zeTooManyFloatTexts: return "too many texts in float node " + Data + Limit(MaxFloatTexts);
    case zeTooManyTimedEvents: return "too many timed events" + Limit(MaxTimedEvents);
    case zeTooManyEventCodeLines:
      return "too many code lines in timed event " + Data + Limit(MaxEventCodeLines);
    case zeTooManyStartConditions: return "too many start conditions" + Limit(MaxStartConditions);
    case zeTooManyCondItems:
      return "too many items in the start condition of node " + Data + Limit(MaxCondItems);
    case zeBadInteger: return "integer value outside 32 bits: " + Data;
    case zeBadFloat: return "invalid float value: " + Data;
    default: break;
  }
  // Codes not listed above go to OnCustomError if it is set. Otherwise the generic text adds Data
  // only when it is not blank after trimming.
  if (OnCustomError) return OnCustomError(this, ErrorCode, Data);
  std::string text = "Error: " + std::to_string(ErrorCode);
  if (!platform::Trim(Data).empty()) text += " (" + Data + ")";
  return text;
}

// Tells for which codes ErrorMessage puts Data into the message text: every DDF fault, plus the
// overflows and number faults whose message names a node, event, start condition or token text.
bool TZOR::MessageHoldsData(int32_t ErrorCode) const {
  if (IsDdfFault(ErrorCode)) return true;
  switch (ErrorCode) {
    case zeTooManyOptions:
    case zeTooManyConditions:
    case zeTooManySkillChecks:
    case zeTooManyFloatTexts:
    case zeTooManyEventCodeLines:
    case zeTooManyCondItems:
    case zeBadInteger:
    case zeBadFloat:
      return true;
    default:
      return false;  // the custom procedure's name is not in its message
  }
}

void TZOR::NextToken() { ReadNextToken(ZorMaxToken); }

void TZOR::Parse() {
  // BeginParse runs first, before ZorFile looks at CurrentInputSymbol.
  BeginParse();
  ZorFile();
}

// ---- helpers of the productions ----

std::string_view TZOR::ExpectString() {
  // When the result is a view into stringScratch_, the next call overwrites it, so each caller
  // copies the result into a CountedText or std::string at once. Node, for example, does this with
  // the name before NewEntry.
  Expect(zkString);
  std::string token;
  const std::string_view text = CurrentTokenView(token);
  // The value is a view of the text unless an escape changes it; a text copied into token (a
  // Ctrl-Z in it) is unquoted into the scratch as a whole.
  std::string value;
  const std::string_view unquoted = UnquoteZorStringView(text, value);
  if (unquoted.data() != value.data() && token.empty()) return unquoted;
  stringScratch_.assign(unquoted);
  return stringScratch_;
}

// Gives a view of the token accepted last, with tokenScratch_ as the buffer CurrentTokenView may
// copy into; that buffer is reused on the next call.
std::string_view TZOR::TokenView() { return CurrentTokenView(tokenScratch_); }

// On a text outside the int32 range, such as 2147483648, the fault is stored at the current symbol
// together with the text, and value keeps what it held.
bool TZOR::IntegerOfToken(int32_t& value) {
  const std::string text = CurrentTokenText();
  int32_t number = 0;
  if (!platform::TryStrToInt(text, number)) {
    StoreErrorAt(zeBadInteger, Scanner->CurrentSymbol, text);
    return false;
  }
  value = number;
  return true;
}

// Works the same way for floats: an unreadable number is stored as zeBadFloat and value is left as
// it was.
bool TZOR::FloatOfToken(double& value) {
  const std::string text = CurrentTokenText();
  double number = 0;
  if (!platform::TryStrToFloat(text, number)) {
    StoreErrorAt(zeBadFloat, Scanner->CurrentSymbol, text);
    return false;
  }
  value = number;
  return true;
}

bool TZOR::ExpectInteger(int32_t& value) {
  // After a failed Expect the token accepted last is another one: it gives no value.
  const bool present = CurrentInputSymbol == zkInteger;
  Expect(zkInteger);
  // Both must hold: the token was an integer before Expect, and its text fits in 32 bits.
  return present && IntegerOfToken(value);
}

void TZOR::StoreErrorAt(int32_t code, const TSymbolPosition& at, const std::string& data) {
  // Stores the error at a saved position rather than at the current token, so a fault can point
  // back to where its construct began.
  StoreError(code, &at, data, 0);
}

template <class Item>
void TZOR::CommaList(const Item& item) {
  // Reads one item, then one more after each comma, so a list always holds at least one item.
  item();
  while (CurrentInputSymbol == zkComma) {
    NextToken();
    item();
  }
}

template <class T, std::size_t N>
T* TZOR::NewEntry(HeldTable<T*, N>& table, int32_t count, int32_t code, const TSymbolPosition& at,
                  const std::string& data) {
  // A table inside a spare record belongs to an entry already refused, so its own overflow is not
  // reported and its entries go to spares too.
  if (!InSpare(&table)) {
    // NewRecordAt gives null only when the table is at capacity; that refusal goes to ReportFull,
    // which reports it only once per table.
    if (T* record = NewRecordAt(table, count)) return record;
    ReportFull(&table, code, at, data);
  }
  // The entry is still read, into a record that no table holds.
  return Spare<T>();
}

// fullTables_ holds the address of each table already reported, so an overflowing table gives one
// error however many entries it refuses. It is emptied by ResetZorModel and, per table, when a
// section refills its table.
void TZOR::ReportFull(const void* table, int32_t code, const TSymbolPosition& at, const std::string& data) {
  if (fullTables_.insert(table).second) StoreErrorAt(code, at, data);
}

template <class T>
T* TZOR::Spare() {
  // spares_ holds one record per type. The same record serves every refused entry of that type and
  // is reset to a fresh T each time, so nothing of the previous entry remains in it.
  std::unique_ptr<T>& spare = std::get<std::unique_ptr<T>>(spares_);
  if (spare)
    *spare = T();
  else
    spare = std::make_unique<T>();
  return spare.get();
}

// True when p lies inside the bytes of any spare record, which covers tables embedded in a spare
// as well as the spare itself. A spare not yet made contains nothing.
bool TZOR::InSpare(const void* p) const {
  const auto address = reinterpret_cast<uintptr_t>(p);
  return std::apply(
      [address](const auto&... spare) {
        const auto inside = [address](const auto& record) {
          const auto first = reinterpret_cast<uintptr_t>(record.get());
          return record && address >= first && address < first + sizeof(*record);
        };
        return (inside(spare) || ...);
      },
      spares_);
}

// ---- file, header, variables ----

// ZorFile = [VarsBlock] Main {Main}.
void TZOR::ZorFile() {
  // The model is reset before the first token is looked at. VARS may stand only first, and Main
  // repeats while the next token begins a section.
  ResetZorModel();
  if (CurrentInputSymbol == zkVars) VarsBlock();
  Main();
  while (InSymbolSet(kSectionStartSet, CurrentInputSymbol)) Main();
  // The editor never leaves a comment open: one that hides the rest of the file is a fault of
  // the file, not the end of what the editor wrote.
  ExpectCommentsClosed(zeCommentNotClosed);
  // Text left after the last section is not read; its position and the token shown there are
  // recorded instead.
  if (!AtEndOfText()) {
    UnreadFrom = Scanner->NextSymbol;
    UnreadToken = TokenShown();
  }
  // Start-condition faults are held until now so that only the last START_CONDITIONS section's
  // faults are stored, and the default event is judged against the final event count.
  if (CheckDdfFit) StoreFinalFaults();
  linkTargets_.clear();  // the records hold the texts
  // The output written during the parse is copied into ListStream, and the output is then emptied.
  CopyOutputToList();
}

// Only the counts go back to 0; the header texts, DefaultEvent and DefaultStartCondition keep
// their values until the file sets them again. All state of the parser itself is cleared: full
// tables, link names, condition link, item positions and held faults.
void TZOR::ResetZorModel() {
  UnreadFrom.Clear();
  UnreadToken.clear();
  CurrentDialog.StartConditionCount = 0;
  CurrentDialog.CustomProcCount = 0;
  CurrentDialog.TimedEventCount = 0;
  CurrentDialog.FloatNodeCount = 0;
  CurrentDialog.NodeCount = 0;
  CurrentDialog.VariableCount = 0;
  fullTables_.clear();
  linkTargets_.clear();
  conditionLinkWritten_ = false;
  itemAt_.clear();
  startFaults_.clear();
  defaultEventAt_.Clear();
  OutputStream.Clear();
  OutputCounter = 0;
}

const CountedText& TZOR::LinkTarget(std::string_view name) {
  // Options linking to the same name get the one shared CountedText, so each target name is stored
  // once per parse.
  if (const auto found = linkTargets_.find(name); found != linkTargets_.end()) return found->second;
  CountedText text(name);
  // A CountedText is a single pointer to its block, so moving it into the map leaves the
  // characters in place and the key keeps viewing them.
  const std::string_view key = text.View();  // of the characters, which stay where they are
  return linkTargets_.emplace(key, std::move(text)).first->second;
}

void TZOR::CopyOutputToList() {
  OutputStream.Position = 0;
  ListStream.Write(OutputStream.Bytes);
  OutputStream.Clear();
}

// Main = Header | NodeList | CustomProc | FloatNodeList | TimedEventsSection
//      | StartConditionList | ExecScriptCode.
void TZOR::Main() {
  // Each case reads one section. Only the first call can meet a token that starts none, since
  // ZorFile calls Main again only on a section keyword.
  switch (CurrentInputSymbol) {
    case zkNpcName: Header(); break;
    case zkNode: NodeList(); break;
    case zkCustomProc: CustomProc(); break;
    case zkFloatNode: FloatNodeList(); break;
    case zkDefaultEvent: TimedEventsSection(); break;
    case zkStartConditions: StartConditionList(); break;
    case zkExecScriptCode: ExecScriptCode(); break;
    default: SyntaxError(zeInvalidMain); break;
  }
}

// Header = "NPCNAME" string "LOCATION" string "DESCRIPTION" string "UNKNOWN_DESC" string
//          "KNOWN_DESC" string "DETAILED_DESC" string.
void TZOR::Header() {
  // The six header texts come in this fixed order, each one after its keyword.
  Expect(zkNpcName);
  CurrentDialog.NPCName = ExpectString();
  Expect(zkLocation);
  CurrentDialog.Location = ExpectString();
  Expect(zkDescription);
  CurrentDialog.Description = ExpectString();
  Expect(zkUnknownDesc);
  CurrentDialog.UnknownDesc = ExpectString();
  Expect(zkKnownDesc);
  CurrentDialog.KnownDesc = ExpectString();
  Expect(zkDetailedDesc);
  CurrentDialog.DetailedDesc = ExpectString();
}

// VarsBlock = "VARS" "{" {_variable} "}".
void TZOR::VarsBlock() {
  Expect(zkVars);
  // A VARS block replaces any variables counted before it.
  CurrentDialog.VariableCount = 0;
  Expect(zkLBrace);
  while (CurrentInputSymbol == zkImport || CurrentInputSymbol == zkLocal ||
         CurrentInputSymbol == zkExport || CurrentInputSymbol == zkVar)
    _variable();
  Expect(zkRBrace);
}

// _variable = ["IMPORT" | "LOCAL" | "EXPORT"] "VAR" identifier ["NOTES" string]
//             ["=" (string | integer | float)] ";".
void TZOR::_variable() {
  // The position is taken before any keyword, so an overflow points at the start of the
  // declaration.
  const TSymbolPosition at = Scanner->NextSymbol;
  TVariable* variable =
      NewEntry(CurrentDialog.Variables, CurrentDialog.VariableCount, zeTooManyVariables, at);
  // Kind is 0 without a keyword, 1 for IMPORT, 2 for EXPORT and 3 for LOCAL.
  variable->Kind = 0;
  switch (CurrentInputSymbol) {
    case zkImport: NextToken(); variable->Kind = 1; break;
    case zkLocal: NextToken(); variable->Kind = 3; break;
    case zkExport: NextToken(); variable->Kind = 2; break;
    default: break;
  }
  Expect(zkVar);
  Expect(zkIdentifier);
  // ValueType -1 means no value. It becomes 0 for a string, 1 for an integer or 2 for a float, and
  // only once the value has been read.
  variable->ValueType = -1;
  variable->Name = TokenView();
  if (CurrentInputSymbol == zkNotes) {
    NextToken();
    variable->Notes = ExpectString();
  }
  if (CurrentInputSymbol == zkAssign) {
    NextToken();
    int32_t integer = 0;
    double number = 0;
    switch (CurrentInputSymbol) {
      case zkString:
        // NextToken accepts the string, and TokenView then gives that accepted token.
        NextToken();
        variable->ValueType = 0;
        variable->Value.SetText(UnquoteZorString(TokenView()));
        break;
      case zkInteger:
        NextToken();
        // An integer beyond 32 bits is reported and leaves the variable without a value.
        if (IntegerOfToken(integer)) {
          variable->ValueType = 1;
          variable->Value.SetInteger(integer);
        }
        break;
      case zkFloat:
        NextToken();
        if (FloatOfToken(number)) {
          variable->ValueType = 2;
          variable->Value.SetDouble(number);
        }
        break;
      default: SyntaxError(zeInvalidVariable); break;
    }
  }
  Expect(zkSemicolon);
  // A variable is counted only after its semicolon. For a spare the count is already at capacity,
  // so CountRecord refuses it.
  CountRecord(CurrentDialog.Variables, CurrentDialog.VariableCount);
}

// ---- nodes ----

// NodeList = Node {Node}.
void TZOR::NodeList() {
  Node();
  while (CurrentInputSymbol == zkNode) Node();
}

// Node = "NODE" string "NOTES" string ["IS_WTG" "=" ("TRUE" | "FALSE")] {SkillCheck}
//        ["INSERT_CUSTOM_CODE" "{" string {"," string} "}"]
//        "{" "NPCTEXT" string ["NPCFEMALETEXT" string] "OPTIONS" "{" {Options} "}" "}".
void TZOR::Node() {
  const TSymbolPosition at = Scanner->NextSymbol;
  Expect(zkNode);
  // The name is copied out of the scratch view before any other string is read.
  const CountedText name(ExpectString());
  TNode* node = NewEntry(CurrentDialog.Nodes, CurrentDialog.NodeCount, zeTooManyNodes, at);
  // Fields the grammar may leave out get their defaults here, so a node without IS_WTG, skill
  // checks or custom code has false, 0 and empty.
  node->SkillCheckCount = 0;
  node->Reserved = 0;
  node->CustomCode = CountedText();
  node->IsWTG = false;
  node->Name = name;
  node->OptionCount = 0;
  Expect(zkNotes);
  node->Notes = ExpectString();
  if (CurrentInputSymbol == zkIsWtg) {
    NextToken();
    Expect(zkAssign);
    if (CurrentInputSymbol == zkTrue) {
      NextToken();
      node->IsWTG = true;
    } else if (CurrentInputSymbol == zkFalse) {
      NextToken();
      node->IsWTG = false;
    } else {
      SyntaxError(zeInvalidNode);
    }
  }
  while (CurrentInputSymbol == zkDefineSkillCheck) SkillCheck(*node);
  if (CurrentInputSymbol == zkInsertCustomCode) {
    NextToken();
    Expect(zkLBrace);
    std::string code;
    // The custom code strings are joined as they stand, with no separator, unlike a custom
    // procedure's lines.
    CommaList([&] { code += ExpectString(); });
    Expect(zkRBrace);
    node->CustomCode = code;
  }
  Expect(zkLBrace);
  Expect(zkNpcText);
  node->NPCText = ExpectString();
  if (CurrentInputSymbol == zkNpcFemaleText) {
    NextToken();
    node->NPCFemaleText = ExpectString();
  }
  Expect(zkOptions);
  Expect(zkLBrace);
  // The loop goes on while the token can start an option: any of the optional keywords or
  // PLAYERTEXT.
  while (CurrentInputSymbol == zkInt || CurrentInputSymbol == zkLinkFlags ||
         CurrentInputSymbol == zkReaction || CurrentInputSymbol == zkGender ||
         CurrentInputSymbol == zkPlayerText)
    Options(*node);
  Expect(zkRBrace);
  Expect(zkRBrace);
  // Counting only after both closing braces keeps the node uncounted, at index NodeCount, while
  // its options and conditions are read.
  CountRecord(CurrentDialog.Nodes, CurrentDialog.NodeCount);
}

// SkillCheck = "DEFINE_SKILL_CHECK" identifier "{" "SKILL_NUM" "=" integer ";"
//              "DIFFICULTY_MODIFIER" "=" integer ";" "ONSUCCESS" "=>" identifier ";"
//              "ONFAILURE" "=>" identifier ";" "}".
void TZOR::SkillCheck(TNode& node) {
  // The position is taken before the keyword, so an overflow points at the start of the
  // definition.
  const TSymbolPosition at = Scanner->NextSymbol;
  Expect(zkDefineSkillCheck);
  Expect(zkIdentifier);
  // The check's name is read after NewEntry through TokenView, which still gives the identifier,
  // because NewEntry reads no token.
  skillcheck* check =
      NewEntry(node.SkillChecks, node.SkillCheckCount, zeTooManySkillChecks, at, node.Name.Str());
  check->Name = TokenView();
  Expect(zkLBrace);
  Expect(zkSkillNum);
  Expect(zkAssign);
  const TSymbolPosition numberAt = Scanner->NextSymbol;
  // Only a number actually read is checked, and only under CheckDdfFit. A skill number that has no
  // field word in the DDF skill table, which the message gives as 1 to 18, is reported at the
  // number.
  if (ExpectInteger(check->SkillNum) && CheckDdfFit && *ddf::TDdfModel::SkillFieldWord(check->SkillNum) == '\0')
    StoreErrorAt(zeSkillNumber, numberAt,
                 "skill check " + check->Name.Str() + " of node " + Quote(node.Name.View()) + ": skill number " +
                     std::to_string(check->SkillNum) + " is not in the skill table (1 to 18)");
  Expect(zkSemicolon);
  Expect(zkDifficultyModifier);
  Expect(zkAssign);
  ExpectInteger(check->DifficultyModifier);
  Expect(zkSemicolon);
  Expect(zkOnSuccess);
  Expect(zkArrow);
  Expect(zkIdentifier);
  check->SuccessNode = TokenView();
  Expect(zkSemicolon);
  Expect(zkOnFailure);
  Expect(zkArrow);
  Expect(zkIdentifier);
  check->FailureNode = TokenView();
  Expect(zkSemicolon);
  Expect(zkRBrace);
  CountRecord(node.SkillChecks, node.SkillCheckCount);
}

// Options = ["INT" "=" integer] ["LINKFLAGS" ("SKILL_CHECK" | "CUSTOM_PROC")]
//           ["REACTION" "=" ("REACTION_BAD" | "REACTION_NEUTRAL" | "REACTION_GOOD")]
//           ["GENDER" "=" ("FEMALE" | "MALE")] "PLAYERTEXT" string "LINKTO" string
//           ["CONDITIONS" "{" Condition {"," Condition} "}"] "NOTES" string.
void TZOR::Options(TNode& node) {
  // The option is placed at OptionCount and stays uncounted until after its NOTES, so Condition
  // and AddOptionCondition find it in that slot.
  const TSymbolPosition at = Scanner->NextSymbol;
  TOption* opt = NewEntry(node.Options, node.OptionCount, zeTooManyOptions, at, node.Name.Str());
  opt->LinkIsCustomProc = false;
  opt->LinkIsSkillCheck = false;
  opt->Gender = 0;
  opt->ConditionCount = 0;
  // Defaults when the keywords are absent: intelligence 4, no link flag and gender 0.
  opt->Intelligence = 4;
  opt->Reaction = 0;  // neutral unless the file says otherwise
  if (CurrentInputSymbol == zkInt) {
    NextToken();
    Expect(zkAssign);
    ExpectInteger(opt->Intelligence);
  }
  if (CurrentInputSymbol == zkLinkFlags) {
    NextToken();
    if (CurrentInputSymbol == zkSkillCheck) {
      NextToken();
      opt->LinkIsSkillCheck = true;
      opt->LinkIsCustomProc = false;
    } else if (CurrentInputSymbol == zkCustomProc) {
      NextToken();
      opt->LinkIsSkillCheck = false;
      opt->LinkIsCustomProc = true;
    } else {
      SyntaxError(zeInvalidLinkFlags);
    }
  }
  if (CurrentInputSymbol == zkReaction) {
    NextToken();
    Expect(zkAssign);
    switch (CurrentInputSymbol) {
      // Reaction numbers: bad 2, neutral 0, good 1. Gender below is male 1 and female 2.
      case zkReactionBad: NextToken(); opt->Reaction = 2; break;
      case zkReactionNeutral: NextToken(); opt->Reaction = 0; break;
      case zkReactionGood: NextToken(); opt->Reaction = 1; break;
      default: SyntaxError(zeInvalidReaction); break;
    }
  }
  if (CurrentInputSymbol == zkGender) {
    NextToken();
    Expect(zkAssign);
    if (CurrentInputSymbol == zkFemale) {
      NextToken();
      opt->Gender = 2;
    } else if (CurrentInputSymbol == zkMale) {
      NextToken();
      opt->Gender = 1;
    } else {
      SyntaxError(zeInvalidGender);
    }
  }
  Expect(zkPlayerText);
  opt->PlayerText = ExpectString();
  Expect(zkLinkTo);
  // The text is shared through LinkTarget, so all options linking to the same node hold one text.
  opt->LinkTo = LinkTarget(ExpectString());
  if (CurrentInputSymbol == zkConditions) {
    NextToken();
    Expect(zkLBrace);
    CommaList([&] { Condition(node); });
    Expect(zkRBrace);
  }
  Expect(zkNotes);
  opt->Notes = ExpectString();
  CountRecord(node.Options, node.OptionCount);
}

// Condition = identifier identifier [("==" | "!=" | "<" | ">" | ">=" | "<=") (integer | string)]
//             ["LINK_NEXT" ("NONE" | "AND" | "OR")].
void TZOR::Condition(const TNode& node) {
  // The position of the condition's first word, used for its overflow and term faults and as its
  // link position when no LINK_NEXT word is written.
  const TSymbolPosition at = Scanner->NextSymbol;
  // Runs before this condition is read, so the link stored with the previous condition is judged
  // once a second term exists; a lone condition needs no link.
  if (CheckDdfFit) CheckConditionLink(node);
  Expect(zkIdentifier);
  ConditionCheckWord = TokenView();
  const TSymbolPosition fieldAt = Scanner->NextSymbol;
  Expect(zkIdentifier);
  ConditionFieldWord = TokenView();
  if (IsComparison(CurrentInputSymbol)) {
    NextToken();
    ConditionOperatorText = TokenView();
    // The value may be an integer or a string; either way its text is taken from the token
    // accepted last.
    if (CurrentInputSymbol == zkInteger || CurrentInputSymbol == zkString)
      NextToken();
    else
      SyntaxError(zeInvalidConditionValue);
    ConditionValueText = TokenView();
  }
  // These mark where this condition's link stands, for the check that the next condition in the
  // list makes.
  conditionLinkAt_ = at;
  conditionLinkWritten_ = false;
  if (CurrentInputSymbol == zkLinkNext) {
    NextToken();
    const TSymbolPosition linkAt = Scanner->NextSymbol;
    // Only NONE, AND or OR count as written. Any other word is a syntax error, and ConditionLink
    // keeps its previous value.
    conditionLinkWritten_ = CurrentInputSymbol == zkNone || CurrentInputSymbol == zkAnd || CurrentInputSymbol == zkOr;
    if (conditionLinkWritten_) conditionLinkAt_ = linkAt;
    switch (CurrentInputSymbol) {
      case zkNone: NextToken(); ConditionLink = 0; break;
      case zkAnd: NextToken(); ConditionLink = 1; break;
      case zkOr: NextToken(); ConditionLink = 2; break;
      default: SyntaxError(zeInvalidConditionLink); break;
    }
  }
  // An option or node that is not stored keeps no conditions; its own error stands for them.
  const ConditionStore stored = AddOptionCondition();
  // RecordAt finds the option here, since TableFull is returned only after the option was found.
  if (stored == ConditionStore::TableFull)
    ReportFull(&RecordAt(node.Options, node.OptionCount)->Conditions, zeTooManyConditions, at,
               node.Name.Str());
  // A term is checked only once stored, as the last counted condition of the option.
  if (stored == ConditionStore::Stored && CheckDdfFit) CheckConditionTerm(node, at, fieldAt);
}

namespace {

// The option being read sits at index OptionCount, so it is numbered OptionCount + 1, and the
// first option of a node is "option 1".
std::string OptionConditions(const TNode& node, const std::string& conditions) {
  return conditions + " of option " + std::to_string(node.OptionCount + 1) + " of node " + Quote(node.Name.View());
}

}  // namespace

void TZOR::CheckConditionLink(const TNode& node) {
  const TOption* opt = RecordAt(node.Options, node.OptionCount);
  // There is nothing to check before the option's first condition, or when the count lies outside
  // the table.
  if (!opt || opt->ConditionCount <= 0 || opt->ConditionCount > MaxConditions) return;
  const condition& previous = *opt->Conditions[opt->ConditionCount - 1];
  // The DDF text writes a condition as terms joined by "and" or "or"; two terms side by side end it.
  if (previous.LinkNext == 1 || previous.LinkNext == 2) return;
  // With two conditions stored, the message names "conditions 2 and 3": the last stored one and
  // the one now starting.
  const std::string number = std::to_string(opt->ConditionCount);
  const std::string pair =
      OptionConditions(node, "conditions " + number + " and " + std::to_string(opt->ConditionCount + 1));
  const std::string need = "; a DDF condition needs LINK_NEXT AND or LINK_NEXT OR between two conditions";
  StoreErrorAt(zeConditionLink, conditionLinkAt_,
               conditionLinkWritten_
                   ? pair + " are joined by LINK_NEXT NONE" + need
                   : pair + " are joined by no link (condition " + number +
                         " has no LINK_NEXT and keeps NONE from before it)" + need);
}

void TZOR::CheckConditionTerm(const TNode& node, const TSymbolPosition& at, const TSymbolPosition& fieldAt) {
  const TOption* opt = RecordAt(node.Options, node.OptionCount);
  if (!opt || opt->ConditionCount <= 0 || opt->ConditionCount > MaxConditions) return;
  // The condition just stored is the last counted one. Comparing character pointers tells whether
  // lastConditionScript is this condition's entry; otherwise its text is checked directly.
  const condition& cond = *opt->Conditions[opt->ConditionCount - 1];
  // The text was built when the condition was stored, and its kind's entry reads it once.
  const std::string fault = lastConditionScript && lastConditionScript->SSLText.Data() == cond.SSLText.Data()
                                ? lastConditionScript->TermFault()
                                : ddf::DdfConditionTermFault(cond.SSLText.View());
  if (fault.empty()) return;
  const std::string item = OptionConditions(node, "condition " + std::to_string(opt->ConditionCount));
  // Check types 1 to 3 with field number 0 mean the field word was not known, so the message says
  // which kind of word that check type takes instead of showing the script text.
  if (cond.CheckType >= 1 && cond.CheckType <= 3 && cond.FieldNumber == 0) {
    // The field's script word is empty: the expression has a hole where the stat or skill goes.
    static const char* const takes[] = {"", "a stat word such as strength or luck",
                                        "a skill word such as speech or lockpick", "dude_caps"};
    StoreErrorAt(zeFieldWord, fieldAt,
                 "unknown field word " + Quote(ConditionFieldWord) + " in " + item + ": " + ConditionCheckWord +
                     " takes " + takes[cond.CheckType]);
    return;
  }
  StoreErrorAt(zeConditionTerm, at,
               item + " (" + ConditionCheckWord + " " + ConditionFieldWord + ") gives the script text " +
                   Quote(cond.SSLText.View()) + ", which a DDF condition cannot read: " + fault);
}

// ---- custom procedures, float nodes, timed events, start conditions, script code ----

// CustomProc = "CUSTOM_PROC" identifier "ASSOCIATE_NODE" integer "{" string {"," string} "}".
void TZOR::CustomProc() {
  const TSymbolPosition at = Scanner->NextSymbol;
  Expect(zkCustomProc);
  Expect(zkIdentifier);
  // Custom procedures use NewRecordAt and Spare directly instead of NewEntry, because whether a
  // full table matters depends on the name, known only at the end.
  custom_proc* proc = NewRecordAt(CurrentDialog.CustomProcs, CurrentDialog.CustomProcCount);
  const bool inTable = proc != nullptr;
  if (!inTable) proc = Spare<custom_proc>();
  proc->Code = CountedText();
  proc->Name = TokenView();
  Expect(zkAssociateNode);
  ExpectInteger(proc->NodeIndex);
  Expect(zkLBrace);
  std::string code;
  // Each code string is followed by CR LF, so the stored code has one line per string, the last
  // one ended too.
  CommaList([&] { code.append(ExpectString()).append("\r\n"); });
  Expect(zkRBrace);
  proc->Code = code;
  // A name already counted keeps its first procedure; only a new name can overflow the table.
  if (CustomProcExists(proc->Name.View())) return;
  // A duplicate name has already returned, leaving its record uncounted at the count. A new name
  // is counted when it got a slot; a new name that got only a spare is the overflow and is
  // reported once.
  if (inTable)
    CountRecord(CurrentDialog.CustomProcs, CurrentDialog.CustomProcCount);
  else
    ReportFull(&CurrentDialog.CustomProcs, zeTooManyCustomProcs, at, proc->Name.Str());
}

// FloatNodeList = FloatNode {FloatNode}.
void TZOR::FloatNodeList() {
  FloatNode();
  while (CurrentInputSymbol == zkFloatNode) FloatNode();
}

// FloatNode = "FLOATNODE" string "NOTES" string "{" [string {"," string}] "}".
void TZOR::FloatNode() {
  const TSymbolPosition at = Scanner->NextSymbol;
  Expect(zkFloatNode);
  const CountedText name(ExpectString());
  TFloatNode* node =
      NewEntry(CurrentDialog.FloatNodes, CurrentDialog.FloatNodeCount, zeTooManyFloatNodes, at);
  node->TextCount = 0;
  node->Name = name;
  Expect(zkNotes);
  node->Notes = ExpectString();
  Expect(zkLBrace);
  // The braces may be empty: the text list is read only when a string follows.
  if (CurrentInputSymbol == zkString) {
    CommaList([&] {
      const TSymbolPosition textAt = Scanner->NextSymbol;
      // A refused text is reported unless the float node itself is a spare, whose own overflow
      // stands for it.
      if (!AppendText(node->Texts, node->TextCount, ExpectString()) && !InSpare(&node->Texts))
        ReportFull(&node->Texts, zeTooManyFloatTexts, textAt, node->Name.Str());
    });
  }
  Expect(zkRBrace);
  CountRecord(CurrentDialog.FloatNodes, CurrentDialog.FloatNodeCount);
}

// TimedEventsSection = "DEFAULT_EVENT" "=" integer TimedEventData {TimedEventData}.
void TZOR::TimedEventsSection() {
  // Each section starts the events afresh, so a later DEFAULT_EVENT section replaces the events of
  // an earlier one.
  CurrentDialog.TimedEventCount = 0;
  fullTables_.erase(&CurrentDialog.TimedEvents);  // filled afresh
  Expect(zkDefaultEvent);
  Expect(zkAssign);
  // Kept for StoreFinalFaults, which can judge the default event only once all events are counted.
  defaultEventAt_ = Scanner->NextSymbol;
  ExpectInteger(CurrentDialog.DefaultEvent);
  TimedEventData();
  while (CurrentInputSymbol == zkTimeEvent) TimedEventData();
}

// TimedEventData = "TIMEEVENT" "FIXED_PARAM_NAME" "=" string "," "ENUM" "=" integer
//                  "ISRANDOMINTERVAL" "=" ("TRUE" "INTERVALMIN" "=" integer "INTERVALMAX" "="
//                  integer | "FALSE" "INTERVAL" "=" integer)
//                  "CODE" "=" "{" string {"," string} "}".
void TZOR::TimedEventData() {
  const TSymbolPosition at = Scanner->NextSymbol;
  Expect(zkTimeEvent);
  TTimedEvent* event =
      NewEntry(CurrentDialog.TimedEvents, CurrentDialog.TimedEventCount, zeTooManyTimedEvents, at);
  event->CodeLineCount = 0;
  Expect(zkFixedParamName);
  Expect(zkAssign);
  event->FixedParamName = ExpectString();
  Expect(zkComma);
  Expect(zkEnum);
  Expect(zkAssign);
  ExpectInteger(event->EnumValue);
  Expect(zkIsRandomInterval);
  Expect(zkAssign);
  if (CurrentInputSymbol == zkTrue) {
    NextToken();
    event->IsRandomInterval = true;
    Expect(zkIntervalMin);
    Expect(zkAssign);
    ExpectInteger(event->IntervalMin);
    Expect(zkIntervalMax);
    Expect(zkAssign);
    ExpectInteger(event->IntervalMax);
  } else if (CurrentInputSymbol == zkFalse) {
    NextToken();
    event->IsRandomInterval = false;
    Expect(zkInterval);
    Expect(zkAssign);
    ExpectInteger(event->Interval);
  } else {
    SyntaxError(zeInvalidTimedEventData);
  }
  Expect(zkCode);
  Expect(zkAssign);
  Expect(zkLBrace);
  CommaList([&] {
    const TSymbolPosition lineAt = Scanner->NextSymbol;
    // The line is copied before NewEntry; a line refused by a full table is still read and
    // reported.
    const CountedText line(ExpectString());
    action* code = NewEntry(event->Code, event->CodeLineCount, zeTooManyEventCodeLines, lineAt,
                            event->FixedParamName.Str());
    code->Line = line;
    CountRecord(event->Code, event->CodeLineCount);
  });
  Expect(zkRBrace);
  // The event is counted after its code, so its code lines are read while it sits at the count.
  CountRecord(CurrentDialog.TimedEvents, CurrentDialog.TimedEventCount);
}

// StartConditionList = "START_CONDITIONS" "DEFAULT_CONDITION" integer "{" Cond {"," Cond} "}" ";".
void TZOR::StartConditionList() {
  // As with timed events, a later START_CONDITIONS section replaces an earlier one, its held
  // faults included.
  CurrentDialog.StartConditionCount = 0;
  startFaults_.clear();
  fullTables_.erase(&CurrentDialog.StartConditions);  // filled afresh
  Expect(zkStartConditions);
  Expect(zkDefaultCondition);
  ExpectInteger(CurrentDialog.DefaultStartCondition);
  Expect(zkLBrace);
  CommaList([this] { Cond(); });
  Expect(zkRBrace);
  Expect(zkSemicolon);
}

// Cond = "COND" "TARGET_NODE" string "{" CondData {"," CondData} "}".
void TZOR::Cond() {
  const TSymbolPosition at = Scanner->NextSymbol;
  TStartCondition* start = NewEntry(CurrentDialog.StartConditions,
                                       CurrentDialog.StartConditionCount, zeTooManyStartConditions, at);
  start->ItemCount = 0;
  // itemAt_ holds the positions of this Cond's items only, in the order they are read.
  itemAt_.clear();
  Expect(zkCond);
  Expect(zkTargetNode);
  start->TargetNode = ExpectString();
  Expect(zkLBrace);
  CommaList([&] { CondData(*start); });
  Expect(zkRBrace);
  // Checked before counting, so StartConditionCount is still this entry's 0-based index; a spare
  // is not checked.
  if (CheckDdfFit && !InSpare(start)) CheckStartCondition(*start, CurrentDialog.StartConditionCount);
  CountRecord(CurrentDialog.StartConditions, CurrentDialog.StartConditionCount);
}

// CondData = "SSL" string "VAR_PARAM" string "EVAL" integer "VALUE_TO_CHECK" string
//            "INI_INDEX" integer "LINK" integer.
void TZOR::CondData(TStartCondition& start) {
  const TSymbolPosition at = Scanner->NextSymbol;
  cond_data* item =
      NewEntry(start.Items, start.ItemCount, zeTooManyCondItems, at, start.TargetNode.Str());
  item->Link = 0;
  Expect(zkSsl);
  const TSymbolPosition sslAt = Scanner->NextSymbol;
  item->SSL = ExpectString();
  Expect(zkVarParam);
  item->VarParam = ExpectString();
  Expect(zkEval);
  ExpectInteger(item->Eval);
  Expect(zkValueToCheck);
  item->ValueToCheck = ExpectString();
  Expect(zkIniIndex);
  ExpectInteger(item->IniIndex);
  Expect(zkLink);
  // Each item records the position of its LINK value and of its SSL text, so a fault can point at
  // either one.
  itemAt_.emplace_back(Scanner->NextSymbol, sslAt);
  // Checked before Expect, as in ExpectInteger. Expect is called directly here so the hook can log
  // the token between accepting it and converting it.
  const bool present = CurrentInputSymbol == zkInteger;
  Expect(zkInteger);
  if (DebugLogHook) DebugLogHook("LexString := " + CurrentTokenText(), "MainApp");
  if (present) IntegerOfToken(item->Link);
  CountRecord(start.Items, start.ItemCount);
}

void TZOR::CheckStartCondition(const TStartCondition& start, int32_t index) {
  // The default entry is written as the default case, without its condition.
  if (index == CurrentDialog.DefaultStartCondition) return;
  const std::string name =
      "start condition " + std::to_string(index + 1) + " (TARGET_NODE " + Quote(start.TargetNode.View()) + ")";
  // Every item gets a position, but a full table counts only up to capacity, so the loop covers
  // only items both counted and positioned.
  const int32_t items = std::min<int32_t>(start.ItemCount, static_cast<int32_t>(itemAt_.size()));
  for (int32_t k = 0; k < items; ++k) {
    const cond_data& item = *start.Items[k];
    const std::string fault = ddf::DdfConditionTermFault(item.SSL.View());
    const std::string number = std::to_string(k + 1);
    if (!fault.empty())
      startFaults_.push_back({zeStartTerm, itemAt_[static_cast<size_t>(k)].second,
                              "item " + number + " of " + name + " has the SSL text " + Quote(item.SSL.View()) +
                                  ", which a DDF condition cannot read: " + fault});
    // A link is needed only between two items; the last item's LINK is not checked. With links 1,
    // 0 and 5 on three items, only items 2 and 3 are reported.
    if (k + 1 < items && item.Link != 1 && item.Link != 2)
      startFaults_.push_back({zeStartLink, itemAt_[static_cast<size_t>(k)].first,
                              "items " + number + " and " + std::to_string(k + 2) + " of " + name +
                                  " are joined by LINK " + std::to_string(item.Link) +
                                  "; a DDF condition needs LINK 1 (and) or LINK 2 (or) between two items"});
  }
}

void TZOR::StoreFinalFaults() {
  // The held start faults are stored in the order they were found.
  for (const TFault& fault : startFaults_) StoreErrorAt(fault.Code, fault.At, fault.Message);
  startFaults_.clear();
  // The script starts the default event by its place in the section; -1 starts none.
  const int32_t events = CurrentDialog.TimedEventCount, index = CurrentDialog.DefaultEvent;
  // With three events the valid values are -1 to 2, so DEFAULT_EVENT 3 is reported; with no events
  // nothing is checked.
  if (events > 0 && (index < -1 || index >= events))
    StoreErrorAt(zeDefaultEvent, defaultEventAt_,
                 "DEFAULT_EVENT " + std::to_string(index) +
                     " names no timed event: it must be -1 (none) or the place of one of the section's timed "
                     "events, counted from 0 (here 0 to " + std::to_string(events - 1) + ")");
}

// ExecScriptCode = "EXEC_SCRIPT_CODE" "{" ScriptLine {"," ScriptLine} "}" ";".
void TZOR::ExecScriptCode() {
  Expect(zkExecScriptCode);
  Expect(zkLBrace);
  CommaList([this] { ScriptLine(); });
  Expect(zkRBrace);
  Expect(zkSemicolon);
}

// ScriptLine = string.
void TZOR::ScriptLine() {
  // Only a string that stands there runs: after a failed Expect the token accepted last is
  // punctuation, not a script line.
  const bool present = CurrentInputSymbol == zkString;
  const std::string line(ExpectString());
  // Each script line is passed to the hook as it is read, already unquoted.
  if (present && ScriptLinesHook) ScriptLinesHook(line);
}

}  // namespace zor
