#include "ui/forms.h"

#include <algorithm>

#include "platform/exepath.h"
#include "platform/files.h"
#include "platform/library.h"

namespace ui {

namespace {

const char* const kControlKindNames[] = {
    "label",     "edit",     "memo",      "rich edit", "button",      "check box", "combo box",
    "list box",  "list view", "up-down",  "hot key",   "file edit",   "progress bar", "menu item",
};
static_assert(sizeof kControlKindNames / sizeof *kControlKindNames ==
              static_cast<size_t>(ControlKind::MenuItem) + 1);

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string FormTitle(const Form& form) { return "form " + form.Name + " (" + Quoted(form.Caption) + ")"; }

void Run(const std::function<void()>& handler) {
  if (handler) handler();
}

bool IsOneOf(ControlKind kind, std::initializer_list<ControlKind> kinds) {
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// The control that an action addresses, which the user can reach and which takes such an action.
Control& Target(Form& form, const UserAction& action, std::initializer_list<ControlKind> kinds) {
  Control& control = form[action.Control];
  std::string why;
  if (!control.Visible)
    why = "it is hidden";
  else if (!control.Enabled)
    why = "it is disabled";
  else if (kinds.size() && !IsOneOf(control.Kind, kinds))
    why = std::string("it is a ") + ControlKindName(control.Kind);
  if (!why.empty())
    throw UserError("cannot " + DescribeAction(action) + " on " + FormTitle(form) + ": " + why);
  return control;
}

bool AnswerFits(platform::MsgButtons buttons, platform::MsgResult answer) {
  using platform::MsgButtons;
  using platform::MsgResult;
  switch (answer) {
    case MsgResult::Ok:
      return buttons == MsgButtons::Ok || buttons == MsgButtons::OkCancel;
    case MsgResult::Cancel:
      return buttons == MsgButtons::OkCancel || buttons == MsgButtons::YesNoCancel;
    case MsgResult::Yes:
    case MsgResult::No:
      return buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoCancel;
  }
  return false;
}

const char* AnswerName(platform::MsgResult answer) {
  switch (answer) {
    case platform::MsgResult::Ok:
      return "OK";
    case platform::MsgResult::Cancel:
      return "Cancel";
    case platform::MsgResult::Yes:
      return "Yes";
    case platform::MsgResult::No:
      return "No";
  }
  return "?";
}

}  // namespace

const char* ControlKindName(ControlKind kind) { return kControlKindNames[static_cast<size_t>(kind)]; }

// --- Form

Form::Form(std::string name, std::string caption)
    : Name(std::move(name)), Caption(std::move(caption)), app_(App()) {
  OwnerHandle = app_.OwnerHandle;
  SkinManager = app_.HostSkinManager;
  app_.forms_.push_back(this);
}

Form::~Form() {
  auto& forms = app_.forms_;
  forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
  // A failing destroy handler must not end the program from a destructor.
  try {
    Run(OnDestroy);
  } catch (...) {
  }
}

Control& Form::Add(ControlKind kind, std::string name, std::string caption) {
  if (Find(name)) throw UserError(FormTitle(*this) + " has two controls named " + name);
  Control& control = controls_.emplace_back();
  control.Name = std::move(name);
  control.Kind = kind;
  control.Caption = std::move(caption);
  return control;
}

Control* Form::Find(std::string_view name) {
  for (Control& control : controls_)
    if (control.Name == name) return &control;
  return nullptr;
}

Control& Form::operator[](std::string_view name) {
  if (Control* control = Find(name)) return *control;
  throw UserError(FormTitle(*this) + " has no control named " + std::string(name));
}

const Control& Form::operator[](std::string_view name) const { return const_cast<Form&>(*this)[name]; }

void Form::Show() {
  auto& forms = app_.forms_;
  forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
  forms.push_back(this);
  if (!visible_) TheUser().Log.push_back("show " + Name);
  visible_ = true;
  Run(OnShow);
}

void Form::Hide() {
  if (visible_) TheUser().Log.push_back("hide " + Name);
  visible_ = false;
}

void Form::Close() {
  Run(OnClose);
  if (modal_ && ModalResult == Result::None) ModalResult = Result::Cancel;
  Hide();
}

Result Form::ShowModal() {
  if (modal_) throw UserError(FormTitle(*this) + " is already shown modally");
  ModalResult = Result::None;
  modal_ = true;
  struct EndModal {
    Form& form;
    ~EndModal() {
      form.modal_ = false;
      form.Hide();
    }
  } end{*this};
  Show();
  while (ModalResult == Result::None && visible_) app_.ProcessMessages();
  if (ModalResult == Result::None) ModalResult = Result::Cancel;  // hidden by a handler
  return ModalResult;
}

// --- Application

Application::Application() : Title(platform::ChangeFileExt(platform::ExtractFileName(platform::ExecutableFileName()), "")) {
  platform::SetMessageBoxResponder(UserBoxResponder);
}

Application::~Application() { FreeOwnedForms(); }

Form* Application::ActiveForm() {
  for (auto it = forms_.rbegin(); it != forms_.rend(); ++it)
    if ((*it)->Visible()) return *it;
  return nullptr;
}

Form& Application::Own(std::unique_ptr<Form> form) { return *owned_.emplace_back(std::move(form)); }

void Application::FreeOwnedForms() {
  // Last created first, as an owner frees its components; a form's destroy handler may look at
  // the others.
  while (!owned_.empty()) owned_.pop_back();
}

void Application::ProcessMessages() {
  Form* form = ActiveForm();
  UserAction action = TheUser().Next(form ? FormTitle(*form) : std::string("the application"));
  if (!form) throw UserError("no form is shown to " + DescribeAction(action));
  try {
    Dispatch(*form, action);
  } catch (const UserError&) {
    throw;
  } catch (const std::exception& e) {
    platform::ShowMessageBox(e.what(), Title, platform::MsgIcon::Error, platform::MsgButtons::Ok);
  }
}

void Application::Dispatch(Form& form, const UserAction& action) {
  using K = ControlKind;
  switch (action.Kind) {
    case ActionKind::Type: {
      Control& c = Target(form, action, {K::Edit, K::Memo, K::RichEdit, K::ComboBox, K::HotKey, K::FileEdit});
      if (c.ReadOnly) throw UserError("cannot " + DescribeAction(action) + ": it is read-only");
      c.Text = action.Text;
      if (c.Kind == K::ComboBox) c.ItemIndex = -1;
      Run(c.OnChange);
      return;
    }
    case ActionKind::Click: {
      Control& c = Target(form, action, {K::Button, K::CheckBox, K::MenuItem, K::Label, K::ListView});
      if (c.Kind == K::CheckBox) c.Checked = !c.Checked;
      Run(c.OnClick);
      if (c.ModalResult != Result::None && form.Modal()) form.ModalResult = c.ModalResult;
      return;
    }
    case ActionKind::Select: {
      Control& c = Target(form, action, {K::ComboBox, K::ListBox, K::ListView});
      const size_t count = c.Kind == K::ListView ? c.Rows.size() : c.Items.size();
      if (action.Row < -1 || action.Row >= static_cast<int>(count))
        throw UserError("cannot " + DescribeAction(action) + ": it has " + std::to_string(count) + " rows");
      c.ItemIndex = action.Row;
      if (c.Kind == K::ComboBox) c.Text = action.Row >= 0 ? c.Items[action.Row] : std::string();
      Run(c.OnClick);
      if (c.Kind == K::ComboBox) Run(c.OnChange);
      return;
    }
    case ActionKind::ReleaseKey: {
      Control& c = Target(form, action, {});
      if (c.OnKeyUp) c.OnKeyUp(action.Key);
      return;
    }
    case ActionKind::Close:
      form.Close();
      return;
    case ActionKind::Answer:
      throw UserError("an answer (" + std::string(AnswerName(action.Answer)) + ") is next, but " + FormTitle(form) +
                      " shows no message box");
    case ActionKind::Inspect:
      if (action.Check) action.Check(form);
      return;
    case ActionKind::ClickLink: {
      Control& c = Target(form, action, {K::RichEdit});
      if (action.Text.empty() || c.Text.find(action.Text) == std::string::npos)
        throw UserError("cannot " + DescribeAction(action) + ": it shows no such link");
      if (c.OnURLClick) c.OnURLClick(action.Text);
      return;
    }
  }
}

Application& App() {
  static Application application;
  return application;
}

// --- User

std::string DescribeAction(const UserAction& action) {
  switch (action.Kind) {
    case ActionKind::Type:
      return "type " + Quoted(action.Text) + " into " + action.Control;
    case ActionKind::Click:
      return "click " + action.Control;
    case ActionKind::Select:
      return "select row " + std::to_string(action.Row) + " of " + action.Control;
    case ActionKind::ReleaseKey:
      return "release key " + std::to_string(action.Key) + " in " + action.Control;
    case ActionKind::Close:
      return "close the form";
    case ActionKind::Answer:
      return std::string("answer ") + AnswerName(action.Answer);
    case ActionKind::Inspect:
      return "inspect the form";
    case ActionKind::ClickLink:
      return "click link " + Quoted(action.Text) + " in " + action.Control;
  }
  return "?";
}

User& User::Queue(UserAction action) {
  installed_ = true;
  actions_.push_back(std::move(action));
  return *this;
}

namespace {
UserAction Action(ActionKind kind, std::string control = {}) {
  UserAction action;
  action.Kind = kind;
  action.Control = std::move(control);
  return action;
}
}  // namespace

User& User::Type(std::string control, std::string text) {
  UserAction action = Action(ActionKind::Type, std::move(control));
  action.Text = std::move(text);
  return Queue(std::move(action));
}
User& User::Click(std::string control) { return Queue(Action(ActionKind::Click, std::move(control))); }
User& User::Select(std::string control, int row) {
  UserAction action = Action(ActionKind::Select, std::move(control));
  action.Row = row;
  return Queue(std::move(action));
}
User& User::ReleaseKey(std::string control, int key) {
  UserAction action = Action(ActionKind::ReleaseKey, std::move(control));
  action.Key = key;
  return Queue(std::move(action));
}
User& User::Close() { return Queue(Action(ActionKind::Close)); }
User& User::Answer(platform::MsgResult answer) {
  UserAction action = Action(ActionKind::Answer);
  action.Answer = answer;
  return Queue(std::move(action));
}
User& User::ClickLink(std::string control, std::string link) {
  UserAction action = Action(ActionKind::ClickLink, std::move(control));
  action.Text = std::move(link);
  return Queue(std::move(action));
}
User& User::Inspect(std::function<void(Form&)> check) {
  UserAction action = Action(ActionKind::Inspect);
  action.Check = std::move(check);
  return Queue(std::move(action));
}

void User::Clear() {
  installed_ = true;
  actions_.clear();
  Boxes.clear();
  Log.clear();
}

UserAction User::Next(const std::string& waiting) {
  if (actions_.empty()) throw UserError(waiting + " waits for a user action, but none is left");
  UserAction action = std::move(actions_.front());
  actions_.pop_front();
  return action;
}

platform::MsgResult User::AnswerBox(const platform::MessageBoxRequest& box) {
  Boxes.push_back(box);
  Log.push_back("box " + box.caption + ": " + box.text);
  const std::string title = "message box " + Quoted(box.text);
  UserAction action = Next(title);
  if (action.Kind != ActionKind::Answer)
    throw UserError(title + " waits for an answer, but the next action is to " + DescribeAction(action));
  if (!AnswerFits(box.buttons, action.Answer))
    throw UserError(title + " has no button " + AnswerName(action.Answer));
  return action.Answer;
}

platform::MsgResult UserBoxResponder(const platform::MessageBoxRequest& box) {
  User& user = TheUser();
  return user.Installed() ? user.AnswerBox(box) : platform::ConsoleMessageBox(box);
}

User& OwnUser() {
  static User user;
  return user;
}

User& TheUser() {
  static User* const user = [] {
    auto lend = reinterpret_cast<UserExportProc>(platform::FindProgramExport("ZorUiUser"));
    return lend ? lend() : &OwnUser();
  }();
  return *user;
}

}  // namespace ui
