#pragma once
// The library side of the skill check scanner: which player options of the editor's dialogue
// announce a skill check that was never built, and the status line that sums them up.
#include <cstddef>
#include <string>
#include <vector>

#include "plugins/marlin/chtoolwin.h"
#include "zor/SharedDLGData.h"

namespace marlin {

// True when the option's notes hold "check" or "test" and also "failed" (case-sensitive) and the
// option does not yet lead to a skill check or a custom procedure.
bool IsSkillCheckCandidate(const zor::option& opt);

// Fills the list anew from the snapshot (null reads as an empty dialogue): clears the candidate
// fields and the skill choice (the modifier keeps its value) and returns one row per candidate,
// nodes and options in table order.
std::vector<CandidateRow> ScanPlayerOptions(const zor::dialog* dlg, ScannerFields& fields);

// The status after a scan of rowCount candidates.
std::string ScanStatusText(size_t rowCount);

}  // namespace marlin
