#include "ddf/runprog.h"

#include <gtest/gtest.h>

namespace ddf {
namespace {

TEST(RunExternalProgramTest, VerbsAndWaiting) {
  struct Case {
    const char* verb;
    bool wait;
    int32_t expected;
  } cases[] = {
      {"Open", true, 64},  {"open", true, 64}, {"", true, 64},
      {"Open", false, 0},  // started without waiting: 0 whatever the program returns later
      {"print", true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.verb) + (c.wait ? " wait" : " no wait"));
    // The preprocessor's stand-in ends with exit code 64 when its command line is not its own.
    EXPECT_EQ(RunExternalProgram(c.verb, ZOR_STANDIN_WCC, {"exit"}, "", ShowHidden, c.wait), c.expected);
  }
}

TEST(RunExternalProgramTest, MissingProgramGivesMinusOne) {
  EXPECT_EQ(RunExternalProgram("Open", "/zor-no-such-folder/WCC.EXE", {}, "", ShowHidden, true), -1);
}

}  // namespace
}  // namespace ddf
