/*
 * Checks that a handler gets every request unchanged, and which requests the system opener would
 * take.
 */
#include "platform/opener.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

TEST(Opener, HandlerReceivesVerbAndTargetUnchanged) {
  std::vector<OpenRequest> seen;
  OpenHandler previous = SetOpenHandler([&](const OpenRequest& r) { seen.push_back(r); });
  // Blanks, a semicolon and a dollar sign stay part of the one target, since no shell reads it.
  OpenDocument("open", "http://x.example/a b;rm -rf $HOME");
  // A handler gets even a target that starts with "-", which the system opener would refuse.
  OpenDocument("open", "-x");
  SetOpenHandler(previous);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].verb, "open");
  EXPECT_EQ(seen[0].target, "http://x.example/a b;rm -rf $HOME");
  EXPECT_EQ(seen[1].target, "-x");
}

TEST(Opener, SystemOpenerTakesOnlyOpenOnTargetsThatAreNoOptions) {
  struct Case {
    const char* verb;
    const char* target;
    bool passes;
  } cases[] = {
      {"open", "http://x.example/", true},
      {"open", "help page.rtf", true},
      {"open", "", false},
      {"open", "--help", false},
      {"print", "http://x.example/", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PassesToSystemOpener({c.verb, c.target}), c.passes) << c.verb << " " << c.target;
}

}  // namespace
}  // namespace platform
