#pragma once
// Test support for the host interface: a temporary folder for "debug.log", a fixed clock, message
// boxes recorded and answered, and the host's state emptied before and after each test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/debuglog.h"
#include "host/helpscreen.h"
#include "host/pluginreg.h"
#include "host/zormain.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "ui/forms.h"
#include "zor/SharedDLGData.h"
#include "platform/testsupport.h"

namespace host::test {

inline constexpr const char* kStamp = "02.01.2024 03:04:05";

// Empties CurrentDialog: counts 0, texts empty, the default indexes 0 (records stay allocated).
inline void ClearCurrentDialog() {
  zor::TDialog& d = zor::CurrentDialog;
  d.FileName = d.NPCName = d.Description = d.Location = "";
  d.UnknownDesc = d.KnownDesc = d.DetailedDesc = "";
  d.DefaultEvent = d.DefaultStartCondition = 0;
  d.StartConditionCount = d.CustomProcCount = d.TimedEventCount = 0;
  d.FloatNodeCount = d.NodeCount = d.VariableCount = 0;
}

inline void ResetHostState() {
  MainForm = nullptr;
  EditorIni = nullptr;
  ProgramIni.reset();
  DialogueLoaded = false;
  CurrentNodeIndex = 0;
  CurrentDLGName.clear();
  OutputControl.reset();
  HelpWindow = nullptr;
  FreeHelpWindows();
  HelpFolderName.clear();
  Form28 = nullptr;
  DebugMode = false;
  DebugWindow = nullptr;
  DebugLogFileName.clear();
  ResetDebugLogFailure();
  ClearRegisteredPlugins();
  zor::CurrentPlayer = nullptr;
  ClearCurrentDialog();
}

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zor-host-XXXXXX";
    ASSERT_NE(platform::testing::MakeTempFolder(pattern), nullptr);
    folder_ = pattern;
    ResetHostState();
    ui::App();  // made first, so that its own box routing does not replace the one below
    DebugLogFileName = folder_ + "/debug.log";
    previousClock_ = platform::SetDateTimeSource([] { return std::string(kStamp); });
    previousResponder_ = platform::SetMessageBoxResponder([this](const platform::MessageBoxRequest& box) {
      boxes_.push_back(box);
      return platform::MsgResult::Ok;
    });
  }
  void TearDown() override {
    ResetHostState();
    platform::SetDateTimeSource(previousClock_);
    platform::SetMessageBoxResponder(previousResponder_);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // The log so far; empty when nothing was logged.
  std::string Log() const {
    return platform::FileExists(DebugLogFileName) ? platform::ReadFileBytes(DebugLogFileName) : std::string();
  }
  // The log lines that these messages give, in order.
  static std::string LogOf(const std::vector<std::string>& messages) {
    std::string text;
    for (const std::string& msg : messages) text += std::string(kStamp) + ": " + msg + "\r\n";
    return text;
  }

  std::string folder_;
  std::vector<platform::MessageBoxRequest> boxes_;

 private:
  std::function<std::string()> previousClock_;
  platform::MessageBoxResponder previousResponder_;
};

}  // namespace host::test
