#include "platform/process.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"
#include "platform/testprocess.h"

// The Windows forms: the shell is asked to show the program's window or to hide it.
namespace platform {
namespace {

using ProcessTest = platform::testing::ProcessTest;

TEST_F(ProcessTest, AHiddenProgramIsAskedToHideItsWindow) {
  struct Case {
    bool hidden;
    const char* shown;
  } cases[] = {{true, "hidden\n"}, {false, "shown 1\n"}};  // 1: SW_SHOWNORMAL
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hidden);
    ProcessOptions options;
    options.hidden = c.hidden;
    EXPECT_EQ(RunProcess(Program(), {"show", In("show.txt")}, options), 0);
    EXPECT_EQ(ReadFileBytes(In("show.txt")), c.shown);
  }
}

}  // namespace
}  // namespace platform
