/*
 * Holds the common form model. Forms register with the single Application, keep their controls by
 * unique name, and pass showing, hiding and modal loops on to Backend. Test input goes through
 * User: Type, Click and the others queue actions, Next and NextMeanwhile take them, AnswerBox
 * answers message boxes from the queue, and ActionTarget checks each action against its form.
 * LayOutUnplaced places the controls a form left at 0,0, and LayoutProblems lists pieces that
 * overlap or spill out and captions that do not fit. TheUser resolves once, to a User lent through
 * the program's export or to this module's own.
 */
#include "ui/forms.h"

#include <algorithm>
#include <utility>

#include "ui/backend.h"

#include "platform/exepath.h"
#include "platform/files.h"
#include "platform/library.h"

namespace ui {

namespace {

// Indexed by ControlKind, so the order must follow the enum. The static_assert below fails the
// build when the count differs from GroupBox plus one.
const char* const kControlKindNames[] = {
    "label",     "edit",     "memo",      "rich edit", "button",      "check box", "combo box",
    "list box",  "list view", "up-down",  "hot key",   "file edit",   "progress bar", "menu item",
    "group box",
};
static_assert(sizeof kControlKindNames / sizeof *kControlKindNames ==
              static_cast<size_t>(ControlKind::GroupBox) + 1);

// Adds double quotes around the text and escapes nothing inside it.
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

bool IsOneOf(ControlKind kind, std::initializer_list<ControlKind> kinds) {
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// The control that an action addresses, which the user can reach and which takes such an action.
Control& Target(Form& form, const UserAction& action, std::initializer_list<ControlKind> kinds) {
  // operator[] throws UserError for an unknown name, so a missing control fails before the
  // reachability checks.
  Control& control = form[action.Control];
  std::string why;
  // The checks run in order (hidden, disabled, wrong kind), and only the first that applies is
  // reported. An empty kinds list accepts any kind, as ReleaseKey uses.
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

}  // namespace

std::string FormTitle(const Form& form) { return "form " + form.Name + " (" + Quoted(form.Caption) + ")"; }

// An empty handler is skipped rather than called.
void RunHandler(const std::function<void()>& handler) {
  if (handler) handler();
}

Control& ActionTarget(Form& form, const UserAction& action) {
  using K = ControlKind;
  switch (action.Kind) {
    case ActionKind::Type: {
      Control& c = Target(form, action, {K::Edit, K::Memo, K::RichEdit, K::ComboBox, K::HotKey, K::FileEdit});
      // A read-only field fails only after passing the visible, enabled and kind checks.
      if (c.ReadOnly) throw UserError("cannot " + DescribeAction(action) + ": it is read-only");
      return c;
    }
    case ActionKind::Click:
      return Target(form, action, {K::Button, K::CheckBox, K::MenuItem, K::Label, K::ListView});
    case ActionKind::Select: {
      Control& c = Target(form, action, {K::ComboBox, K::ListBox, K::ListView});
      // List views count their Rows, the other list kinds their Items. Row -1 also passes, so with
      // 3 items the rows -1 through 2 are accepted.
      const size_t count = c.Kind == K::ListView ? c.Rows.size() : c.Items.size();
      if (action.Row < -1 || action.Row >= static_cast<int>(count))
        throw UserError("cannot " + DescribeAction(action) + ": it has " + std::to_string(count) + " rows");
      return c;
    }
    case ActionKind::ReleaseKey:
      return Target(form, action, {});
    case ActionKind::ClickLink: {
      Control& c = Target(form, action, {K::RichEdit});
      // A link counts as present when its text is a plain substring of the control's Text. An
      // empty link text always fails.
      if (action.Text.empty() || c.Text.find(action.Text) == std::string::npos)
        throw UserError("cannot " + DescribeAction(action) + ": it shows no such link");
      return c;
    }
    // These three address no control. They leave the switch and reach the throw below.
    case ActionKind::Close:
    case ActionKind::Answer:
    case ActionKind::Inspect:
      break;
  }
  throw UserError("cannot " + DescribeAction(action) + " on a control");
}

// Always throws and never returns, as the header's [[noreturn]] promises.
void NoBoxToAnswer(const Form& form, const UserAction& action) {
  throw UserError("an answer (" + std::string(AnswerName(action.Answer)) + ") is next, but " + FormTitle(form) +
                  " shows no message box");
}

namespace {

// Cancel to a box with only an OK button fails, and so does Yes to an OK/Cancel box. A value
// outside the enum gives false.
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

}  // namespace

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

// Indexes the table with no range check, so kind must be one of the declared enumerators.
const char* ControlKindName(ControlKind kind) { return kControlKindNames[static_cast<size_t>(kind)]; }

// --- Form

Form::Form(std::string name, std::string caption)
    : Name(std::move(name)), Caption(std::move(caption)), app_(App()) {
  // The owner handle and skin manager are taken from the application when the form is made. Later
  // changes on the application do not reach forms that already exist.
  OwnerHandle = app_.OwnerHandle;
  SkinManager = app_.HostSkinManager;
  // The order of forms_ is the stacking order ActiveForm reads, with the newest or most recently
  // shown form last.
  app_.forms_.push_back(this);
}

Form::~Form() {
  auto& forms = app_.forms_;
  // The form leaves the list before its destroy handler runs, so the handler no longer finds it
  // through ActiveForm.
  forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
  // A failing destroy handler must not end the program from a destructor.
  try {
    RunHandler(OnDestroy);
  } catch (...) {
  }
  Backend::Destroyed(*this);
}

Control& Form::Add(ControlKind kind, std::string name, std::string caption) {
  // Names are unique per form. A duplicate throws before anything is added.
  if (Find(name)) throw UserError(FormTitle(*this) + " has two controls named " + name);
  // controls_ is a deque, so adding to its end keeps earlier Control references and Find's
  // pointers valid.
  Control& control = controls_.emplace_back();
  control.Name = std::move(name);
  control.Kind = kind;
  control.Caption = std::move(caption);
  return control;
}

// Linear search by name. It returns null when no control matches.
Control* Form::Find(std::string_view name) {
  for (Control& control : controls_)
    if (control.Name == name) return &control;
  return nullptr;
}

Control& Form::operator[](std::string_view name) {
  if (Control* control = Find(name)) return *control;
  throw UserError(FormTitle(*this) + " has no control named " + std::string(name));
}

// The const lookup reuses the non-const one; the lookup itself changes nothing.
const Control& Form::operator[](std::string_view name) const { return const_cast<Form&>(*this)[name]; }

void Form::Show() {
  auto& forms = app_.forms_;
  // Moves the form to the end of the list, so it becomes the active form even when it was already
  // visible.
  forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
  forms.push_back(this);
  // "show" is logged only on a change from hidden. A repeated Show still runs OnShow again.
  if (!visible_) TheUser().Log.push_back("show " + Name);
  visible_ = true;
  RunHandler(OnShow);
  // OnShow may hide the form again; the backend then never hears it was shown.
  if (visible_) Backend::Shown(*this);
}

void Form::Hide() {
  // Hiding an already hidden form neither logs nor reaches the backend.
  if (visible_) TheUser().Log.push_back("hide " + Name);
  const bool was = visible_;
  visible_ = false;
  if (was) Backend::Hidden(*this);
}

void Form::Close() {
  RunHandler(OnClose);
  // Closing a modal form that has no result yet counts as Cancel. OnClose may set ModalResult
  // first to choose another result.
  if (modal_ && ModalResult == Result::None) ModalResult = Result::Cancel;
  Hide();
}

Result Form::ShowModal() {
  // ShowModal cannot be nested on the same form.
  if (modal_) throw UserError(FormTitle(*this) + " is already shown modally");
  ModalResult = Result::None;
  modal_ = true;
  // This guard runs on every way out, including an exception from a handler or the message loop.
  // It clears modal_ before Hide, so Hide never meets a form still marked modal, and tells the
  // backend last.
  struct EndModal {
    Form& form;
    ~EndModal() {
      form.modal_ = false;
      form.Hide();
      Backend::ModalEnded(form);
    }
  } end{*this};
  Show();
  Backend::ModalStarted(*this);
  while (ModalResult == Result::None && visible_) app_.ProcessMessages();
  if (ModalResult == Result::None) ModalResult = Result::Cancel;  // hidden by a handler
  return ModalResult;
}

void Form::Repaint() { Backend::Repaint(*this); }

// Overwrites the bounds and label box of each named control. An unknown name throws part way
// through, and the placements before it stay applied.
void Form::LayOut(std::initializer_list<Placement> placements) {
  for (const Placement& p : placements) {
    Control& c = (*this)[p.Name];
    c.Left = p.Bounds.Left;
    c.Top = p.Bounds.Top;
    c.Width = p.Bounds.Width;
    c.Height = p.Bounds.Height;
    c.LabelBox = p.Label;
  }
}

namespace {

// Sizes of the automatic layout, for the default font.
constexpr int kMargin = 8, kGap = 8, kLabelWidth = 120, kFieldWidth = 240, kLineHeight = 13;

// A control counts as placed when Left or Top is non-zero. One put deliberately at 0,0 counts as
// unplaced and gets moved.
bool Placed(const Control& c) { return c.Left || c.Top; }

bool HasLabelBeside(const Control& c) {
  using K = ControlKind;
  // Labels, buttons, check boxes, menu items and group boxes show their own caption and never get
  // a separate label beside them.
  return !c.Label.empty() && !IsOneOf(c.Kind, {K::Label, K::Button, K::CheckBox, K::MenuItem, K::GroupBox});
}

int LineCount(const std::string& text) {
  int lines = 1;
  // Counts newlines plus one, so "a\nb\n" gives 3 lines.
  for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) ++lines;
  return lines;
}

// The size a control of this kind gets when its form does not say.
Box DefaultSize(const Control& c) {
  using K = ControlKind;
  switch (c.Kind) {
    case K::Label:
      // A label spans the label column, the gap and the field: 120 + 8 + 240 = 368 pixels wide, 13
      // pixels per line.
      return {0, 0, kLabelWidth + kGap + kFieldWidth, kLineHeight * LineCount(c.Caption)};
    case K::Memo:
      return {0, 0, kFieldWidth, 60};
    case K::RichEdit:
      return {0, 0, kLabelWidth + kGap + kFieldWidth, 160};
    case K::ListBox:
      return {0, 0, kFieldWidth, 80};
    case K::ListView:
      return {0, 0, kLabelWidth + kGap + kFieldWidth, 120};
    case K::Button:
      return {0, 0, 75, 25};
    case K::CheckBox:
      return {0, 0, kLabelWidth + kGap + kFieldWidth, 17};
    case K::ProgressBar:
      return {0, 0, kFieldWidth, 17};
    case K::UpDown:
      return {0, 0, 17, 21};
    case K::Edit:
    case K::ComboBox:
    case K::HotKey:
    case K::FileEdit:
      return {0, 0, kFieldWidth, 21};
    case K::MenuItem:
    case K::GroupBox:
      break;
  }
  // Menu items and group boxes get an empty box; the layout never sizes them.
  return {};
}

}  // namespace

void Form::LayOutUnplaced() {
  using K = ControlKind;
  int top = kMargin, right = 0, bottom = 0;
  // When any control has a label beside it, fields start at 8 + 120 + 8 = 136; otherwise they
  // start at the 8-pixel margin.
  const bool anyLabel = std::any_of(controls_.begin(), controls_.end(), HasLabelBeside);
  const int fieldLeft = anyLabel ? kMargin + kLabelWidth + kGap : kMargin;
  std::vector<Control*> buttons;
  for (Control& c : controls_) {
    // The first pass measures the hand-placed controls, so automatic stacking starts 8 pixels
    // below their lowest edge.
    if (Placed(c)) {
      right = std::max({right, c.Left + c.Width, c.LabelBox.Right()});
      bottom = std::max({bottom, c.Top + c.Height, c.LabelBox.Bottom()});
    }
  }
  if (bottom) top = bottom + kGap;
  for (Control& c : controls_) {
    // Menu items and group boxes are never placed here. Up-downs wait for the pass that puts them
    // beside their edit.
    if (Placed(c) || IsOneOf(c.Kind, {K::MenuItem, K::GroupBox, K::UpDown})) continue;
    const Box size = DefaultSize(c);
    // Only a width or height still at zero takes the default, so a size set by hand survives.
    if (!c.Width) c.Width = size.Width;
    if (!c.Height) c.Height = size.Height;
    // Buttons are collected and placed afterwards in one row below all the stacked controls.
    if (c.Kind == K::Button) {
      buttons.push_back(&c);
      continue;
    }
    c.Left = HasLabelBeside(c) || IsOneOf(c.Kind, {K::Edit, K::Memo, K::ComboBox, K::ListBox, K::HotKey,
                                                   K::FileEdit, K::ProgressBar})
                 ? fieldLeft
                 : kMargin;
    c.Top = top;
    // The label box starts 4 pixels below the field's top, so one line of text lines up with a
    // 21-pixel field.
    if (HasLabelBeside(c)) c.LabelBox = {kMargin, top + 4, kLabelWidth, kLineHeight * LineCount(c.Label)};
    // Each row advances by the taller of control and label plus the gap. A 21-high edit with a
    // one-line label moves top down by 29.
    top += std::max(c.Height, c.LabelBox.Height) + kGap;
  }
  // An up-down sits at the right end of its edit, which leaves it room.
  for (Control& c : controls_) {
    if (c.Kind != K::UpDown || Placed(c)) continue;
    const Box size = DefaultSize(c);
    c.Width = c.Width ? c.Width : size.Width;
    Control* buddy = Find(c.Associate);
    if (!buddy) continue;
    c.Height = buddy->Height;
    // The edit gives up room for the up-down but keeps at least its width. A 240-wide edit next to
    // a 17-wide up-down shrinks to 223, and the up-down sits at the edit's Left + 223. An up-down
    // whose Associate names no control stays at 0,0.
    buddy->Width = std::max(buddy->Width - c.Width, c.Width);
    c.Left = buddy->Left + buddy->Width;
    c.Top = buddy->Top;
  }
  int left = kMargin;
  // Buttons run left to right 8 pixels apart. The row takes the height of the first button.
  for (Control* b : buttons) {
    b->Left = left;
    b->Top = top;
    left += b->Width + kGap;
  }
  if (!buttons.empty()) top += buttons.front()->Height + kGap;
  // The extent is measured again over all controls, now including the ones just placed.
  for (const Control& c : controls_) {
    right = std::max({right, c.Left + c.Width, c.LabelBox.Right()});
    bottom = std::max({bottom, c.Top + c.Height, c.LabelBox.Bottom()});
  }
  // The client size is set only where it is still zero: the extent plus the margin, at least 200
  // by 60.
  if (!ClientWidth) ClientWidth = std::max(right + kMargin, 200);
  if (!ClientHeight) ClientHeight = std::max(bottom + kMargin, 60);
}

// --- Layout checks

namespace {

// Empty boxes never overlap, and boxes that only touch at an edge do not count.
bool Overlap(const Box& a, const Box& b) {
  return !a.Empty() && !b.Empty() && a.Left < b.Right() && b.Left < a.Right() && a.Top < b.Bottom() &&
         b.Top < a.Bottom();
}

// Edges may touch: a box exactly filling the outer box is inside.
bool Inside(const Box& inner, const Box& outer) {
  return inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right() <= outer.Right() &&
         inner.Bottom() <= outer.Bottom();
}

// For example, "8,30 240x21".
std::string Describe(const Box& b) {
  return std::to_string(b.Left) + "," + std::to_string(b.Top) + " " + std::to_string(b.Width) + "x" +
         std::to_string(b.Height);
}

// The text as a caption shows it: "&&" as "&", a lone "&" marks the next letter.
std::string ShownCaption(const std::string& caption) {
  // "&&File" shows as "&File" and "&File" as "File". A lone "&" at the very end is kept.
  std::string shown;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&' && i + 1 < caption.size()) ++i;
    shown += caption[i];
  }
  return shown;
}

std::vector<std::string> Lines(const std::string& text) {
  // Starts with one empty line, so empty text gives one line. "a\r\nb" gives "a" and "b".
  std::vector<std::string> lines(1);
  for (char c : text) {
    if (c == '\n')
      lines.emplace_back();
    else if (c != '\r')
      lines.back() += c;
  }
  return lines;
}

}  // namespace

std::vector<std::string> LayoutProblems(Form& form) {
  using K = ControlKind;
  std::vector<std::string> problems;
  struct Piece {
    std::string what;
    Box box;
    const Control* control;
    bool isLabel;
  };
  std::vector<Piece> pieces;
  for (const Control& c : form.Controls()) {
    // Menu items and hidden controls take no part in any check.
    if (c.Kind == K::MenuItem || !c.Visible) continue;
    pieces.push_back({c.Name, c.Bounds(), &c, false});
    if (HasLabelBeside(c)) pieces.push_back({"label of " + c.Name, c.LabelBox, &c, true});
  }
  const Box client{0, 0, form.ClientWidth, form.ClientHeight};
  for (const Piece& p : pieces) {
    // A piece with no place is reported once and skips the containment checks. Overlap ignores
    // empty boxes, so it cannot cause overlap reports either.
    if (p.box.Empty()) {
      problems.push_back(p.what + " has no place");
      continue;
    }
    if (!Inside(p.box, client)) problems.push_back(p.what + " (" + Describe(p.box) + ") lies outside the client area");
    const std::string& group = p.control->Group;
    if (!group.empty()) {
      const Control* frame = form.Find(group);
      // Below the frame's caption line, inside its edges.
      const Box inner = frame ? Box{frame->Left + 2, frame->Top + 14, frame->Width - 4, frame->Height - 16} : Box{};
      // Reported when the named group is missing or is some other kind of control.
      if (!frame || frame->Kind != K::GroupBox)
        problems.push_back(p.what + " sits in " + group + ", which is no group box");
      else if (!Inside(p.box, inner))
        problems.push_back(p.what + " (" + Describe(p.box) + ") lies outside its group " + group);
    }
  }
  // Every pair is compared once. A frame is exempt from overlap with its own members and with
  // their labels. A control's own label is not exempt from overlapping it.
  for (size_t i = 0; i < pieces.size(); ++i)
    for (size_t j = i + 1; j < pieces.size(); ++j) {
      const Piece& a = pieces[i];
      const Piece& b = pieces[j];
      const bool aFrame = !a.isLabel && a.control->Kind == K::GroupBox;
      const bool bFrame = !b.isLabel && b.control->Kind == K::GroupBox;
      if ((aFrame && b.control->Group == a.control->Name) || (bFrame && a.control->Group == b.control->Name))
        continue;
      if (Overlap(a.box, b.box)) problems.push_back(a.what + " and " + b.what + " overlap");
    }
  // Captions that do not fit, measured in the form's font.
  constexpr int kCheckMark = 20, kButtonPadding = 8, kLabelLine = 13;
  auto fits = [&](const std::string& what, const std::string& text, const Box& box, int padding, bool bold,
                  bool lines) {
    if (text.empty()) return;
    const std::vector<std::string> all = Lines(text);
    for (const std::string& line : all) {
      // Without a screen TextWidth gives -1, which skips the width check; only the line count is
      // then checked.
      const int width = Backend::TextWidth(form, line, bold);
      if (width >= 0 && width + padding > box.Width)
        problems.push_back(what + " \"" + line + "\" needs " + std::to_string(width + padding) + " pixels, has " +
                           std::to_string(box.Width));
    }
    // Only labels check lines, at 13 pixels each. Three lines in a 26-high box give "needs 3
    // lines, has room for 2".
    if (lines && static_cast<int>(all.size()) * kLabelLine > box.Height)
      problems.push_back(what + " needs " + std::to_string(all.size()) + " lines, has room for " +
                         std::to_string(box.Height / kLabelLine));
  };
  for (const Control& c : form.Controls()) {
    if (!c.Visible) continue;
    if (HasLabelBeside(c)) fits("label of " + c.Name, c.Label, c.LabelBox, 0, false, true);
    switch (c.Kind) {
      case K::Label:
        // Word-wrapped and markup labels are not measured, since the text shown may not match the
        // lines counted.
        if (!c.WordWrap && !c.Markup) fits(c.Name, ShownCaption(c.Caption), c.Bounds(), 0, c.Bold, true);
        break;
      case K::Button:
        // Buttons allow 8 pixels of padding, check boxes 20 for the mark, and group boxes 16.
        fits(c.Name, ShownCaption(c.Caption), c.Bounds(), kButtonPadding, c.Bold, false);
        break;
      case K::CheckBox:
        fits(c.Name, ShownCaption(c.Caption), c.Bounds(), kCheckMark, c.Bold, false);
        break;
      case K::GroupBox:
        fits(c.Name, ShownCaption(c.Caption), c.Bounds(), 2 * kGap, c.Bold, false);
        break;
      default:
        break;
    }
  }
  return problems;
}

// An unknown control name throws UserError through operator[].
std::string ShownText(Form& form, std::string_view control) { return Backend::ShownText(form, form[control]); }

// --- Application

Application::Application() : Title(platform::ChangeFileExt(platform::ExtractFileName(platform::ExecutableFileName()), "")) {
  // Title is the program's file name without its extension. Started then routes message boxes to
  // the backend.
  Backend::Started(*this);
}

// Forms the application owns are freed with it, last created first.
Application::~Application() { FreeOwnedForms(); }

Form* Application::ActiveForm() {
  // Searches from the end of the list, so the most recently shown visible form wins. It returns
  // null when none is visible.
  for (auto it = forms_.rbegin(); it != forms_.rend(); ++it)
    if ((*it)->Visible()) return *it;
  return nullptr;
}

// The application takes ownership. The returned reference stays valid until FreeOwnedForms.
Form& Application::Own(std::unique_ptr<Form> form) { return *owned_.emplace_back(std::move(form)); }

void Application::FreeOwnedForms() {
  // Last created first, as an owner frees its components; a form's destroy handler may look at
  // the others.
  while (!owned_.empty()) owned_.pop_back();
}

Application& App() {
  // Made on first call. Each Form's constructor calls this, so the first form creates the
  // application.
  static Application application;
  return application;
}

// --- User

std::string DescribeAction(const UserAction& action) {
  // For example, "type \"abc\" into Edit1" or "select row 2 of ComboBox1".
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
  // Queuing any action marks the user as installed, so message boxes from then on are answered
  // from the queue.
  installed_ = true;
  // The Meanwhile flag applies to this action only and is reset for the next.
  action.Meanwhile = std::exchange(meanwhile_, false);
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

User& User::Meanwhile() {
  meanwhile_ = true;
  return *this;
}

// Clearing also marks the user as installed and forgets the recorded boxes and log.
void User::Clear() {
  installed_ = true;
  meanwhile_ = false;
  actions_.clear();
  Boxes.clear();
  Log.clear();
}

UserAction User::Next(const std::string& waiting) {
  while (!actions_.empty() && actions_.front().Meanwhile) actions_.pop_front();
  // An empty queue fails with a message naming what waits.
  if (actions_.empty()) throw UserError(waiting + " waits for a user action, but none is left");
  UserAction action = std::move(actions_.front());
  actions_.pop_front();
  return action;
}

bool User::NextMeanwhile(UserAction& action) {
  // Takes the front action only when it is flagged Meanwhile, and otherwise leaves the queue
  // unchanged.
  if (actions_.empty() || !actions_.front().Meanwhile) return false;
  action = std::move(actions_.front());
  actions_.pop_front();
  return true;
}

platform::MsgResult User::AnswerBox(const platform::MessageBoxRequest& box) {
  // Every box is recorded in Boxes and the log, even when no test is installed and the console
  // answers it.
  Boxes.push_back(box);
  Log.push_back("box " + box.caption + ": " + box.text);
  if (!installed_) return platform::ConsoleMessageBox(box);
  const std::string title = "message box " + Quoted(box.text);
  UserAction action = Next(title);
  // The next action must be an answer that matches the box's buttons. For example, Yes to an
  // OK-only box fails with "has no button Yes".
  if (action.Kind != ActionKind::Answer)
    throw UserError(title + " waits for an answer, but the next action is to " + DescribeAction(action));
  if (!AnswerFits(box.buttons, action.Answer))
    throw UserError(title + " has no button " + AnswerName(action.Answer));
  return action.Answer;
}

platform::MsgResult UserBoxResponder(const platform::MessageBoxRequest& box) {
  User& user = TheUser();
  // Without an installed user, boxes go to the console and nothing is recorded.
  return user.Installed() ? user.AnswerBox(box) : platform::ConsoleMessageBox(box);
}

User& OwnUser() {
  static User user;
  return user;
}

User& TheUser() {
  static User* const user = [] {
    // Resolved once, on first call. A program that exports "ZorUiUser" lends its User to this
    // module; otherwise the module uses its own.
    auto lend = reinterpret_cast<UserExportProc>(platform::FindProgramExport("ZorUiUser"));
    return lend ? lend() : &OwnUser();
  }();
  return *user;
}

}  // namespace ui
