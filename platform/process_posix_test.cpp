#include "platform/process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/files.h"
#include "platform/testprocess.h"

// What only POSIX systems have: signals, execute permission on a script, the standard streams as
// files of /proc.
namespace platform {
namespace {

namespace fs = std::filesystem;
using ProcessTest = platform::testing::ProcessTest;

TEST_F(ProcessTest, ProgramEndedBySignalHasNoExitCode) {
  EXPECT_EQ(RunProcess("/bin/sh", {"-c", "kill -9 $$"}), kNoExitCode);
}

TEST_F(ProcessTest, AnExecutableTextIsNoProgram) {
  // Executable, but no program: only a shell would run it as a script.
  WriteFileBytes(In("script.txt"), "touch " + In("ran") + "\n");
  fs::permissions(In("script.txt"), fs::perms::owner_all);
  EXPECT_EQ(RunProcess(In("script.txt"), {}), kNoExitCode);
  EXPECT_FALSE(FileExists(In("ran")));
}

TEST_F(ProcessTest, HiddenProgramHasNoConsole) {
  ProcessOptions options;
  options.hidden = true;
  EXPECT_EQ(RunProcess("/bin/sh",
                       {"-c", "[ /proc/self/fd/0 -ef /dev/null ] && [ /proc/self/fd/1 -ef /dev/null ] && "
                              "[ /proc/self/fd/2 -ef /dev/null ]"},
                       options),
            0);
}

}  // namespace
}  // namespace platform
