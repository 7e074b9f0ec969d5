/*
 * gtest printers for ScannerFields and logged actions, so a failed comparison shows every field,
 * and each action's kind and text, in readable form.
 */
#pragma once
// Test output of the scanner's values.
#include <ostream>

#include "plugins/marlin/chtoolwin.h"

namespace marlin {

inline void PrintTo(const ScannerFields& f, std::ostream* os) {
  *os << "{notes \"" << f.Notes << "\", player \"" << f.PlayerText << "\", failure \"" << f.FailureNode
      << "\", success \"" << f.SuccessNode << "\", skill " << f.SkillIndex << ", modifier " << f.Modifier
      << ", status \"" << f.Status << "\"}";
}
inline void PrintTo(const ActionLog::Action& a, std::ostream* os) {
  // Indexed by the Kind value, so its order must stay Script, Debug, Warning.
  static const char* const kinds[] = {"script", "debug", "warning"};
  *os << kinds[static_cast<int>(a.kind)] << " \"" << a.text << "\"";
}

}  // namespace marlin
