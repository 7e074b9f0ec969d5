#include "zor/SharedDLGData.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <unordered_map>
#include <cstring>
#include <deque>
#include <new>
#include <ostream>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/format.h"
#include "platform/msgbox.h"
#include "ddf/OutputEscapes.h"
#include "platform/strings.h"
#include "zor/condcheck.h"

namespace zor {

void CountedText::Release(const char* chars) noexcept {
  if (chars && --Header(chars)->refcount == 0) std::free(Header(chars));
}

char* CountedText::Allocate(std::string_view text) {
  if (text.empty()) return nullptr;
  if (text.size() > static_cast<size_t>(INT32_MAX) - sizeof(TextHeader) - 1) throw std::length_error("text too long");
  void* block = std::malloc(sizeof(TextHeader) + text.size() + 1);
  if (!block) throw std::bad_alloc();
  auto* header = static_cast<TextHeader*>(block);
  header->refcount = 1;
  header->length = static_cast<int32_t>(text.size());
  char* chars = reinterpret_cast<char*>(header + 1);
  std::memcpy(chars, text.data(), text.size());
  chars[text.size()] = '\0';
  return chars;
}

void PrintTo(const CountedText& text, std::ostream* os) { *os << '"' << text.View() << '"'; }

TDialog CurrentDialog;
PlayerChar* CurrentPlayer = nullptr;

namespace {
void ForgetConditionScripts();
}  // namespace

namespace detail {
namespace {

// Owns every record until the process ends, then releases them, newest first.
class RecordStore {
 public:
  ~RecordStore() { Release(); }
  // Records are cut from blocks that grow with the dialogue, 64 KB at first and at most 4 MB.
  void* Room(size_t size, size_t alignment) {
    size_t at = (used_ + alignment - 1) & ~(alignment - 1);
    if (blocks_.empty() || at + size > blockSize_) {
      const size_t grown = blocks_.empty() ? kFirstBlock : std::min(2 * blockSize_, kLargestBlock);
      const size_t bytes = std::max(grown, size + alignment);
      void* block = std::malloc(bytes);
      if (!block) throw std::bad_alloc();
      try {
        blocks_.push_back(block);
      } catch (...) {
        std::free(block);
        throw;
      }
      blockSize_ = bytes;
      const uintptr_t start = reinterpret_cast<uintptr_t>(block);
      at = ((start + alignment - 1) & ~(alignment - 1)) - start;
    }
    used_ = at + size;
    return static_cast<char*>(blocks_.back()) + at;
  }
  void Keep(void* record, void (*destroy)(void*)) { records_.emplace_back(record, destroy); }
  size_t Count() const { return records_.size(); }
  void Release() {
    for (auto it = records_.rbegin(); it != records_.rend(); ++it) it->second(it->first);
    records_.clear();
    for (void* block : blocks_) std::free(block);
    blocks_.clear();
    blockSize_ = used_ = 0;
  }

 private:
  static constexpr size_t kFirstBlock = 64 * 1024;
  static constexpr size_t kLargestBlock = 4 * 1024 * 1024;
  // In blocks rather than one array: a large dialogue has hundreds of thousands of records, and
  // an array that doubles holds up to twice their room, and both rooms while it moves.
  std::deque<std::pair<void*, void (*)(void*)>> records_;
  std::vector<void*> blocks_;
  size_t blockSize_ = 0;  // size of the last block
  size_t used_ = 0;       // bytes of the last block given out
};

RecordStore& Store() {
  static RecordStore store;
  return store;
}

}  // namespace

void* RecordRoom(size_t size, size_t alignment) { return Store().Room(size, alignment); }
void KeepRecord(void* record, void (*destroy)(void*)) { Store().Keep(record, destroy); }

}  // namespace detail

namespace {

// The plug-ins' copy of each model record that holds tables, by the model record's address, one
// map per kind. The copies are records of the store, so they go when the model's records go.
template <class Fixed>
std::unordered_map<const void*, Fixed*>& PluginCopies() {
  static std::unordered_map<const void*, Fixed*> copies;
  return copies;
}

template <class Fixed, class Held>
Fixed& PluginCopyOf(const Held& held) {
  Fixed*& copy = PluginCopies<Fixed>()[&held];
  if (!copy) copy = NewRecord<Fixed>();
  return *copy;
}

// A record without tables has one layout: the plug-ins read the model's own.
condition* PluginRecord(condition& record) { return &record; }
skillcheck* PluginRecord(skillcheck& record) { return &record; }
action* PluginRecord(action& record) { return &record; }
cond_data* PluginRecord(cond_data& record) { return &record; }
custom_proc* PluginRecord(custom_proc& record) { return &record; }
TVariable* PluginRecord(TVariable& record) { return &record; }
option* PluginRecord(const TOption& held);
dlgnode* PluginRecord(const TNode& held);
floatnode* PluginRecord(const TFloatNode& held);
time_event_data* PluginRecord(const TTimedEvent& held);
starting_condition* PluginRecord(const TStartCondition& held);

// Entries 0 to count-1 in the plug-ins' layout; the rest of the fixed table null.
template <class F, class H, std::size_t N>
void FillTable(F* (&to)[N], const HeldTable<H*, N>& from, int32_t count) {
  const int32_t used = UsedEntries(from, count);
  for (int32_t i = 0; i < used; ++i) to[i] = from[i] ? PluginRecord(*from[i]) : nullptr;
  std::fill(to + used, to + N, nullptr);
}

option* PluginRecord(const TOption& held) {
  option& copy = PluginCopyOf<option>(held);
  copy.PlayerText = held.PlayerText;
  copy.LinkTo = held.LinkTo;
  copy.Reserved = held.Reserved;
  copy.LinkIsCustomProc = held.LinkIsCustomProc;
  copy.LinkIsSkillCheck = held.LinkIsSkillCheck;
  copy.Reaction = held.Reaction;
  copy.Gender = held.Gender;
  copy.Intelligence = held.Intelligence;
  copy.Notes = held.Notes;
  FillTable(copy.Conditions, held.Conditions, held.ConditionCount);
  copy.ConditionCount = held.ConditionCount;
  return &copy;
}

dlgnode* PluginRecord(const TNode& held) {
  dlgnode& copy = PluginCopyOf<dlgnode>(held);
  copy.IsWTG = held.IsWTG;
  copy.CustomCode = held.CustomCode;
  FillTable(copy.SkillChecks, held.SkillChecks, held.SkillCheckCount);
  copy.SkillCheckCount = held.SkillCheckCount;
  copy.Name = held.Name;
  copy.NPCText = held.NPCText;
  copy.NPCFemaleText = held.NPCFemaleText;
  copy.Notes = held.Notes;
  copy.Reserved = held.Reserved;
  FillTable(copy.Options, held.Options, held.OptionCount);
  copy.OptionCount = held.OptionCount;
  return &copy;
}

floatnode* PluginRecord(const TFloatNode& held) {
  floatnode& copy = PluginCopyOf<floatnode>(held);
  copy.Name = held.Name;
  copy.Notes = held.Notes;
  for (std::size_t i = 0; i < static_cast<std::size_t>(MaxFloatTexts); ++i) copy.Texts[i] = held.Texts[i];
  copy.TextCount = held.TextCount;
  return &copy;
}

time_event_data* PluginRecord(const TTimedEvent& held) {
  time_event_data& copy = PluginCopyOf<time_event_data>(held);
  copy.FixedParamName = held.FixedParamName;
  copy.EnumValue = held.EnumValue;
  FillTable(copy.Code, held.Code, held.CodeLineCount);
  copy.CodeLineCount = held.CodeLineCount;
  copy.IsRandomInterval = held.IsRandomInterval;
  copy.IntervalMin = held.IntervalMin;
  copy.IntervalMax = held.IntervalMax;
  copy.Interval = held.Interval;
  return &copy;
}

starting_condition* PluginRecord(const TStartCondition& held) {
  starting_condition& copy = PluginCopyOf<starting_condition>(held);
  FillTable(copy.Items, held.Items, held.ItemCount);
  copy.ItemCount = held.ItemCount;
  copy.TargetNode = held.TargetNode;
  return &copy;
}

}  // namespace

const dialog& PluginLayout(const TDialog& held) {
  dialog& copy = PluginCopyOf<dialog>(held);
  copy.FileName = held.FileName;
  copy.NPCName = held.NPCName;
  copy.Description = held.Description;
  copy.Location = held.Location;
  copy.UnknownDesc = held.UnknownDesc;
  copy.KnownDesc = held.KnownDesc;
  copy.DetailedDesc = held.DetailedDesc;
  copy.DefaultEvent = held.DefaultEvent;
  FillTable(copy.StartConditions, held.StartConditions, held.StartConditionCount);
  copy.StartConditionCount = held.StartConditionCount;
  copy.DefaultStartCondition = held.DefaultStartCondition;
  FillTable(copy.CustomProcs, held.CustomProcs, held.CustomProcCount);
  copy.CustomProcCount = held.CustomProcCount;
  FillTable(copy.TimedEvents, held.TimedEvents, held.TimedEventCount);
  copy.TimedEventCount = held.TimedEventCount;
  FillTable(copy.FloatNodes, held.FloatNodes, held.FloatNodeCount);
  copy.FloatNodeCount = held.FloatNodeCount;
  FillTable(copy.Nodes, held.Nodes, held.NodeCount);
  copy.NodeCount = held.NodeCount;
  FillTable(copy.Variables, held.Variables, held.VariableCount);
  copy.VariableCount = held.VariableCount;
  return copy;
}

void ReleaseRecords() {
  CurrentDialog = TDialog();
  PluginCopies<dialog>().clear();
  PluginCopies<dlgnode>().clear();
  PluginCopies<option>().clear();
  PluginCopies<floatnode>().clear();
  PluginCopies<time_event_data>().clear();
  PluginCopies<starting_condition>().clear();
  detail::Store().Release();
  // The texts of the condition kinds go with the records that shared them.
  ForgetConditionScripts();
}

size_t RecordCount() { return detail::Store().Count(); }

namespace {

template <class Dialog>
int32_t NodeIndexIn(const Dialog& dlg, std::string_view name) {
  const int32_t used = UsedEntries(dlg.Nodes, dlg.NodeCount);
  for (int32_t i = 0; i < used; ++i) {
    const auto* node = dlg.Nodes[i];
    if (node && node->Name == name) return i;
  }
  return -1;
}

}  // namespace

int32_t FindNodeIndex(const dialog& dlg, std::string_view name) { return NodeIndexIn(dlg, name); }
int32_t FindNodeIndex(const TDialog& dlg, std::string_view name) { return NodeIndexIn(dlg, name); }

int32_t FindNodeIndex(std::string_view name) { return FindNodeIndex(CurrentDialog, name); }

bool CustomProcExists(std::string_view name) {
  const int32_t used = UsedEntries(CurrentDialog.CustomProcs, CurrentDialog.CustomProcCount);
  for (int32_t i = 0; i < used; ++i) {
    const custom_proc* proc = CurrentDialog.CustomProcs[i];
    if (proc && proc->Name == name) return true;
  }
  return false;
}

namespace {

// What ConditionToSSL looks up in the ini, kept for its revision: a dialogue has many conditions
// of a few kinds, and each kind's section and values are found once.
struct TConditionLookups {
  uint64_t Revision = 0;  // no ini has revision 0
  std::unordered_map<int32_t, std::pair<std::string, std::string>> Checks;  // section, SSLCommand
  std::map<std::pair<int32_t, int32_t>, std::string> Items;  // by check type and field number

  const std::pair<std::string, std::string>& Check(const platform::IniFile& ini, int32_t checkType) {
    if (Revision != ini.Revision()) {
      Checks.clear();
      Items.clear();
      Revision = ini.Revision();
    }
    auto found = Checks.find(checkType);
    if (found != Checks.end()) return found->second;
    std::string section = ini.ReadString("Main", "CheckType" + std::to_string(checkType), "");
    std::string expression = ini.ReadString(section, "SSLCommand", "");
    return Checks.emplace(checkType, std::pair{std::move(section), std::move(expression)}).first->second;
  }

  // Valid after Check for the same ini and check type.
  const std::string& Item(const platform::IniFile& ini, int32_t checkType, const std::string& section,
                          int32_t field) {
    auto found = Items.find({checkType, field});
    if (found != Items.end()) return found->second;
    return Items.emplace(std::pair{checkType, field},
                         ini.ReadString(section, "Item" + std::to_string(field) + "SSLEnum", ""))
        .first->second;
  }
};

// ConditionToSSL's work; failed tells a build that failed from one that gave an empty text.
std::string BuildConditionText(const condition& cond, bool& failed) {
  failed = false;
  // Without the ini there are no templates, so there is nothing to build.
  if (!ConditionsIni) return {};
  const platform::IniFile& ini = *ConditionsIni;
  thread_local TConditionLookups lookups;
  const auto& [section, command] = lookups.Check(ini, cond.CheckType);
  std::string expression = command;
  try {
    std::string item = cond.VarName.Str();
    if (item.empty()) item = lookups.Item(ini, cond.CheckType, section, cond.FieldNumber);
    std::string operatorText;
    ComparisonOperatorText(cond.Operator, operatorText);
    // Only the template's own directives are formatted: a percent sign of the operator or the
    // value goes in doubled, which the format routine gives back as the one written.
    const auto asWritten = [](std::string_view text) { return platform::ReplaceAll(text, "%", "%%"); };
    expression = platform::ReplaceFirst(expression, "%eval%", asWritten(operatorText));
    expression = platform::ReplaceFirst(expression, "%value%", asWritten(ConditionValueScriptText(cond.Value.View())));
    return platform::Format(expression, {item});
  } catch (const std::exception&) {
    failed = true;
    platform::ShowMessageBox("ERROR ERROR ERROR \r\nSHIT SHIT SHIT CRAP\r\nWhy does this happen?", "Error",
                             platform::MsgIcon::Error, platform::MsgButtons::Ok);
    return {};
  }
}

// The entries of the condition kinds met so far, by everything that decides the text: the ini's
// revision, the check type, operator and field number, the variable name and the value.
struct TConditionScripts {
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>()(key); }
  };
  uint64_t Revision = 0;
  std::unordered_map<std::string, TConditionScript, Hash, std::equal_to<>> Entries;
  std::unordered_map<std::string, TConditionOfWords, Hash, std::equal_to<>> ByWords;  // their Script in Entries
  TConditionOfWords FailedWords;  // a condition whose build failed
  std::string Key;  // the key being looked up, its room kept from one look-up to the next
  TConditionScript Failed;  // what a failed build gives: an empty text

  // Entries of another ini's contents are of no use.
  void Check() {
    const uint64_t revision = ConditionsIni ? ConditionsIni->Revision() : 0;
    if (Revision == revision) return;
    ByWords.clear();
    Entries.clear();
    Revision = revision;
  }
  void Clear() {
    ByWords.clear();
    Entries.clear();
  }
  void AppendText(std::string_view text) {
    const auto length = static_cast<uint32_t>(text.size());
    Key.append(reinterpret_cast<const char*>(&length), sizeof length).append(text);
  }
  void MakeKey(const condition& cond) {
    Key.clear();
    const auto number = [this](int32_t value) { Key.append(reinterpret_cast<const char*>(&value), sizeof value); };
    number(cond.CheckType);
    number(cond.Operator);
    number(cond.FieldNumber);
    number(cond.VarName.Length());
    Key.append(cond.VarName.View());
    Key.append(cond.Value.View());
  }
};

TConditionScripts& ConditionScripts() {
  thread_local TConditionScripts scripts;
  return scripts;
}

void ForgetConditionScripts() { ConditionScripts().Clear(); }

}  // namespace

const std::string& TConditionScript::TermFault() const {
  if (!faultKnown_) {
    fault_ = ddf::DdfConditionTermFault(SSLText.View());
    faultKnown_ = true;
  }
  return fault_;
}

const TConditionScript& ConditionScript(const condition& cond) {
  TConditionScripts& scripts = ConditionScripts();
  scripts.Check();
  scripts.MakeKey(cond);
  if (const auto found = scripts.Entries.find(std::string_view(scripts.Key)); found != scripts.Entries.end())
    return found->second;
  bool failed = false;
  CountedText text = BuildConditionText(cond, failed);
  if (failed) {
    scripts.Failed = TConditionScript();
    return scripts.Failed;
  }
  TConditionScript& entry = scripts.Entries[scripts.Key];
  entry.SSLText = std::move(text);
  return entry;
}

const TConditionOfWords& ConditionOfWords(std::string_view check, std::string_view field, std::string_view op,
                                          std::string_view value) {
  TConditionScripts& scripts = ConditionScripts();
  scripts.Check();
  scripts.Key.clear();
  for (const std::string_view word : {check, field, op, value}) scripts.AppendText(word);
  if (const auto found = scripts.ByWords.find(std::string_view(scripts.Key)); found != scripts.ByWords.end())
    return found->second;
  std::string key = scripts.Key;  // ConditionScript makes a key of its own
  TConditionOfWords made;
  condition& cond = made.Condition;
  cond.CheckType = CheckTypeOfWord(check);
  if (cond.CheckType >= 4 && cond.CheckType <= 7) cond.VarName = field;
  cond.FieldNumber = FieldNumberOfWord(field);
  cond.Operator = OperatorOfText(op);
  cond.Value = value;
  made.Script = &ConditionScript(cond);
  if (made.Script == &scripts.Failed) {
    scripts.FailedWords = std::move(made);
    return scripts.FailedWords;
  }
  cond.SSLText = made.Script->SSLText;
  return scripts.ByWords.emplace(std::move(key), std::move(made)).first->second;
}

std::string ConditionToSSL(const condition& cond) { return ConditionScript(cond).SSLText.Str(); }

}  // namespace zor
