/*
 * Sends each message box to the installed responder or, with none, to stderr with a default
 * answer; the responder is one function-local static that SetMessageBoxResponder swaps.
 */
#include "platform/msgbox.h"

#include <cstdio>

namespace platform {

namespace {

MessageBoxResponder& Responder() {
  static MessageBoxResponder responder;
  return responder;
}

// Ok and OkCancel answer Ok, YesNo and YesNoCancel answer Yes; the return after the switch covers
// values outside the enum.
MsgResult DefaultAnswer(MsgButtons buttons) {
  switch (buttons) {
    case MsgButtons::Ok:
    case MsgButtons::OkCancel:
      return MsgResult::Ok;
    case MsgButtons::YesNo:
    case MsgButtons::YesNoCancel:
      return MsgResult::Yes;
  }
  return MsgResult::Ok;
}

}  // namespace

MsgResult ShowMessageBox(const std::string& text, const std::string& caption, MsgIcon icon,
                         MsgButtons buttons) {
  // The request holds caption before text, while the call takes text first.
  MessageBoxRequest request{caption, text, icon, buttons};
  if (Responder()) return Responder()(request);
  return ConsoleMessageBox(request);
}

MsgResult ConsoleMessageBox(const MessageBoxRequest& request) {
  std::fprintf(stderr, "[%s] %s\n", request.caption.c_str(), request.text.c_str());
  std::fflush(stderr);
  return DefaultAnswer(request.buttons);
}

MessageBoxResponder SetMessageBoxResponder(MessageBoxResponder responder) {
  MessageBoxResponder previous = std::move(Responder());
  Responder() = std::move(responder);
  return previous;
}

}  // namespace platform
