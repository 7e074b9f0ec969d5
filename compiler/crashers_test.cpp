// Every input that ever crashed a fuzz target, run again through the same path in a temporary
// folder: grammar and writer for DDF text, reader, converter and DDF compile for ".zor" files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_paths.h"
#include "platform/testsupport.h"

namespace compiler {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> Crashers(const std::string& kind) {
  std::vector<fs::path> files;
  fs::path folder = fs::path(ZOR_SOURCE_DIR) / "fuzz/crashers" / kind;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file() && entry.path().filename() != "README") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

class CrashersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedConditions_ = zor::ConditionsIni;
    savedSettings_ = DdfOutputSettings;
    start_ = fs::current_path();
    std::string pattern = (fs::temp_directory_path() / "crashers_test_XXXXXX").string();
    ASSERT_NE(platform::testing::MakeTempFolder(pattern.data()), nullptr);
    folder_ = pattern;
    fs::current_path(folder_);
    fuzz::PrepareFolder(ZOR_SOURCE_DIR);
    savedObserver_ = fuzz::WatchFileWrites();
  }
  void TearDown() override {
    platform::SetFileWriteObserver(savedObserver_);
    fs::current_path(start_);
    fs::remove_all(folder_);
    zor::ConditionsIni = savedConditions_;
    DdfOutputSettings = savedSettings_;
  }

  // The run itself must just end: no crash, no sanitizer report, no exception left.
  void RunAll(const std::string& kind, void (*run)(const std::string&)) {
    for (const fs::path& file : Crashers(kind)) {
      SCOPED_TRACE(file.string());
      run(platform::ReadFileBytes(file.string()));
    }
  }

  std::optional<platform::IniFile> savedConditions_;
  platform::FileWriteObserver savedObserver_;
  TDdfOutputSettings savedSettings_;
  fs::path start_, folder_;
};

TEST_F(CrashersTest, DdfInputsEndNormally) { RunAll("ddf", fuzz::RunDdfInput); }

// The targets' check of every written file: a DDF header that names a file outside the folder
// gets nothing written there; a write outside that no header names stops the process.
TEST_F(CrashersTest, NoFileIsWrittenOutsideTheWorkFolder) {
  const fs::path outside = folder_.parent_path() / (folder_.filename().string() + "_outside.msg");
  fuzz::RunDdfInput("MSGOUTPUTNAME = \"" + outside.string() +
                    "\" SCROUTPUTNAME = \"a.ssl\" SCRIPTTEMPLATE = \"template.tpl\" SCRIPTID = A\r\n"
                    "DIALOGUE : BEGIN N : StartNum = 1; BEGIN NPC : \"a\"; END END\r\n");
  EXPECT_FALSE(fs::exists(outside));
  EXPECT_DEATH(platform::WriteFileBytes(outside.string(), ""), "outside the work folder");
  EXPECT_DEATH(platform::WriteFileBytes("../x", ""), "outside the work folder");
  platform::WriteFileBytes("sub_inside.tmp", "");
  EXPECT_TRUE(fs::exists("sub_inside.tmp"));
}
TEST_F(CrashersTest, ZorInputsEndNormally) { RunAll("zor", fuzz::RunZorInput); }

// A long fuzz run reads millions of inputs in one process: none may leave its records behind.
TEST_F(CrashersTest, ZorInputsLeaveNoRecordsBehind) {
  const std::string dialogue = platform::ReadFileBytes(std::string(ZOR_SOURCE_DIR) + "/compiler/testdata/hello.zor");
  fuzz::RunZorInput(dialogue);
  const size_t after = zor::RecordCount();
  for (int i = 0; i < 3; ++i) fuzz::RunZorInput(dialogue);
  EXPECT_EQ(zor::RecordCount(), after);
  EXPECT_EQ(after, 0u);
  EXPECT_EQ(zor::CurrentDialog.NodeCount, 0);
}

}  // namespace
}  // namespace compiler
