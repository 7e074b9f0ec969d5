#pragma once
// What the two backends of the forms share: the checks of a user action against the form, and
// the hooks by which the common model tells a backend what happened. forms.cpp holds the model;
// forms_headless.cpp (no screen) and forms_win.cpp (real windows) each define Backend and
// Application::ProcessMessages.
#include <functional>
#include <string>
#include <string_view>

#include "ui/forms.h"

namespace ui {

// "form Name ("Caption")", as error texts name a form.
std::string FormTitle(const Form& form);
void RunHandler(const std::function<void()>& handler);
// The control that an action addresses, which the user can reach and which takes such an action:
// visible, enabled, of a kind that takes it, not read-only for typing, the row within range for a
// choice, the link in its text for a link click. UserError saying what is wrong. Not for Close,
// Answer and Inspect, which address no control.
Control& ActionTarget(Form& form, const UserAction& action);
// The failure of an answer that comes while no message box is shown.
[[noreturn]] void NoBoxToAnswer(const Form& form, const UserAction& action);
// The label of an answer ("OK", "Cancel", "Yes", "No").
const char* AnswerName(platform::MsgResult answer);

class Backend {
 public:
  // The application object was made: routes message boxes to the backend.
  static void Started(Application& app);
  // The form became visible (after its OnShow) or hidden, began or ended a modal loop, or goes.
  static void Shown(Form& form);
  static void Hidden(Form& form);
  static void ModalStarted(Form& form);
  static void ModalEnded(Form& form);
  static void Destroyed(Form& form);
  static void Repaint(Form& form);
  // The width in pixels of one line of text in the form's font; -1 without a screen.
  static int TextWidth(Form& form, std::string_view text, bool bold);
  static std::string ShownText(Form& form, Control& control);

  static std::vector<Form*>& Forms(Application& app) { return app.forms_; }
  static void*& Native(Form& form) { return form.native_; }
  static Application& AppOf(Form& form) { return form.app_; }
  static std::deque<Control>& ControlsOf(Form& form) { return form.controls_; }
};

}  // namespace ui
