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
      {"Open", true, 3},  {"open", true, 3}, {"", true, 3},
      {"Open", false, 0},  // started without waiting: 0 whatever the program returns later
      {"print", true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.verb) + (c.wait ? " wait" : " no wait"));
    EXPECT_EQ(RunExternalProgram(c.verb, "/bin/sh", {"-c", "exit 3"}, "", ShowHidden, c.wait),
              c.expected);
  }
}

TEST(RunExternalProgramTest, MissingProgramGivesMinusOne) {
  EXPECT_EQ(RunExternalProgram("Open", "/zor-no-such-folder/WCC.EXE", {}, "", ShowHidden, true), -1);
}

}  // namespace
}  // namespace ddf
