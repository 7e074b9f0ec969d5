#pragma once
// The ZOR reader: the grammar TZOR, which reads a ".zor" dialogue file into CurrentDialog, the
// module state that outlives a single condition, the step that turns the words of one option
// condition into a condition record, and the hooks through which the host sees what the reader
// hands outside (debug log lines, script lines).
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "zor/CocoBase.h"
#include "zor/SharedDLGData.h"
#include "zor/ZORScanner.h"

namespace zor {

// Left by the option-condition production; never reset, so a condition without a comparison or a
// link takes those of the last condition that had one, anywhere earlier in the run.
extern std::string ConditionCheckWord;     // first word of the condition read last
extern std::string ConditionFieldWord;     // second word of the condition read last
extern std::string ConditionOperatorText;  // operator of the last condition with a comparison
extern std::string ConditionValueText;     // its compared value, as written
extern int32_t ConditionLink;              // last link written: 0 none, 1 and, 2 or

enum class ConditionStore {
  Stored,     // appended to the current option
  TableFull,  // the option already holds its limit of conditions; nothing written
  NoOption,   // no option is being read (its node or option table is full); nothing written
  Failed,     // the record could not be allocated; reported in a message box, not counted
};

// Builds a condition from the module values above and appends it to Options[OptionCount] of
// Nodes[NodeCount] of CurrentDialog.
ConditionStore AddOptionCondition();

// Hooks to the host. Each does nothing while unset.
// DebugLogHook(text, sender): one line for the debug log; the reader's sender is "MainApp".
using TDebugLogHook = std::function<void(const std::string& Text, const std::string& Sender)>;
extern TDebugLogHook DebugLogHook;
// ScriptLinesHook(text): script statements to run at once, while the file is still being read.
using TScriptLinesHook = std::function<void(const std::string& Text)>;
extern TScriptLinesHook ScriptLinesHook;

// Error numbers of the reader besides the token numbers 0 to 83 ("... expected").
enum TZorError : int32_t {
  zeInvalidTimedEventData = 84,
  zeInvalidNode = 85,
  zeInvalidVariable = 86,
  zeInvalidLinkFlags = 87,  // "invalid Options"
  zeInvalidReaction = 88,   // "invalid Options"
  zeInvalidGender = 89,     // "invalid Options"
  zeInvalidConditionValue = 90,
  zeInvalidConditionLink = 91,
  zeInvalidMain = 92,
  // A table of the model is full: the entry is read but not stored. Data names the owner where
  // the message has one (node, float node, timed event, start condition).
  zeTooManyNodes = 93,
  zeTooManyOptions = 94,
  zeTooManyConditions = 95,
  zeTooManySkillChecks = 96,
  zeTooManyVariables = 97,
  zeTooManyCustomProcs = 98,
  zeTooManyFloatNodes = 99,
  zeTooManyFloatTexts = 100,
  zeTooManyTimedEvents = 101,
  zeTooManyEventCodeLines = 102,
  zeTooManyStartConditions = 103,
  zeTooManyCondItems = 104,
  // A number token whose text gives no value; Data is the text.
  zeBadInteger = 105,
  zeBadFloat = 106,
  // What the DDF text of the dialogue cannot carry, found only with CheckDdfFit; Data is the
  // whole message, in the dialogue file's own terms.
  zeSkillNumber = 107,      // a skill check's skill number outside the skill table
  zeConditionLink = 108,    // two conditions of an option joined by no AND or OR
  zeFieldWord = 109,        // a stat, skill or money condition whose field word is no such word
  zeConditionTerm = 110,    // an option condition whose script text is no DDF condition term
  zeStartLink = 111,        // two items of a start condition joined by no AND or OR
  zeStartTerm = 112,        // a start condition item whose script text is no DDF condition term
  zeDefaultEvent = 113,     // a DEFAULT_EVENT that names no timed event
  // A block comment that the end of the text left open, at its "/*".
  zeCommentNotClosed = 114,
};

constexpr bool IsDdfFault(int32_t code) { return code >= zeSkillNumber && code <= zeDefaultEvent; }

// The grammar of ZOR dialogue files. A run (Execute) fills CurrentDialog as it reads; the model
// stays in memory for the caller, who uses it after a successful run.
class TZOR : public TCocoRGrammar {
 public:
  using TSymbolSet = std::array<uint16_t, 6>;  // token t is bit t mod 16 of word t div 16

  std::array<TSymbolSet, 2> SymbolSets{};  // 0: end of text; 1: the section starts
  TMemoryStream OutputStream;              // emptied by every parse, copied to ListStream at its end
  int32_t OutputCounter = 0;               // 0 at the start of every parse
  // Also stores, at the place in the file, an error for what the dialogue's DDF text could not
  // carry (zeSkillNumber ... zeDefaultEvent): the program converts what it reads into DDF text,
  // whose grammar would otherwise report it in a file the user never wrote.
  bool CheckDdfFit = false;
  // Where the last parse stopped before the end of the text, at a token that starts no section
  // (Line 0 when it read the whole text), and that token as an error would name it. An editor
  // wrote the file, so the reader takes what it read; the caller warns of the rest.
  TSymbolPosition UnreadFrom;
  std::string UnreadToken;

  // Creates the TZORScanner and fills the symbol sets.
  TZOR();

  std::string ErrorMessage(int32_t ErrorCode, const std::string& Data) override;
  bool MessageHoldsData(int32_t ErrorCode) const override;
  void NextToken() override;
  void Parse() override;

  // Scanner as a TZORScanner; std::bad_cast for another class.
  TZORScanner& GetScanner() const;
  bool InSymbolSet(int32_t set, int32_t sym) const;
  void InitSymbolSets();

  // "Version: 1.0 Release 0 Build 252"; writing the property changes nothing.
  std::string GetVersion() const;
  void SetVersion(const std::string& value) { (void)value; }
  static int32_t MajorVersion() { return 1; }
  static int32_t MinorVersion() { return 0; }
  static int32_t ReleaseNumber() { return 0; }
  static int32_t BuildNumber() { return 252; }

 protected:
  // The productions, one method each.
  void ZorFile();
  void ResetZorModel();
  void CopyOutputToList();
  void Main();
  void Header();
  void VarsBlock();
  void _variable();
  void NodeList();
  void Node();
  void SkillCheck(TNode& node);
  void Options(TNode& node);
  void Condition(const TNode& node);
  void CustomProc();
  void FloatNodeList();
  void FloatNode();
  void TimedEventsSection();
  void TimedEventData();
  void StartConditionList();
  void Cond();
  void CondData(TStartCondition& start);
  void ExecScriptCode();
  void ScriptLine();

 private:
  // Expect(zkString); the text of the token accepted last, unquoted. The view is of the source
  // buffer, or of a scratch text that the next call replaces.
  std::string_view ExpectString();
  // The text of the token accepted last, as CurrentTokenText, without a copy where the buffer
  // holds it; valid until the next call.
  std::string_view TokenView();
  // Expect(zkInteger); true with the number when an integer was accepted and converts. An integer
  // that does not convert stores zeBadInteger at it.
  bool ExpectInteger(int32_t& value);
  // An integer or float token just accepted as its value; false after storing zeBadInteger or
  // zeBadFloat at it when its text gives none.
  bool IntegerOfToken(int32_t& value);
  bool FloatOfToken(double& value);
  // Stores an error that the distance rule does not hold back, at the given token.
  void StoreErrorAt(int32_t code, const TSymbolPosition& at, const std::string& data);
  // item, then one more item for every "," accepted.
  template <class Item>
  void CommaList(const Item& item);
  // A new record at index count of table, or, when the table is full, the spare record of its
  // kind after ReportFull: the entry is read and dropped. The entries of a dropped entry are
  // dropped too, unreported: their owner's error stands for them.
  template <class T, std::size_t N>
  T* NewEntry(HeldTable<T*, N>& table, int32_t count, int32_t code, const TSymbolPosition& at,
              const std::string& data = std::string());
  // Stores code at the given token when table has not been reported full in this parse: a full
  // table is reported once, at its first entry that did not fit.
  void ReportFull(const void* table, int32_t code, const TSymbolPosition& at, const std::string& data);
  // The spare record of kind T, emptied: what an entry past a full table is read into. One per
  // kind serves every such entry, so they cost no memory of their own however many there are.
  template <class T>
  T* Spare();
  // True when p lies inside one of the spare records (a table of a dropped entry).
  bool InSpare(const void* p) const;
  // The checks of CheckDdfFit. The link of the condition read last, checked when another
  // condition of its option follows; the script text of the condition just stored.
  void CheckConditionLink(const TNode& node);
  void CheckConditionTerm(const TNode& node, const TSymbolPosition& at, const TSymbolPosition& fieldAt);
  // The items of the start condition just read, when it is written as a DDF start case.
  void CheckStartCondition(const TStartCondition& start, int32_t index);
  // Stores what only the end of the file settles: the faults of the start-conditions section
  // that stands last, and the default event of the timed-events section that stands last.
  void StoreFinalFaults();

  std::tuple<std::unique_ptr<TVariable>, std::unique_ptr<TNode>, std::unique_ptr<skillcheck>,
             std::unique_ptr<TOption>, std::unique_ptr<custom_proc>, std::unique_ptr<TFloatNode>,
             std::unique_ptr<TTimedEvent>, std::unique_ptr<action>,
             std::unique_ptr<TStartCondition>, std::unique_ptr<cond_data>>
      spares_;
  std::unordered_set<const void*> fullTables_;  // the tables reported full since they were emptied
  std::string stringScratch_, tokenScratch_;    // what ExpectString and TokenView views may be of
  // The link targets of the options read in this parse, each text once: thousands of options
  // link to the same few hundred nodes. Keyed by views of the texts themselves.
  std::unordered_map<std::string_view, CountedText> linkTargets_;
  const CountedText& LinkTarget(std::string_view name);

  // Where the link of the condition read last stands: its LINK_NEXT word, or the condition's
  // first word when it has none and takes the link of an earlier condition.
  TSymbolPosition conditionLinkAt_;
  bool conditionLinkWritten_ = false;
  // Where the LINK value and the SSL text of each item of the start condition being read stand.
  std::vector<std::pair<TSymbolPosition, TSymbolPosition>> itemAt_;
  struct TFault {
    int32_t Code;
    TSymbolPosition At;
    std::string Message;
  };
  // The faults of the start-conditions section read last: a later section replaces it.
  std::vector<TFault> startFaults_;
  TSymbolPosition defaultEventAt_;  // the DEFAULT_EVENT value of the section read last
};

}  // namespace zor
