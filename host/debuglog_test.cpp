/*
 * Tests DebugLog on the HostTest fixture, which points DebugLogFileName at "debug.log" in the
 * fixture's folder_, with no file there at the start. The tests cover appending lines with the
 * fixture's kStamp, writing messages unchanged, reporting a write failure only once, and echoing
 * to the debug window only in debug mode while it is shown.
 */
#include "host/debuglog.h"

#include <gtest/gtest.h>

#include "host/hosttest.h"
#include "platform/exepath.h"
#include "platform/files.h"

namespace host {
namespace {

using test::HostTest;
using test::kStamp;

class DebugLogTest : public HostTest {};

TEST_F(DebugLogTest, FirstLineCreatesTheLogAndLaterLinesAppend) {
  ASSERT_FALSE(platform::FileExists(DebugLogFileName));
  DebugLog("first", kMainAppSender);
  EXPECT_EQ(Log(), std::string(kStamp) + ": first\r\n");
  DebugLog("second", kPluginSender);
  // The sender only decides whether plug-ins hear the line; any sender, and an empty message,
  // still gets a line of its own.
  DebugLog("", "anyone");
  EXPECT_EQ(Log(), LogOf({"first", "second", ""}));
}

TEST_F(DebugLogTest, AnExistingLogFromAnEarlierRunGrows) {
  // The log is opened for appending, so lines from an earlier run stay at the top.
  platform::WriteFileBytes(DebugLogFileName, "earlier run\r\n");
  DebugLog("now", kMainAppSender);
  EXPECT_EQ(Log(), "earlier run\r\n" + LogOf({"now"}));
}

TEST_F(DebugLogTest, MessageIsWrittenUnchangedEvenWithLineBreaks) {
  // Percent signs are not read as a format, and line breaks inside the message are kept ahead of
  // the closing CR LF.
  DebugLog("one\r\ntwo\nthree %s %d", kMainAppSender);
  EXPECT_EQ(Log(), std::string(kStamp) + ": one\r\ntwo\nthree %s %d\r\n");
}

TEST_F(DebugLogTest, LogLiesBesideTheExecutableUnlessATestMovesIt) {
  EXPECT_EQ(DebugLogPath(), folder_ + "/debug.log");
  // With the name cleared, the path falls back to the executable's folder; the last check pins
  // which executable that is.
  DebugLogFileName.clear();
  EXPECT_EQ(DebugLogPath(), platform::ExecutableFolder() + "debug.log");
  EXPECT_EQ(platform::ChangeFileExt(platform::ExtractFileName(platform::ExecutableFileName()), ""), "host_test");
}

TEST_F(DebugLogTest, UnwritableLogIsReportedOnceAndTheCallerGoesOn) {
  // A missing folder makes the open fail; only the first of the two failures prints, and neither
  // call throws.
  DebugLogFileName = folder_ + "/no-such-folder/debug.log";
  testing::internal::CaptureStderr();
  EXPECT_NO_THROW(DebugLog("lost one", kMainAppSender));
  EXPECT_NO_THROW(DebugLog("lost two", kPluginSender));
  std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(printed, "Cannot write the debug log \"" + DebugLogFileName +
                         "\": No such file or directory; going on without it.\n");
}

class RecordingWindow : public DebugWindowIntf {
 public:
  explicit RecordingWindow(bool visible) : visible_(visible) {}
  bool IsVisible() const override { return visible_; }
  void AddEntry(const std::string& msg) override { entries.push_back(msg); }
  std::vector<std::string> entries;

 private:
  bool visible_;
};

TEST_F(DebugLogTest, DebugWindowShowsTheMessageOnlyInDebugModeWhileVisible) {
  struct Case {
    bool debugMode;
    bool visible;
    bool shown;
  };
  // Only the case with debug mode on and the window shown records the line, CR LF included.
  for (const Case& c : {Case{false, true, false}, Case{true, false, false}, Case{true, true, true}}) {
    RecordingWindow window(c.visible);
    DebugMode = c.debugMode;
    DebugWindow = &window;
    DebugLog("line\r\nmore", kPluginSender);
    EXPECT_EQ(window.entries, c.shown ? std::vector<std::string>{"line\r\nmore"} : std::vector<std::string>{})
        << c.debugMode << c.visible;
  }
  DebugWindow = nullptr;
  // Debug mode with no window must skip the window rather than call through the null pointer.
  DebugMode = true;
  EXPECT_NO_THROW(DebugLog("no window", kMainAppSender));
}

}  // namespace
}  // namespace host
