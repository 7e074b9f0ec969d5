/*
 * Checks that an installed responder sees a box's caption, text and buttons, and that its No, not
 * the console default Yes, comes back.
 */
#include "platform/msgbox.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

TEST(MessageBox, ResponderSeesEveryBoxAndAnswers) {
  std::vector<MessageBoxRequest> seen;
  auto previous = SetMessageBoxResponder([&](const MessageBoxRequest& r) {
    seen.push_back(r);
    return MsgResult::No;
  });
  EXPECT_EQ(ShowMessageBox("text", "caption", MsgIcon::Question, MsgButtons::YesNo), MsgResult::No);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].caption, "caption");
  EXPECT_EQ(seen[0].text, "text");
  EXPECT_EQ(seen[0].buttons, MsgButtons::YesNo);
  // Restores the earlier responder, so later boxes no longer reach this lambda.
  SetMessageBoxResponder(previous);
}

}  // namespace
}  // namespace platform
