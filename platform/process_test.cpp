/*
 * Runs the test program with commands such as args, exit and pwd, and checks that arguments arrive
 * unsplit, that waiting returns the exit code, that not waiting returns zero, that a failed start
 * gives kNoExitCode, and that the start folder and paths with blanks are honoured.
 */
#include "platform/process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/testprocess.h"

// What a started program receives and hands back, the same on every system: the started program
// is the test program zor_testprog (see testtools/).
namespace platform {
namespace {

namespace fs = std::filesystem;
using ProcessTest = platform::testing::ProcessTest;

TEST_F(ProcessTest, ArgumentsArriveUnsplitAndUnread) {
  const std::string out = In("args.txt");
  // Each argument holds something a shell or a command line would split, expand or unquote:
  // blanks, an empty text, a command substitution, a variable, a wildcard, quotes, shell signs,
  // backslashes and a tab.
  const std::vector<std::string> arguments = {
      "a b", "", "  two  blanks ", "$(touch " + In("made") + ")", "%PATH%", "*", "\"q\" 'r'", "x;y|z&w",
      "ends in a backslash\\", "trailing\\\\", "\\\"quoted\\\"", "tab\there"};
  // The test program writes every argument after the output file into that file, each in brackets
  // on its own line.
  std::vector<std::string> call = {"args", out};
  call.insert(call.end(), arguments.begin(), arguments.end());
  EXPECT_EQ(RunProcess(Program(), call), 0);
  std::string expected;
  for (const std::string& a : arguments) expected += "[" + a + "]\n";
  EXPECT_EQ(ReadFileBytes(out), expected);
  // The missing file shows that the $( ) text was never run.
  EXPECT_FALSE(FileExists(In("made")));
}

TEST_F(ProcessTest, WaitingReturnsTheExitCode) {
  // 255 is the highest code a POSIX exit status can carry.
  for (int code : {0, 1, 3, 255}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(RunProcess(Program(), {"exit", std::to_string(code)}), code);
  }
}

TEST_F(ProcessTest, WithoutWaitingReturnsZero) {
  ProcessOptions options;
  options.wait = false;
  // Zero although the program exits with 3: without waiting, the result only says that the program
  // started.
  EXPECT_EQ(RunProcess(Program(), {"exit", "3"}, options), 0);
}

TEST_F(ProcessTest, ProgramThatCannotStartGivesMinusOne) {
  WriteFileBytes(In("plain.txt"), "not a program\n");
  WriteFileBytes(In("plain" + ExeSuffix()), "not a program either\n");
  ProcessOptions missingFolder;
  missingFolder.directory = In("no such folder");
  // A missing file, a name not on the PATH, a file that holds text rather than a program, and a
  // missing start folder each give kNoExitCode.
  struct Case {
    std::string program;
    ProcessOptions options;
  } cases[] = {
      {In("no such program" + ExeSuffix()), {}},
      {"zor-no-such-program-on-path" + ExeSuffix(), {}},
      {In("plain" + ExeSuffix()), {}},
      {Program(), missingFolder},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    EXPECT_EQ(RunProcess(c.program, {"exit", "0"}, c.options), kNoExitCode);
  }
}

TEST_F(ProcessTest, StartsInTheGivenFolder) {
  fs::create_directory(In("start here"));
  ProcessOptions options;
  options.directory = In("start here");
  EXPECT_EQ(RunProcess(Program(), {"pwd", In("where.txt")}, options), 0);
  EXPECT_EQ(ReadFileBytes(In("where.txt")), In("start here") + "\n");
}

// A program path with a folder, relative to the caller's folder, names that file even when the
// program starts in another folder.
TEST_F(ProcessTest, RelativeProgramIsFoundFromTheCallersFolder) {
  const fs::path old = fs::current_path();
  // The test folder becomes the current one, so that "./mytool" names the copy made there.
  fs::current_path(Folder());
  fs::create_directory(In("elsewhere"));
  fs::copy_file(Program(), In("mytool" + ExeSuffix()));
  ProcessOptions options;
  options.directory = In("elsewhere");
  // The program starts in "elsewhere", yet the relative path still names the copy in the caller's
  // folder, whose exit code 4 comes back.
  const int32_t code = RunProcess(std::string(".") + kPathDelimiter + "mytool" + ExeSuffix(), {"exit", "4"}, options);
  fs::current_path(old);
  EXPECT_EQ(code, 4);
}

// A program in a folder whose name holds blanks is started as that one path.
TEST_F(ProcessTest, AProgramPathWithBlanksStaysOnePath) {
  fs::create_directory(In("with blank"));
  fs::create_directory(In("with blank") + kPathDelimiter + "and more");
  const std::string program = In("with blank") + kPathDelimiter + "and more" + kPathDelimiter + "my tool" + ExeSuffix();
  fs::copy_file(Program(), program);
  EXPECT_EQ(RunProcess(program, {"args", In("args.txt"), "one"}), 0);
  EXPECT_EQ(ReadFileBytes(In("args.txt")), "[one]\n");
}

TEST_F(ProcessTest, ZeroByteInAnArgumentIsRefused) {
  EXPECT_THROW(RunProcess(Program(), {"exit", std::string("0\0rest", 6)}), PlatformError);
  // A zero byte in the program path is refused as well.
  EXPECT_THROW(RunProcess(std::string("a\0b", 3), {}), PlatformError);
}

}  // namespace
}  // namespace platform
