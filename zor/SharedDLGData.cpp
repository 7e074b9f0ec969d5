#include "zor/SharedDLGData.h"

#include <cstdlib>
#include <map>
#include <unordered_map>
#include <cstring>
#include <new>
#include <ostream>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/format.h"
#include "platform/msgbox.h"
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

dialog CurrentDialog;
PlayerChar* CurrentPlayer = nullptr;

namespace detail {
namespace {

// Owns every record until the process ends, then releases them, newest first.
class RecordStore {
 public:
  ~RecordStore() { Release(); }
  void Keep(void* record, void (*destroy)(void*)) { records_.emplace_back(record, destroy); }
  size_t Count() const { return records_.size(); }
  void Release() {
    for (auto it = records_.rbegin(); it != records_.rend(); ++it) it->second(it->first);
    records_.clear();
  }

 private:
  std::vector<std::pair<void*, void (*)(void*)>> records_;
};

RecordStore& Store() {
  static RecordStore store;
  return store;
}

}  // namespace

void KeepRecord(void* record, void (*destroy)(void*)) { Store().Keep(record, destroy); }

}  // namespace detail

void ReleaseRecords() {
  CurrentDialog = dialog();
  detail::Store().Release();
}

size_t RecordCount() { return detail::Store().Count(); }

int32_t FindNodeIndex(const dialog& dlg, std::string_view name) {
  const int32_t used = UsedEntries(dlg.Nodes, dlg.NodeCount);
  for (int32_t i = 0; i < used; ++i) {
    const dlgnode* node = dlg.Nodes[i];
    if (node && node->Name == name) return i;
  }
  return -1;
}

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

}  // namespace

std::string ConditionToSSL(const condition& cond) {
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
    platform::ShowMessageBox("ERROR ERROR ERROR \r\nSHIT SHIT SHIT CRAP\r\nWhy does this happen?", "Error",
                             platform::MsgIcon::Error, platform::MsgButtons::Ok);
    return {};
  }
}

}  // namespace zor
