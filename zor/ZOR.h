#pragma once
// The ZOR reader's module state that outlives a single condition, and the step that turns the
// words of one option condition into a condition record of the option being read.
#include <cstdint>
#include <string>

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

}  // namespace zor
