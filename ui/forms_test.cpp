/*
 * Tests of the headless backend, driven through the shared User: each test queues actions on
 * TheUser(), then runs ShowModal or a message loop that plays them against the form on top, and
 * checks the controls' data, ShownText, the handlers' recorded events and the User's Log and
 * Boxes. TDemo is a dialog whose handlers append to events and whose OK button stores the answers
 * of its message box. The fixture clears the user before and after each test, which also marks it
 * as driven by a test, so a wait with an empty queue throws UserError instead of hanging.
 */
#include "ui/forms.h"

#include <gtest/gtest.h>

#include "platform/errors.h"

namespace ui {
namespace {

using platform::MsgButtons;
using platform::MsgResult;
using Strings = std::vector<std::string>;

// A small dialog: a name, a check box, a choice, a list, OK and Cancel.
class TDemo : public Form {
 public:
  // With Edit1 empty, Button1 shows a Yes/No warning box instead of closing; Button2 closes with
  // Cancel through its ModalResult alone; Hidden and Disabled exist so that clicks on them can
  // fail.
  TDemo() : Form("Demo", "Demo dialog") {
    Add(ControlKind::Edit, "Edit1").Label = "Name:";
    Add(ControlKind::CheckBox, "CheckBox1", "Tick me");
    Control& combo = Add(ControlKind::ComboBox, "ComboBox1");
    combo.Items = {"one", "two", "three"};
    // The handlers read Text when they run, so each event shows the text as the action left it.
    combo.OnClick = [this] { events.push_back("click " + (*this)["ComboBox1"].Text); };
    combo.OnChange = [this] { events.push_back("change " + (*this)["ComboBox1"].Text); };
    Add(ControlKind::ListView, "ListView1").Rows = {{"Node1", "0"}, {"Node2", "1"}};
    (*this)["ListView1"].OnClick = [this] { events.push_back("row " + std::to_string((*this)["ListView1"].ItemIndex)); };
    Add(ControlKind::Memo, "Memo1").OnKeyUp = [this](int key) { events.push_back("key " + std::to_string(key)); };
    Control& page = Add(ControlKind::RichEdit, "RichEdit1");
    page.Text = "{\\rtf1 see http://a.example/x here}";
    page.OnURLClick = [this](const std::string& link) { events.push_back("link " + link); };
    Add(ControlKind::Button, "Button1", "OK").OnClick = [this] { Button1Click(); };
    Add(ControlKind::Button, "Button2", "Cancel").ModalResult = Result::Cancel;
    Add(ControlKind::Button, "Hidden").Visible = false;
    Add(ControlKind::Button, "Disabled").Enabled = false;
  }
  // An empty name keeps the dialog open and stores the box's answer; any name sets Ok, which ends
  // ShowModal.
  void Button1Click() {
    if ((*this)["Edit1"].Text.empty()) {
      answers.push_back(platform::ShowMessageBox("Name missing", "Demo", platform::MsgIcon::Warning, MsgButtons::YesNo));
      return;
    }
    ModalResult = Result::Ok;
  }
  Strings events;
  std::vector<MsgResult> answers;
};

class FormsTest : public ::testing::Test {
 protected:
  // Clear empties what an earlier test left queued and makes Installed true.
  void SetUp() override { user.Clear(); }
  void TearDown() override { user.Clear(); }
  User& user = TheUser();
};

TEST_F(FormsTest, ModalFormTakesTheQueuedActionsInOrder) {
  TDemo form;
  // Select ComboBox1 1 sets Text to "two" and runs click then change; typing "typed" then sets
  // ItemIndex back to -1 and runs change again.
  user.Type("Edit1", "Bob").Click("CheckBox1").Select("ComboBox1", 1).Type("ComboBox1", "typed").Select("ListView1", 1)
      .ReleaseKey("Memo1", 13)
      .Inspect([](Form& f) {
        EXPECT_EQ(f.Name, "Demo");
        EXPECT_TRUE(f.Visible());
        EXPECT_EQ(f["Edit1"].Text, "Bob");
        EXPECT_TRUE(f["CheckBox1"].Checked);
        EXPECT_EQ(f["ComboBox1"].ItemIndex, -1);
        // The window shows what the data holds.
        EXPECT_EQ(ShownText(f, "Edit1"), "Bob");
        EXPECT_EQ(ShownText(f, "ComboBox1"), "typed");
        EXPECT_EQ(ShownText(f, "ListView1"), "Node2");
      })
      .Click("Button1");
  EXPECT_EQ(form.ShowModal(), Result::Ok);
  EXPECT_FALSE(form.Visible());
  // Edit1, CheckBox1 and the final Button1 click record nothing: the check box has no handler and
  // Button1 only sets Ok because Edit1 holds "Bob".
  EXPECT_EQ(form.events, (Strings{"click two", "change two", "change typed", "row 1", "key 13"}));
  EXPECT_EQ(form["ComboBox1"].Text, "typed");
  EXPECT_EQ(user.Log, (Strings{"show Demo", "hide Demo"}));
  EXPECT_EQ(user.Pending(), 0u);
}

TEST_F(FormsTest, WhatHandlersWriteIsWhatTheWindowShows) {
  TDemo form;
  // The handler writes the data directly; the Inspect after it checks that the shown text follows.
  form["Button1"].OnClick = [&form] {
    form["Edit1"].Text = "from the handler";
    form["Memo1"].Text = "two\r\nlines";
    form["ComboBox1"].Items = {"x", "y"};
    form["ComboBox1"].ItemIndex = 1;
    form["ComboBox1"].Text = "y";
    form["CheckBox1"].Caption = "Changed";
    form.Caption = "New caption";
  };
  user.Click("Button1")
      .Inspect([](Form& f) {
        EXPECT_EQ(ShownText(f, "Edit1"), "from the handler");
        EXPECT_EQ(ShownText(f, "Memo1"), "two\r\nlines");
        EXPECT_EQ(ShownText(f, "ComboBox1"), "y");
        EXPECT_EQ(ShownText(f, "CheckBox1"), "Changed");
      })
      .Select("ComboBox1", 0)
      .Inspect([](Form& f) { EXPECT_EQ(f["ComboBox1"].Text, "x"); })
      .Close();
  // The close box on a modal form without a result ends it with Cancel.
  EXPECT_EQ(form.ShowModal(), Result::Cancel);
}

TEST_F(FormsTest, AutomaticLayoutGivesEveryControlItsOwnPlace) {
  TDemo form;
  form.Add(ControlKind::UpDown, "UpDown1").Associate = "Edit1";
  form.LayOutUnplaced();
  EXPECT_EQ(LayoutProblems(form), Strings{});
  EXPECT_GT(form.ClientWidth, 0);
  EXPECT_GT(form.ClientHeight, 0);
  // The up-down is placed right against the end of its associated edit.
  EXPECT_EQ(form["UpDown1"].Left, form["Edit1"].Left + form["Edit1"].Width);
}

TEST_F(FormsTest, LayoutProblemsNameWhatAUserWouldSeeWrong) {
  Form form("F", "");
  form.ClientWidth = 200;
  form.ClientHeight = 100;
  form.Add(ControlKind::GroupBox, "Group", "Frame");
  form.Add(ControlKind::Edit, "InGroup").Group = "Group";
  form.Add(ControlKind::Edit, "Outside");
  form.Add(ControlKind::Edit, "Beside").Label = "Label";
  form.Add(ControlKind::Button, "Hidden").Visible = false;
  form.Add(ControlKind::Button, "Unplaced");
  // Outside ends at 150+60=210 across and 80+21=101 down, past the 200x100 client area; Group
  // spans 8..58 down and Beside with its label sits at 52..73, so all three overlap; Hidden is not
  // checked and Unplaced was given no place.
  form.LayOut({{"Group", {8, 8, 100, 50}},
               {"InGroup", {12, 24, 90, 21}},
               {"Outside", {150, 80, 60, 21}},
               {"Beside", {60, 52, 40, 21}, {8, 52, 60, 13}},
               {"Hidden", {12, 24, 90, 21}}});
  EXPECT_EQ(LayoutProblems(form), (Strings{"Outside (150,80 60x21) lies outside the client area",
                                           "Unplaced has no place", "Group and Beside overlap",
                                           "Group and label of Beside overlap", "Beside and label of Beside overlap"}));
  // InGroup now ends at 50+21=71, below the group's bottom at 8+50=58.
  form["InGroup"].Top = 50;
  EXPECT_EQ(LayoutProblems(form)[0], "InGroup (12,50 90x21) lies outside its group Group");
}

TEST_F(FormsTest, ButtonResultOrCloseBoxEndsTheModalLoop) {
  struct Case {
    const char* name;
    std::function<void(User&)> queue;
    Result result;
  } cases[] = {
      {"cancel button", [](User& u) { u.Click("Button2"); }, Result::Cancel},
      {"close box", [](User& u) { u.Close(); }, Result::Cancel},
      {"ok", [](User& u) { u.Type("Edit1", "x").Click("Button1"); }, Result::Ok},
  };
  for (const Case& c : cases) {
    // A fresh form for each case, since the one before is closed.
    TDemo form;
    c.queue(user);
    EXPECT_EQ(form.ShowModal(), c.result) << c.name;
    EXPECT_FALSE(form.Visible()) << c.name;
  }
}

TEST_F(FormsTest, WaitingWithNoActionLeftFailsInsteadOfHanging) {
  TDemo form;
  // After the typing, ShowModal waits again with nothing queued.
  user.Type("Edit1", "Bob");
  try {
    form.ShowModal();
    FAIL() << "no failure";
  } catch (const UserError& e) {
    EXPECT_STREQ(e.what(), "form Demo (\"Demo dialog\") waits for a user action, but none is left");
  }
  // The UserError still hides the form and ends its modal state.
  EXPECT_FALSE(form.Visible());
  EXPECT_FALSE(form.Modal());
}

// Outside tests nobody queues answers: a box goes to the console and takes the default answer.
TEST_F(FormsTest, WithoutATestDrivingTheUserBoxesGoToTheConsole) {
  // Creates the application first, then saves the current responder so that the end of the test
  // can restore it.
  App();
  platform::MessageBoxResponder previous = platform::SetMessageBoxResponder(UserBoxResponder);
  // No test drives the user now: boxes print to stderr and take their default answer, Yes for
  // YesNo and Ok for a single button.
  user.Uninstall();
  ::testing::internal::CaptureStderr();
  const MsgResult yes = platform::ShowMessageBox("Really?", "Demo", platform::MsgIcon::Question, MsgButtons::YesNo);
  const MsgResult ok = platform::ShowMessageBox("Done.", "Demo");
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(yes, MsgResult::Yes);
  EXPECT_EQ(ok, MsgResult::Ok);
  EXPECT_EQ(printed, "[Demo] Really?\n[Demo] Done.\n");
  EXPECT_TRUE(user.Boxes.empty());
  user.Clear();  // a test drives the user again
  EXPECT_TRUE(user.Installed());
  // Driven again with an empty queue, a box has no answer to take.
  EXPECT_THROW(platform::ShowMessageBox("Unanswered", "Demo"), UserError);
  platform::SetMessageBoxResponder(previous);
}

TEST_F(FormsTest, MessageBoxesTakeTheirAnswersFromTheQueue) {
  TDemo form;
  // Each Button1 click with an empty name shows one box and takes the next Answer, No and then
  // Yes, and the dialog stays open until Close ends it with Cancel.
  user.Click("Button1").Answer(MsgResult::No).Click("Button1").Answer(MsgResult::Yes).Close();
  EXPECT_EQ(form.ShowModal(), Result::Cancel);
  EXPECT_EQ(form.answers, (std::vector<MsgResult>{MsgResult::No, MsgResult::Yes}));
  ASSERT_EQ(user.Boxes.size(), 2u);
  EXPECT_EQ(user.Boxes[0].text, "Name missing");
  EXPECT_EQ(user.Boxes[0].icon, platform::MsgIcon::Warning);
  EXPECT_EQ(user.Log, (Strings{"show Demo", "box Demo: Name missing", "box Demo: Name missing", "hide Demo"}));
}

TEST(UserWithoutTest, MessageBoxesGoToTheConsoleWithTheirDefaultAnswer) {
  // A User of its own, not the shared one, starts uninstalled; a console box is still written to
  // its Log.
  User person;
  EXPECT_FALSE(person.Installed());
  ::testing::internal::CaptureStderr();
  const MsgResult answer = person.AnswerBox({"Confirm", "Keep it?", platform::MsgIcon::Question, MsgButtons::YesNo});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[Confirm] Keep it?\n");
  EXPECT_EQ(answer, MsgResult::Yes);
  EXPECT_EQ(person.Log, Strings{"box Confirm: Keep it?"});
  person.Clear();
  EXPECT_TRUE(person.Installed());
  EXPECT_THROW(person.AnswerBox({"Confirm", "Keep it?", platform::MsgIcon::Question, MsgButtons::YesNo}), UserError);
}

TEST_F(FormsTest, LinkClickHandsTheLinkTextToTheRichEdit) {
  // Actions are queued before the form exists; they are only taken once ShowModal runs.
  user.ClickLink("RichEdit1", "http://a.example/x").Click("Button2");
  TDemo form;
  EXPECT_EQ(form.ShowModal(), Result::Cancel);
  EXPECT_EQ(form.events, Strings{"link http://a.example/x"});
}

TEST_F(FormsTest, ActionsThatCannotBeCarriedOutFail) {
  struct Case {
    std::function<void(User&)> queue;
    const char* error;
  } cases[] = {
      {[](User& u) { u.Click("Hidden"); }, "cannot click Hidden on form Demo (\"Demo dialog\"): it is hidden"},
      {[](User& u) { u.Click("Disabled"); }, "cannot click Disabled on form Demo (\"Demo dialog\"): it is disabled"},
      {[](User& u) { u.Type("Button1", "x"); },
       "cannot type \"x\" into Button1 on form Demo (\"Demo dialog\"): it is a button"},
      {[](User& u) { u.Select("ComboBox1", 3); }, "cannot select row 3 of ComboBox1: it has 3 rows"},
      {[](User& u) { u.ClickLink("RichEdit1", "http://b.example/"); },
       "cannot click link \"http://b.example/\" in RichEdit1: it shows no such link"},
      {[](User& u) { u.ClickLink("Button1", "x"); },
       "cannot click link \"x\" in Button1 on form Demo (\"Demo dialog\"): it is a button"},
      {[](User& u) { u.Click("Nothing"); }, "form Demo (\"Demo dialog\") has no control named Nothing"},
      {[](User& u) { u.Answer(MsgResult::Ok); }, "an answer (OK) is next, but form Demo (\"Demo dialog\") shows no message box"},
      {[](User& u) { u.Click("Button1").Click("Button2"); },
       "message box \"Name missing\" waits for an answer, but the next action is to click Button2"},
      {[](User& u) { u.Click("Button1"); }, "message box \"Name missing\" waits for a user action, but none is left"},
      {[](User& u) { u.Click("Button1").Answer(MsgResult::Ok); }, "message box \"Name missing\" has no button OK"},
  };
  for (const Case& c : cases) {
    // A failed case can leave actions queued, so each starts from an empty queue.
    user.Clear();
    TDemo form;
    c.queue(user);
    try {
      form.ShowModal();
      // Every case must end in UserError; a ShowModal that returns is a failure.
      ADD_FAILURE() << "no failure for " << c.error;
    } catch (const UserError& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
  }
}

TEST_F(FormsTest, HandlerFailureIsShownInTheErrorBoxAndTheDialogStaysOpen) {
  TDemo form;
  // The FileError is not a UserError, so it becomes an error box that the queued Answer closes,
  // and the Inspect after it still finds the dialog open.
  form["Button1"].OnClick = [] { throw platform::FileError("Cannot open file \"x\"."); };
  user.Click("Button1").Answer(MsgResult::Ok).Inspect([](Form& f) { EXPECT_TRUE(f.Visible()); }).Close();
  EXPECT_EQ(form.ShowModal(), Result::Cancel);
  ASSERT_EQ(user.Boxes.size(), 1u);
  EXPECT_EQ(user.Boxes[0].caption, App().Title);
  EXPECT_EQ(user.Boxes[0].text, "Cannot open file \"x\".");
  EXPECT_EQ(user.Boxes[0].icon, platform::MsgIcon::Error);
  // The Title is the program's file name without extension.
  EXPECT_EQ(App().Title, "ui_test");
}

TEST_F(FormsTest, OwnMessageLoopAndNestedModalForm) {
  // A modeless window whose loop runs while it is visible; a button opens a modal dialog, which
  // takes the actions until it closes, then the window has them again.
  TDemo window;
  TDemo dialog;
  dialog.Name = "Inner";
  Result inner = Result::None;
  window["Button1"].OnClick = [&] { inner = dialog.ShowModal(); };
  // Button2 hides the window instead of carrying a result, which ends the loop below.
  window["Button2"].ModalResult = Result::None;
  window["Button2"].OnClick = [&] { window.Hide(); };
  user.Click("Button1").Type("Edit1", "in dialog").Click("Button1").Type("Edit1", "in window").Click("Button2");
  window.Show();
  while (window.Visible()) App().ProcessMessages();
  EXPECT_EQ(inner, Result::Ok);
  EXPECT_EQ(dialog["Edit1"].Text, "in dialog");
  EXPECT_EQ(window["Edit1"].Text, "in window");
  EXPECT_EQ(user.Log, (Strings{"show Demo", "show Inner", "hide Inner", "hide Demo"}));
}

TEST_F(FormsTest, AHandlerThatWaitsTakesTheActionsMeantForItsWait) {
  // The handler waits in two steps, dispatching what is pending after each: the actions queued
  // to come meanwhile come then, one a step; one left over when the handler ends is dropped, and
  // a plain action is never taken by such a step.
  TDemo form;
  // The first click records "wait", its first step plays the Select (click two, change two), its
  // second plays the first Inspect, then "done"; the third Meanwhile Inspect is dropped when the
  // plain Click Button1 is taken, whose steps then take nothing.
  form["Button1"].OnClick = [&form] {
    form.events.push_back("wait");
    App().DispatchPending();
    App().DispatchPending();
    form.events.push_back("done");
  };
  user.Click("Button1")
      .Meanwhile()
      .Select("ComboBox1", 1)
      .Meanwhile()
      .Inspect([&form](Form& f) { form.events.push_back("look at " + ShownText(f, "ComboBox1")); })
      .Meanwhile()
      .Inspect([&form](Form&) { form.events.push_back("too late"); })
      .Click("Button1")
      .Click("Button2");
  EXPECT_EQ(form.ShowModal(), Result::Cancel);
  EXPECT_EQ(form.events, (Strings{"wait", "click two", "change two", "look at two", "done", "wait", "done"}));
  EXPECT_EQ(user.Pending(), 0u);
  // Outside a wait with nothing queued for it, a step does nothing.
  App().DispatchPending();
}

TEST_F(FormsTest, OwnedFormsLiveUntilFreedAndRunTheirDestroyHandler) {
  Strings destroyed;
  for (const char* name : {"first", "second"}) {
    // The application keeps the forms; nothing destroys them when the loop ends.
    Form& form = App().Own(std::make_unique<Form>(name, ""));
    form.OnDestroy = [&destroyed, name] { destroyed.push_back(name); };
  }
  EXPECT_EQ(destroyed, Strings{});
  App().FreeOwnedForms();
  // FreeOwnedForms runs the forms' OnDestroy handlers, the form owned last first.
  EXPECT_EQ(destroyed, (Strings{"second", "first"}));
}

TEST_F(FormsTest, FormsTakeTheApplicationsOwnerAtCreation) {
  int skin = 0;
  App().OwnerHandle = 1234;
  App().HostSkinManager = &skin;
  // The form copies the application's owner handle and skin when it is built, so resetting them
  // afterwards leaves the form's values as they were.
  Form form("F", "");
  App().OwnerHandle = 0;
  App().HostSkinManager = nullptr;
  EXPECT_EQ(form.OwnerHandle, 1234u);
  EXPECT_EQ(form.SkinManager, &skin);
  form.Add(ControlKind::Edit, "E");
  // A second control with a name already on the form throws UserError.
  EXPECT_THROW(form.Add(ControlKind::Edit, "E"), UserError);
}

}  // namespace
}  // namespace ui
