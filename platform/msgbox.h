#pragma once
// Message boxes. A console program shows caption and text on stderr and takes the default answer;
// tests install a responder that records each box and answers it.
#include <functional>
#include <string>

namespace platform {

enum class MsgIcon { None, Information, Warning, Error, Question };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgResult { Ok, Cancel, Yes, No };

struct MessageBoxRequest {
  std::string caption;
  std::string text;
  MsgIcon icon = MsgIcon::None;
  MsgButtons buttons = MsgButtons::Ok;
};

using MessageBoxResponder = std::function<MsgResult(const MessageBoxRequest&)>;

MsgResult ShowMessageBox(const std::string& text, const std::string& caption,
                         MsgIcon icon = MsgIcon::None, MsgButtons buttons = MsgButtons::Ok);
// What a console program does with a box: caption and text on stderr, the default answer.
MsgResult ConsoleMessageBox(const MessageBoxRequest& request);
// Installs a responder (an empty one restores the console default); returns the previous one.
MessageBoxResponder SetMessageBoxResponder(MessageBoxResponder responder);
// The console default: caption and text on stderr, the default answer.
MsgResult ConsoleMessageBox(const MessageBoxRequest& request);

}  // namespace platform
