#include "zor/SharedDLGData.h"

#include <cstdlib>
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

std::string ConditionToSSL(const condition& cond) {
  // Without the ini there are no templates, so there is nothing to build.
  if (!ConditionsIni) return {};
  const platform::IniFile& ini = *ConditionsIni;
  const std::string section = ini.ReadString("Main", "CheckType" + std::to_string(cond.CheckType), "");
  std::string expression = ini.ReadString(section, "SSLCommand", "");
  try {
    std::string item = cond.VarName.Str();
    if (item.empty()) item = ini.ReadString(section, "Item" + std::to_string(cond.FieldNumber) + "SSLEnum", "");
    std::string operatorText;
    ComparisonOperatorText(cond.Operator, operatorText);
    expression = platform::ReplaceFirst(expression, "%eval%", operatorText);
    expression = platform::ReplaceFirst(expression, "%value%", cond.Value.View());
    return platform::Format(expression, {item});
  } catch (const std::exception&) {
    platform::ShowMessageBox("ERROR ERROR ERROR \r\nSHIT SHIT SHIT CRAP\r\nWhy does this happen?", "Error",
                             platform::MsgIcon::Error, platform::MsgButtons::Ok);
    return {};
  }
}

}  // namespace zor
