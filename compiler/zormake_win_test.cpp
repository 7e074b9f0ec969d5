// The program run as a process on Windows: exit codes, console text, and the Windows forms of the
// hostile inputs and surroundings (a read-only attribute where POSIX takes away the permission, a
// device name where POSIX has named pipes and devices, the real registry for the install folder).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "compiler/zormake_process_win.h"
#include "platform/files.h"

namespace compiler::process_test_win {
namespace {

using platform::FileExists;
using platform::ReadFileBytes;
using platform::WriteFileBytes;

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(ZormakeWinTest, DdfInputCompilesWithExitCodeZero) {
  CopyFixture("hello.ddf");
  CopyFixture("hello.tpl");
  TResult r = Run({"hello.ddf"});
  EXPECT_EQ(r.out, kBanner + "processing 'hello.ddf'\nhello.ddf: no errors.\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(Names(Work()),
            (std::vector<std::string>{"hello.ddf", "hello.lst", "hello.msg", "hello.ssl", "hello.tpl"}));
  EXPECT_EQ(ReadFileBytes(Work("hello.msg")),
            "# Message file for hello.ssl \r\n# Number of nodes: 1\r\n\r\n\r\n# Node1\r\n"
            "{200}{}{Hello there.}\r\n{201}{}{Bye.}\r\n");
}

TEST_F(ZormakeWinTest, MissingInputIsNamedWithExitCodeOne) {
  TResult r = Run({"nothere.ddf", "-writeref"});
  EXPECT_EQ(r.out, kBanner + "File: nothere.ddf not found.\n");
  EXPECT_EQ(r.code, 1);
}

TEST_F(ZormakeWinTest, ZorInputTakesTheInstallFolderFromTheRegistry) {
  CopyFixture("hello.zor");
  TResult r = Run({"hello.zor"});
  EXPECT_NE(r.err.find("Cannot read the ZOR dialogue hello.zor"), std::string::npos) << r.err;
  EXPECT_EQ(r.code, 1);

  WriteRegistry(Install());
  WriteFileBytes(Install() + "\\zordlg.ini", "[Global Config]\nDefaultSSLPath=.\nDefaultMSGPath=.\n");
  WriteFileBytes(Install() + "\\ssltemplates\\templates.cfg",
                 "[Basic Dialogue]\nfilename=ssltemplates\\basic.tpl\n");
  fs::copy_file(std::string(ZOR_SOURCE_DIR) + "/share/conditions.ini", Install() + "\\conditions.ini");
  fs::copy_file(std::string(ZOR_SOURCE_DIR) + "/compiler/testdata/hello.tpl",
                Install() + "\\ssltemplates\\basic.tpl");
  r = Run({"hello.zor"});
  EXPECT_NE(r.out.find("hello.ddf: no errors."), std::string::npos) << r.out << r.err;
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(FileExists(Work("hello.ssl")));
  EXPECT_TRUE(FileExists(Work("hello.msg")));
}

// Inputs and surroundings that Windows has in its own form: each run ends with a message that
// names the trouble and exit code 1, never with a crash or a hang.
TEST_F(ZormakeWinTest, HostileInputsAndSurroundings) {
  struct Case {
    const char* name;
    void (*setup)(ZormakeWinTest&);
    std::vector<std::string> args;
    std::string message;  // a part of stdout + stderr
  };
  const Case cases[] = {
      {"InputIsAFolder", [](ZormakeWinTest& t) { fs::create_directories(t.Work("dir.ddf")); }, {"dir.ddf"},
       "dir.ddf"},
      {"TemplateIsADevice",
       [](ZormakeWinTest& t) {
         t.CopyFixture("hello.ddf");
         WriteFileBytes(t.Work("hello.ddf"),
                        platform::ReplaceAll(ReadFileBytes(t.Work("hello.ddf")), "hello.tpl", "NUL"));
       },
       {"hello.ddf"}, "Cannot read file \"NUL\". It is not a regular file."},
      {"TemplateIsAFolder",
       [](ZormakeWinTest& t) {
         t.CopyFixture("hello.ddf");
         fs::create_directories(t.Work("hello.tpl"));
       },
       {"hello.ddf"}, "Cannot read file \"hello.tpl\". It is a folder."},
      {"MessageFileReadOnly",
       [](ZormakeWinTest& t) {
         t.CopyFixture("hello.ddf");
         t.CopyFixture("hello.tpl");
         WriteFileBytes(t.Work("hello.msg"), "kept\n");
         ::SetFileAttributesA(t.Work("hello.msg").c_str(), FILE_ATTRIBUTE_READONLY);
       },
       {"hello.ddf"}, "Cannot write file \"hello.msg\". It is read-only."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : fs::directory_iterator(Work())) {
      ::SetFileAttributesA(entry.path().string().c_str(), FILE_ATTRIBUTE_NORMAL);
      fs::remove_all(entry.path());
    }
    c.setup(*this);
    TResult r = Run(c.args);
    EXPECT_NE((r.out + r.err).find(c.message), std::string::npos) << r.out << r.err;
    EXPECT_EQ(r.code, 1);
  }
  EXPECT_EQ(ReadFileBytes(Work("hello.msg")), "kept\n");
}

}  // namespace
}  // namespace compiler::process_test_win
