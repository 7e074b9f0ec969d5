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

// "." + the target's name + "." + process + "." + count + ".tmp", as on every system.
bool IsReplacementTemporary(const std::string& name) { return platform::detail::TemporaryOwner(name) != 0; }

std::string ReadOnlyReason() { return "It is read-only."; }

}  // namespace process_test
}  // namespace compiler
