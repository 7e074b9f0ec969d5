#include "plugins/marlin/Utility_Marlin.h"

#include <string_view>

namespace marlin {

bool IsSkillCheckCandidate(const zor::option& opt) {
  const std::string_view notes = opt.Notes.View();
  const bool announced = notes.find("check") != notes.npos || notes.find("test") != notes.npos;
  return announced && notes.find("failed") != notes.npos && !opt.LinkIsSkillCheck && !opt.LinkIsCustomProc;
}

std::vector<CandidateRow> ScanPlayerOptions(const zor::dialog* dlg, ScannerFields& fields) {
  ShowCandidate(dlg, nullptr, fields);
  std::vector<CandidateRow> rows;
  if (!dlg) return rows;
  const int32_t nodeCount = zor::UsedEntries(dlg->Nodes, dlg->NodeCount);
  for (int32_t n = 0; n < nodeCount; ++n) {
    const zor::dlgnode* node = dlg->Nodes[n];
    if (!node) continue;
    const int32_t optionCount = zor::UsedEntries(node->Options, node->OptionCount);
    for (int32_t o = 0; o < optionCount; ++o) {
      const zor::option* opt = node->Options[o];
      if (opt && IsSkillCheckCandidate(*opt)) rows.push_back({node->Name.Str(), o, opt->Notes.Str()});
    }
  }
  return rows;
}

std::string ScanStatusText(size_t rowCount) {
  if (rowCount == 0) return kNoCandidatesText;
  return std::to_string(rowCount) + kCandidatesCountSuffix;
}

}  // namespace marlin
