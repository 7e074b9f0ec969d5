#include "platform/process.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/testsupport.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "zor_process_XXXXXX").string();
    ASSERT_NE(platform::testing::MakeTempFolder(pattern.data()), nullptr);
    dir_ = fs::canonical(pattern).string();
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string In(const std::string& name) const { return dir_ + "/" + name; }

  std::string dir_;
};

// The sh script writes each argument after the output name on a line of its own, in brackets.
const char* const kListArguments = "out=$1; shift; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$out\"";

TEST_F(ProcessTest, ArgumentsArriveUnsplitAndUnread) {
  std::string out = In("args.txt");
  int32_t code = RunProcess("/bin/sh", {"-c", kListArguments, "sh", out, "a b", "", "  two  blanks ",
                                        "$(touch " + In("made") + ")", "*", "\"q\" 'r'", "x;y|z"});
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ReadFileBytes(out),
            "[a b]\n[]\n[  two  blanks ]\n[$(touch " + In("made") + ")]\n[*]\n[\"q\" 'r']\n[x;y|z]\n");
  EXPECT_FALSE(FileExists(In("made")));
}

TEST_F(ProcessTest, WaitingReturnsTheExitCode) {
  for (int code : {0, 1, 3, 255}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(RunProcess("/bin/sh", {"-c", "exit " + std::to_string(code)}), code);
  }
}

TEST_F(ProcessTest, WithoutWaitingReturnsZero) {
  ProcessOptions options;
  options.wait = false;
  EXPECT_EQ(RunProcess("/bin/sh", {"-c", "exit 3"}, options), 0);
}

TEST_F(ProcessTest, ProgramEndedBySignalHasNoExitCode) {
  EXPECT_EQ(RunProcess("/bin/sh", {"-c", "kill -9 $$"}), kNoExitCode);
}

TEST_F(ProcessTest, ProgramThatCannotStartGivesMinusOne) {
  WriteFileBytes(In("plain.txt"), "not a program\n");
  // Executable, but no program: only a shell would run it as a script.
  WriteFileBytes(In("script.txt"), "touch " + In("ran") + "\n");
  fs::permissions(In("script.txt"), fs::perms::owner_all);
  ProcessOptions missingFolder;
  missingFolder.directory = In("no such folder");
  struct Case {
    std::string program;
    ProcessOptions options;
  } cases[] = {
      {In("no such program"), {}},
      {"zor-no-such-program-on-path", {}},
      {In("plain.txt"), {}},
      {In("script.txt"), {}},
      {"/bin/sh", missingFolder},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    EXPECT_EQ(RunProcess(c.program, {"-c", "exit 0"}, c.options), kNoExitCode);
  }
  EXPECT_FALSE(FileExists(In("ran")));
}

TEST_F(ProcessTest, StartsInTheGivenFolder) {
  fs::create_directory(In("start here"));
  ProcessOptions options;
  options.directory = In("start here");
  EXPECT_EQ(RunProcess("/bin/sh", {"-c", "pwd -P > where.txt"}, options), 0);
  EXPECT_EQ(ReadFileBytes(In("start here/where.txt")), In("start here") + "\n");
}

TEST_F(ProcessTest, RelativeProgramIsFoundFromTheCallersFolder) {
  fs::path old = fs::current_path();
  fs::current_path(dir_);
  fs::create_directory(In("elsewhere"));
  fs::copy_file("/bin/sh", In("mysh"));
  ProcessOptions options;
  options.directory = In("elsewhere");
  int32_t code = RunProcess("./mysh", {"-c", "exit 4"}, options);
  fs::current_path(old);
  EXPECT_EQ(code, 4);
}

TEST_F(ProcessTest, HiddenProgramHasNoConsole) {
  ProcessOptions options;
  options.hidden = true;
  EXPECT_EQ(RunProcess("/bin/sh",
                       {"-c", "[ /proc/self/fd/0 -ef /dev/null ] && [ /proc/self/fd/1 -ef /dev/null ] && "
                              "[ /proc/self/fd/2 -ef /dev/null ]"},
                       options),
            0);
}

TEST_F(ProcessTest, ZeroByteInAnArgumentIsRefused) {
  EXPECT_THROW(RunProcess("/bin/sh", {"-c", std::string("exit 0\0rest", 11)}), PlatformError);
}

}  // namespace
}  // namespace platform
