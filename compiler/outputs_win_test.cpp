// How Windows makes the troubles of the outputs cases: the read-only attribute holds for every
// user, so no right is dropped. A full disk, a size limit, read-only folders and links have no
// form here that the tests can make.
#include <iostream>

#include "compiler/outputs_process.h"

namespace compiler {
namespace process_test {

bool PlanTrouble(const char* caseName, const std::string&, TRunPlan& plan) {
  if (plan.trouble == TTrouble::None || plan.trouble == TTrouble::OrdinaryUser) return true;
  std::cout << caseName << ": skipped, this trouble cannot be made on Windows\n";
  return false;
}

void ArmTrouble(const std::string&, TRunPlan&) {}

// GetTempFileName's names: "zor" + hex digits + ".tmp".
bool IsReplacementTemporary(const std::string& name) {
  return name.size() > 7 && name.starts_with("zor") && name.ends_with(".tmp");
}

std::string ReadOnlyReason() { return "It is read-only."; }

}  // namespace process_test
}  // namespace compiler
