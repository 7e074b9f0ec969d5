#pragma once
// Starting outside programs the way the tool chain expects: a verb, the program, its arguments,
// a start folder and a show command, optionally waiting for the end.
#include <cstdint>
#include <string>
#include <vector>

namespace ddf {

// Show commands: 0 starts the program without a window (its console output goes nowhere);
// every other value lets it use the caller's console.
constexpr uint16_t ShowHidden = 0;
constexpr uint16_t ShowNormal = 1;

// Starts ExeName with Parameters, one list entry per argument (never re-split at blanks), in
// Directory (empty: the current folder). The verb "Open" (any case) or an empty verb starts the
// program; no other verb is known. Result: the exit code when WaitForExit (checked every 100 ms),
// 0 when started without waiting, -1 when the start failed or no exit code is known.
int32_t RunExternalProgram(const std::string& Verb, const std::string& ExeName,
                           const std::vector<std::string>& Parameters, const std::string& Directory,
                           uint16_t ShowMode, bool WaitForExit);

}  // namespace ddf
