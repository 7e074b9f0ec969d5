#pragma once
// Starting another program. The program and its arguments travel as a list and reach the program
// unchanged: no shell reads them, so blanks, quotes and shell signs in an argument stay part of it.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct ProcessOptions {
  std::string directory;  // folder the program starts in; empty: the current folder
  bool wait = true;       // wait for the end and hand back the exit code
  bool hidden = false;    // no console of its own: standard input, output and error go nowhere
};

// What RunProcess hands back when the program could not be started or left no exit code.
constexpr int32_t kNoExitCode = -1;

// Starts `program` (searched on the PATH when it holds no separator) with `arguments` as its
// arguments after the program name. With options.wait it checks every 100 ms whether the program
// has ended and returns its exit code (kNoExitCode when a signal ended it); without it returns 0
// once the program runs. kNoExitCode when it cannot be started (missing program or folder).
// Raises PlatformError for a text holding a zero byte, which no program could receive whole.
int32_t RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                   const ProcessOptions& options = {});

}  // namespace platform
