/*
 * Tests the help window and the help-button lookup against fixture files in the source tree, each
 * test starting from HostTest's emptied host state with HelpFolderName pointed at those fixtures.
 * They check the window's fixed layout, that a page which cannot be read keeps the old text, the
 * last-match rule of FindHelpButtonIndex, and the whole path from a button's owner and parent to
 * the caption, page and log lines shown.
 */
#include "host/helpscreen.h"

#include <gtest/gtest.h>

#include "host/hosttest.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace host {
namespace {

using test::HostTest;

class HelpScreenTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    // Set after HostTest::SetUp, which clears HelpFolderName; the trailing slash means HelpFolder
    // adds none.
    HelpFolderName = fixtures_;
  }
  const std::string fixtures_ = std::string(ZOR_SOURCE_DIR) + "/host/testdata/helpdata/";
};

TEST_F(HelpScreenTest, WindowHoldsItsControls) {
  TForm28 form;
  EXPECT_EQ(form.Caption, "Help window");
  EXPECT_EQ(form.ClientWidth, 520);
  EXPECT_EQ(form.ClientHeight, 344);
  EXPECT_EQ(form.Position, ui::FormPosition::OwnerCenter);
  EXPECT_EQ(form["Label1"].Caption, "ZOR Dialogue Tool Online Help System v1.0");
  EXPECT_TRUE(form["Label1"].Bold);
  EXPECT_EQ(form["Memo1"].Kind, ui::ControlKind::RichEdit);
  EXPECT_TRUE(form["Memo1"].ReadOnly);
  EXPECT_EQ(form["Button1"].Caption, "Close");
  // A new form stays hidden until Show is called.
  EXPECT_FALSE(form.Visible());
  EXPECT_FALSE(form.BorderIcons);
  EXPECT_EQ(form["Memo1"].Width, 505);
  EXPECT_EQ(form["Memo1"].Height, 265);
  EXPECT_EQ(form["Label1"].Width, 481);
  // An empty list means the LayOut rectangles give nothing the ui library reports as a problem.
  EXPECT_EQ(ui::LayoutProblems(form), std::vector<std::string>{});
}

TEST_F(HelpScreenTest, PageThatCannotBeReadKeepsTheOldOne) {
  TForm28 form;
  form.DisplayHelp("One", "page_one.rtf");
  // The failed read still leaves "Gone" as the caption, while Memo1 keeps page one.
  EXPECT_THROW(form.DisplayHelp("Gone", "absent.rtf"), platform::FileError);
  EXPECT_EQ(form.Caption, "Gone");
  EXPECT_EQ(form["Memo1"].Text, platform::ReadFileBytes(fixtures_ + "page_one.rtf"));
  // Both pages are logged, because DisplayHelp logs before it reads.
  EXPECT_EQ(Log(), LogOf({"Loading help: " + fixtures_ + "page_one.rtf", "Loading help: " + fixtures_ + "absent.rtf"}));
}

// "panel2" shows that case matters; "zero" has a Count of 0 and "absent" has no Count at all, so
// both give -1.
TEST_F(HelpScreenTest, FindHelpButtonIndexTakesTheLastMatch) {
  const platform::IniFile ini(fixtures_ + kHelpDataIniName);
  struct Case {
    const char* section;
    const char* parent;
    int index;
  } cases[] = {
      {"multi", "Panel1", 3}, {"multi", "Panel2", 2}, {"multi", "panel2", -1},
      {"multi", "Panel9", -1}, {"zero", "Panel1", -1}, {"absent", "Panel1", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(FindHelpButtonIndex(ini, c.section, c.parent), c.index) << c.section << " " << c.parent;
}

TEST_F(HelpScreenTest, HelpButtonShowsThePageOfItsWindowAndPanel) {
  struct Case {
    const char* owner;
    const char* parent;
    const char* caption;  // nullptr: nothing shown, nothing logged
    const char* file;
    const char* section;
  } cases[] = {
      {"SingleForm", "Panel1", "Page one", "page_one.rtf", "single"},
      {"MultiForm", "Panel1", "First panel again", "page_two.rtf", "multi"},
      {"MultiForm", "Panel2", "Second panel", "page_two.rtf", "multi"},
      // No entry matches: the keys of entry -1 are read.
      {"ZeroForm", "Panel1", "Fell through", "page_one.rtf", "zero"},
      {"OtherForm", "Panel1", nullptr, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    // Each case starts with an empty log and a cleared log failure, so Log() holds only this
    // click's lines.
    ResetDebugLogFailure();
    platform::WriteFileBytes(DebugLogFileName, "");
    TForm28 window;
    // Form28 points at a local window for this click only and is reset before that window leaves
    // scope.
    Form28 = &window;
    HelpButtonClick({c.owner, c.parent});
    Form28 = nullptr;
    // "OtherForm" has no entry in the main section, so the click returns before it logs or shows
    // anything.
    if (!c.caption) {
      EXPECT_FALSE(window.Visible()) << c.owner;
      EXPECT_EQ(Log(), "") << c.owner;
      continue;
    }
    EXPECT_TRUE(window.Visible()) << c.owner;
    EXPECT_EQ(window.Caption, c.caption);
    EXPECT_EQ(window["Memo1"].Text, platform::ReadFileBytes(fixtures_ + c.file)) << c.owner << " " << c.parent;
    EXPECT_EQ(Log(), LogOf({std::string("Finding help in section: ") + c.section,
                            "Loading help: " + fixtures_ + c.file}));
  }
}

TEST_F(HelpScreenTest, HelpButtonWithoutTheApplicationsWindowShowsNothing) {
  HelpButtonClick({"SingleForm", "Panel1"});
  // With Form28 null, the section is still looked up and logged, but no page is loaded.
  EXPECT_EQ(Log(), LogOf({"Finding help in section: single"}));
}

TEST_F(HelpScreenTest, ShippedHelpDataLeadsToItsPage) {
  // Given without a trailing slash, so HelpFolder adds one.
  HelpFolderName = std::string(ZOR_SOURCE_DIR) + "/share/helpdata";
  TForm28 window;
  Form28 = &window;
  HelpButtonClick({"plgwnd", "Panel1"});
  Form28 = nullptr;
  EXPECT_EQ(window.Caption, "Help: plug-ins and zormake");
  const std::string page = window["Memo1"].Text;
  // rfind with position 0 matches only at the start, so this checks that the page begins with the
  // RTF header.
  EXPECT_EQ(page.rfind("{\\rtf1", 0), 0u);
  EXPECT_NE(page.find("https://zormake.example.org/help/formats"), std::string::npos);
}

}  // namespace
}  // namespace host
