// zormake: compiles a dialogue definition (DDF) text into the game's message file and script
// source from the command line.
#include <iostream>
#include <string>
#include <vector>

#include "compiler/zormake_run.h"
#include "ddf/ScriptCompilerIntf.h"
#include "platform/exepath.h"
#include "platform/files.h"
#include "platform/heap.h"

int main(int argc, char** argv) {
  platform::GrowHeapInLargeSteps();
  platform::MapLargeInputFiles();
  // Paths as the user typed them, whatever letters they hold.
  const std::vector<std::string> arguments = platform::ProgramArguments(argc, argv);
  return compiler::RunZormake(arguments, std::cout, std::cerr, ddf::ScriptCompiler(),
                              compiler::TRunMemory::LeftToTheSystem);
}
