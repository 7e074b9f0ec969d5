#pragma once
// Windows and controls as data. A form holds its controls by name, with what they show (captions,
// texts, defaults, ranges, items) and where they sit (positions, sizes, font, groups) as plain
// data, and what they do as handlers, which the form binds to its own methods.
//
// Two backends draw them, chosen by the build. Without a screen (the POSIX build) nothing is
// drawn: a queue of user actions, filled by a test beforehand, stands for the person in front of
// the screen; showing a form modally, and the message loop of a plug-in, take the actions one by
// one and hand each to the form that is shown on top. On Windows each form is a real window of
// standard and common controls made from the same data; modal forms and the plug-ins' loops run
// on the thread's message loop, and a queued action is played as the message that the person's
// input would send to the real control (a click as the control's click, typing as its text and
// change notification, a choice as its selection and notification). Either way, once a test has
// taken over the user (queued an action or cleared it), a loop that waits for the user when the
// queue is empty fails with UserError instead of hanging, and message boxes
// (platform::ShowMessageBox) take their answers from the same queue.
//
// A handler that waits for something outside (a network reply) keeps its windows served by
// calling Application::DispatchPending now and then; a test queues what the person does during
// such a wait with User::Meanwhile.
//
// A form:
//   class TMyForm : public ui::Form {
//    public:
//     TMyForm() : Form("MyForm", "Caption shown") {
//       Add(ui::ControlKind::Edit, "Edit1").Label = "Name:";
//       Add(ui::ControlKind::Button, "Button1", "OK").OnClick = [this] { Button1Click(); };
//     }
//     void Button1Click() {
//       if ((*this)["Edit1"].Text.empty()) platform::ShowMessageBox("Name?", "Caption shown");
//       else ModalResult = ui::Result::Ok;
//     }
//   };
// A test:
//   ui::User& user = ui::TheUser();
//   user.Click("Button1").Answer(platform::MsgResult::Ok).Type("Edit1", "Bob").Click("Button1");
//   TMyForm form;
//   EXPECT_EQ(form.ShowModal(), ui::Result::Ok);
//   EXPECT_EQ(user.Boxes.size(), 1u);         // the box the first click showed
// Inspect(callback) queues a look at the form on top at that moment.
//
// Across a library boundary: each library that links ui has its own Application (its forms), but
// all of them share one User, the program's: a program that exports "ZorUiUser" (a test host
// loading plug-ins) lends its User to every library it loads.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/callconv.h"
#include "platform/msgbox.h"

namespace ui {

// An application window handle, opaque and pointer-wide; 0 for none.
using WindowHandle = std::uintptr_t;

// A user action that the application could not carry out, or a wait for the user with no action
// left: the test is wrong or the form does not behave as the test expects. Never shown in the
// framework's error box; it always ends the loop that waits.
class UserError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The result with which a modal form closes.
enum class Result { None, Ok, Cancel, Yes, No };

enum class ControlKind {
  Label,
  Edit,        // one line of text
  Memo,        // lines of text joined with CR LF
  RichEdit,    // rich text, held as the loaded bytes
  Button,
  CheckBox,
  ComboBox,    // items and an edit field
  ListBox,
  ListView,    // report style: columns, rows of item text and sub-items
  UpDown,      // Min..Max with Position, attached to the edit named in Associate
  HotKey,      // a shortcut in its text form ("Alt+W"); empty for none
  FileEdit,    // a file name with a browse button
  ProgressBar,
  MenuItem,    // an entry of the form's popup menu; one without caption stands for the menu itself
  GroupBox,    // a frame with a caption around the controls whose Group names it
};
const char* ControlKindName(ControlKind kind);

struct Column {
  std::string Caption;
  int Width = 0;
};

// A rectangle in the form's client area, in pixels.
struct Box {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  int Right() const { return Left + Width; }
  int Bottom() const { return Top + Height; }
  bool Empty() const { return Width <= 0 || Height <= 0; }
};

enum class Align { Left, Center, Right };

// One control. Fields that a kind does not use stay at their defaults.
struct Control {
  std::string Name;
  ControlKind Kind = ControlKind::Label;
  std::string Caption;  // label, button, check box and menu item text
  std::string Label;    // the label beside the control; lines joined with CR LF
  std::string Text;     // edits, memos, combo box edit field, hot key, file name
  bool Checked = false;
  std::vector<std::string> Items;              // combo box, list box
  std::vector<Column> Columns;                 // list view
  std::vector<std::vector<std::string>> Rows;  // list view: item text, then the sub-items
  int ItemIndex = -1;                          // the selected item or row; -1 for none
  int Min = 0, Max = 0, Position = 0;          // up-down, progress bar
  std::string Associate;                       // up-down: name of its edit
  // Where it sits; Width and Height alone are a size that the form's automatic layout keeps.
  int Left = 0, Top = 0, Width = 0, Height = 0;
  Box LabelBox;                    // where the label beside it sits
  Align Alignment = Align::Left;   // of a label's text, and of the label beside a control
  std::string Group;               // the group box it sits in; empty for none
  std::string Hint, Filter, DefaultExt;
  bool Visible = true, Enabled = true, ReadOnly = false, Bold = false;
  bool WordWrap = false;    // a label whose text breaks into lines within its width
  bool Markup = false;      // a label whose text holds <b>, <u> and <br> tags
  bool Borderless = false;  // an edit or memo drawn without frame on the form's colour
  bool SaveDialog = false;  // a file edit whose browse button asks for a file to write
  bool QuoteBlanks = false; // a file edit that puts a chosen name with blanks between double quotes

  Box Bounds() const { return {Left, Top, Width, Height}; }
  Result ModalResult = Result::None;  // button: closes a modal form with this result after OnClick

  // A click, also a check box toggled or a row or item picked (after the selection changed).
  std::function<void()> OnClick;
  // The text changed by the user (after it changed), also an item picked in a combo box.
  std::function<void()> OnChange;
  // A key released while the control has the focus.
  std::function<void(int key)> OnKeyUp;
  // A link in a rich edit's text clicked; the link's text.
  std::function<void(const std::string& link)> OnURLClick;
};

enum class FormPosition { Designed, ScreenCenter, OwnerCenter };

// The window's frame: a dialog frame, a single fixed one, or one the user can size.
enum class FormBorder { Dialog, Single, Sizeable };

// One line of a form's layout table: a control, its box and the box of its label.
struct Placement {
  const char* Name;
  Box Bounds;
  Box Label = {};
};

class Backend;

class Application;

class Form {
 public:
  Form(std::string name, std::string caption);
  virtual ~Form();  // runs OnDestroy
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  std::string Name;
  std::string Caption;
  int ClientWidth = 0, ClientHeight = 0;
  FormPosition Position = FormPosition::Designed;
  FormBorder Border = FormBorder::Sizeable;
  bool BorderIcons = true;  // system menu with close box (and minimise box unless a dialog)
  std::string FontName = "Tahoma";
  int FontHeight = -11;     // in pixels; negative: the height of the characters without leading
  int Color = -1;           // background as 0xBBGGRR; -1: the system's dialog colour
  bool ShowHint = false;    // controls' hints show as tool tips
  // The application window and the skin that the form's library was bound to when it was created.
  WindowHandle OwnerHandle = 0;
  void* SkinManager = nullptr;
  // Set by a handler to end ShowModal with this result.
  Result ModalResult = Result::None;

  std::function<void()> OnShow, OnClose, OnDestroy;

  // Adds a control; names are unique within a form.
  Control& Add(ControlKind kind, std::string name, std::string caption = "");
  // The control of that name; UserError naming form and control when there is none.
  Control& operator[](std::string_view name);
  const Control& operator[](std::string_view name) const;
  Control* Find(std::string_view name);
  const std::deque<Control>& Controls() const { return controls_; }
  // Places the named controls and their labels.
  void LayOut(std::initializer_list<Placement> placements);
  // Gives every control without a place one, in a column of labelled rows with the buttons in a
  // row below, and the form a client size that holds them when it has none.
  void LayOutUnplaced();

  // Makes the form visible and the one on top; runs OnShow.
  void Show();
  void Hide();
  // Runs OnClose and hides the form; a modal form without a result closes with Cancel.
  void Close();
  bool Visible() const { return visible_; }
  bool Modal() const { return modal_; }
  // Shows the form and hands it user actions until a result is set or the form is closed, then
  // hides it; the result. A UserError ends it too, the form hidden.
  Result ShowModal();
  // Brings what the window shows up to date with the controls' data now, for a handler that
  // changes them during a long task (a transfer's progress); nothing without a screen.
  void Repaint();

 private:
  friend class Application;
  friend class Backend;
  Application& app_;
  std::deque<Control> controls_;
  bool visible_ = false;
  bool modal_ = false;
  void* native_ = nullptr;  // the backend's window, if it made one
};

// What a user would see wrong in the form's layout: a control or label outside the client area
// or outside its group box, two that overlap, a caption wider than its control (measured with the
// form's font where the backend has one). Empty when none.
std::vector<std::string> LayoutProblems(Form& form);

// What the form's window shows in a control: its text or caption, as the real control holds it
// (the data itself without a screen).
std::string ShownText(Form& form, std::string_view control);

// The forms of one library, its message loop and its error box.
class Application {
 public:
  Application();
  ~Application();  // frees the forms it owns
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // This application's own window handle.
  WindowHandle Handle() const { return reinterpret_cast<WindowHandle>(this); }
  // The host's application window and skin manager that this library's windows belong to.
  WindowHandle OwnerHandle = 0;
  void* HostSkinManager = nullptr;
  // Caption of the framework's error box; the program's file name without extension at start.
  std::string Title;

  // Hands the next user action to the form on top. A handler's failure (other than UserError) is
  // shown in the framework's error box and the loop goes on, as an event handler's error does.
  // UserError when no action is left or the action cannot be carried out.
  void ProcessMessages();
  // Dispatches the messages that are waiting and returns at once, without waiting for any: what
  // a handler calls while it waits for something outside, so that the windows repaint, show
  // progress and take clicks meanwhile. In a test, plays the next queued action when it was
  // queued to come meanwhile (User::Meanwhile), else none.
  void DispatchPending();
  // The visible form shown last; nullptr when none is visible.
  Form* ActiveForm();

  // Takes a form into the application's ownership; it lives until FreeOwnedForms or the end of
  // the application.
  Form& Own(std::unique_ptr<Form> form);
  void FreeOwnedForms();

 private:
  friend class Form;
  friend class Backend;
  std::vector<Form*> forms_;  // every live form, the one shown last at the end
  std::vector<std::unique_ptr<Form>> owned_;
};

// This library's application object. Creating it routes message boxes to TheUser() (through
// UserBoxResponder).
Application& App();
// Answers a box from TheUser() when a test drives it (User::Installed), else on the console.
platform::MsgResult UserBoxResponder(const platform::MessageBoxRequest& box);

enum class ActionKind { Type, Click, Select, ReleaseKey, Close, Answer, Inspect, ClickLink };

struct UserAction {
  ActionKind Kind = ActionKind::Click;
  std::string Control;  // the control's name on the form on top
  std::string Text;     // Type; ClickLink: the link's text
  int Row = -1;         // Select
  int Key = 0;          // ReleaseKey
  platform::MsgResult Answer = platform::MsgResult::Ok;
  std::function<void(Form&)> Check;  // Inspect
  bool Meanwhile = false;            // comes while a handler waits (User::Meanwhile)
};
// How an action reads in error texts: "click Button1", "type \"x\" into Edit1".
std::string DescribeAction(const UserAction& action);

// The person at the screen: the actions a test queued, and what was shown to them.
class User {
 public:
  // Replaces the control's text (and clears a combo box's selection); runs OnChange.
  User& Type(std::string control, std::string text);
  // A button, check box (toggles it) or menu item; runs OnClick.
  User& Click(std::string control);
  // Picks the row of a list view, or the item of a combo box or list box (-1: none); runs
  // OnClick (and OnChange for a combo box).
  User& Select(std::string control, int row);
  User& ReleaseKey(std::string control, int key);
  // A link in a rich edit: the link's text must stand in what it shows; runs OnURLClick.
  User& ClickLink(std::string control, std::string link);
  // The close box of the form on top.
  User& Close();
  // Answers the next message box.
  User& Answer(platform::MsgResult answer);
  // Runs check with the form on top at that moment.
  User& Inspect(std::function<void(Form&)> check);
  // The next action queued comes while the handler of the action before it still runs and waits
  // (Application::DispatchPending plays it), as a person clicks while a transfer goes on. Such
  // actions that no wait took are dropped when the next plain action is taken: their time is
  // over.
  User& Meanwhile();

  // Every message box shown, in order.
  std::vector<platform::MessageBoxRequest> Boxes;
  // What was shown, in order: "show <form name>", "hide <form name>", "box <caption>: <text>".
  std::vector<std::string> Log;

  size_t Pending() const { return actions_.size(); }
  // Forgets the queued actions and what was shown.
  void Clear();
  // True once a test drives this user (queued an action or cleared the queue): message boxes
  // then take their answers from the queue. Outside tests nobody does, and boxes go to the
  // console as a console program's do.
  bool Installed() const { return installed_; }
  // Back to no test driving the user.
  void Uninstall() { installed_ = false; }

  // The next action, for `waiting` (who waits, for the error text); UserError when none is left.
  UserAction Next(const std::string& waiting);
  // Takes the next action when it is one queued with Meanwhile; false otherwise.
  bool NextMeanwhile(UserAction& action);
  // Shows a message box: records it and takes the answer from the queue. A user that no test
  // took over has no queue: the box goes to the console (stderr) with its default answer.
  platform::MsgResult AnswerBox(const platform::MessageBoxRequest& box);

 private:
  User& Queue(UserAction action);
  std::deque<UserAction> actions_;
  bool installed_ = false;
  bool meanwhile_ = false;  // the next action queued comes meanwhile
};

// The program's User when the program exports one as "ZorUiUser", else OwnUser().
User& TheUser();
// This library's own User.
User& OwnUser();

// What a program exports to lend its User to the libraries it loads.
using UserExportProc = User* (*)();

}  // namespace ui
