/*
 * Maps the tool chain's way of starting a program onto platform::RunProcess. Only an empty verb or
 * "Open", in any case, starts a program; any other verb gives kNoExitCode.
 */
#include "ddf/runprog.h"

#include "platform/process.h"
#include "platform/strings.h"

namespace ddf {

int32_t RunExternalProgram(const std::string& Verb, const std::string& ExeName,
                           const std::vector<std::string>& Parameters, const std::string& Directory,
                           uint16_t ShowMode, bool WaitForExit) {
  if (!Verb.empty() && !platform::SameText(Verb, "Open")) return platform::kNoExitCode;
  platform::ProcessOptions options;
  options.directory = Directory;
  options.wait = WaitForExit;
  // Only ShowHidden hides the program; every other show mode is handled alike.
  options.hidden = ShowMode == ShowHidden;
  return platform::RunProcess(ExeName, Parameters, options);
}

}  // namespace ddf
