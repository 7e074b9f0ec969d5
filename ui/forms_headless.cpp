// The backend without a screen: nothing is drawn, and each user action changes the controls'
// data directly and runs their handlers.
#include "ui/backend.h"

namespace ui {

// Hands every platform message box to UserBoxResponder as soon as the application starts, so a box
// takes its answer from the queued actions whenever a test drives the user.
void Backend::Started(Application&) {
  platform::SetMessageBoxResponder(UserBoxResponder);
}

// No window exists, so showing, hiding, modal start and end, destruction and repaint have nothing
// to update.
void Backend::Shown(Form&) {}
void Backend::Hidden(Form&) {}
void Backend::ModalStarted(Form&) {}
void Backend::ModalEnded(Form&) {}
void Backend::Destroyed(Form&) {}
void Backend::Repaint(Form&) {}
// Returns -1 for every text: without a screen there is no font to measure with.
int Backend::TextWidth(Form&, std::string_view, bool) { return -1; }

// What a window would show is the data itself: the caption for captioned kinds, the position as a
// number for ranges, and Text for every other kind.
std::string Backend::ShownText(Form&, Control& control) {
  using K = ControlKind;
  switch (control.Kind) {
    case K::Label:
    case K::Button:
    case K::CheckBox:
    case K::MenuItem:
    case K::GroupBox:
      return control.Caption;
    case K::UpDown:
    case K::ProgressBar:
      return std::to_string(control.Position);
    // The first cell of the selected row; with Rows {{"Node1","0"},{"Node2","1"}} and ItemIndex 1
    // this gives "Node2", and an index out of range or an empty row gives "".
    case K::ListView:
      return control.ItemIndex >= 0 && control.ItemIndex < static_cast<int>(control.Rows.size()) &&
                     !control.Rows[control.ItemIndex].empty()
                 ? control.Rows[control.ItemIndex][0]
                 : std::string();
    default:
      return control.Text;
  }
}

namespace {

// Changes the form's data first and runs the matching handler after, so the handler already sees
// the new text, check state or selection.
void Dispatch(Form& form, const UserAction& action) {
  using K = ControlKind;
  switch (action.Kind) {
    case ActionKind::Type: {
      Control& c = ActionTarget(form, action);
      c.Text = action.Text;
      // Typed text matches no item, so no item stays chosen.
      if (c.Kind == K::ComboBox) c.ItemIndex = -1;
      RunHandler(c.OnChange);
      return;
    }
    case ActionKind::Click: {
      Control& c = ActionTarget(form, action);
      if (c.Kind == K::CheckBox) c.Checked = !c.Checked;
      RunHandler(c.OnClick);
      // The button's result is taken after OnClick and only on a modal form, so a handler runs
      // before the form closes.
      if (c.ModalResult != Result::None && form.Modal()) form.ModalResult = c.ModalResult;
      return;
    }
    case ActionKind::Select: {
      Control& c = ActionTarget(form, action);
      c.ItemIndex = action.Row;
      // The combo box's edit field shows the picked item (empty for -1); OnClick runs before
      // OnChange.
      if (c.Kind == K::ComboBox) c.Text = action.Row >= 0 ? c.Items[action.Row] : std::string();
      RunHandler(c.OnClick);
      if (c.Kind == K::ComboBox) RunHandler(c.OnChange);
      return;
    }
    case ActionKind::ReleaseKey: {
      Control& c = ActionTarget(form, action);
      if (c.OnKeyUp) c.OnKeyUp(action.Key);
      return;
    }
    case ActionKind::Close:
      form.Close();
      return;
    case ActionKind::Answer:
      NoBoxToAnswer(form, action);
    case ActionKind::Inspect:
      if (action.Check) action.Check(form);
      return;
    case ActionKind::ClickLink: {
      Control& c = ActionTarget(form, action);
      if (c.OnURLClick) c.OnURLClick(action.Text);
      return;
    }
  }
}

// Hands the action to the form on top; a handler's failure shows in the framework's error box.
void Play(Application& app, const UserAction& action) {
  Form* form = app.ActiveForm();
  if (!form) throw UserError("no form is shown to " + DescribeAction(action));
  try {
    Dispatch(*form, action);
  } catch (const UserError&) {
    throw;
  } catch (const std::exception& e) {
    platform::ShowMessageBox(e.what(), app.Title, platform::MsgIcon::Error, platform::MsgButtons::Ok);
  }
}

}  // namespace

void Application::ProcessMessages() {
  Form* form = ActiveForm();
  // The error text names who waits: the form on top, or the application when no form is visible.
  Play(*this, TheUser().Next(form ? FormTitle(*form) : std::string("the application")));
}

// Without a screen no message waits; only the test's actions meant for the wait come.
void Application::DispatchPending() {
  UserAction action;
  // A plain action stays queued for the next ProcessMessages.
  if (TheUser().NextMeanwhile(action)) Play(*this, action);
}

}  // namespace ui
