#pragma once
// Bad input and bad surroundings, run through the built program as a process: every case ends
// with a message that names the trouble and its exit code (1 unless the text is still valid),
// never with a crash or a hang, and leaves exactly the files listed. A writer that fails replaces
// none of its outputs; the temporary files it wrote up to then stay.
#include <gtest/gtest.h>

#include <functional>

#include "compiler/zormake_process.h"
#include "platform/strings.h"

namespace compiler {
namespace process_test {

using platform::ReplaceAll;

inline const std::string kHelloHeader =
    "MSGOUTPUTNAME = \"hello.msg\"\nSCROUTPUTNAME = \"hello.ssl\"\nSCRIPTTEMPLATE = \"hello.tpl\"\n"
    "SCRIPTID = HELLO\n";
inline const std::string kHelloBody =
    "DIALOGUE : BEGIN\n  Node1 : StartNum = 200;\n  BEGIN\n    NPC : \"Hello there.\";\n"
    "  END\nEND\n";
inline const std::string kMegaLine(1 << 20, 'x');

class HostileTest;

struct THostileCase {
  const char* name;
  // Prepares the working folder (and configuration) of the run.
  std::function<void(HostileTest&)> setup;
  std::vector<std::string> args;
  std::string message;  // a part of stdout + stderr
  std::vector<std::string> files;  // the working folder afterwards
  int code = 1;
};

class HostileTest : public ZormakeTest {
 public:
  using ZormakeTest::CopyFixture;
  using ZormakeTest::CopyHello;
  using ZormakeTest::Work;
  using ZormakeTest::Path;
  using ZormakeTest::WriteRegistry;
  using ZormakeTest::WriteToolIni;
  using ZormakeTest::Install;
  using ZormakeTest::Configure;
  using ZormakeTest::ConfigureZor;
  std::string& Root() { return root_; }
  void WriteWork(const std::string& name, const std::string& bytes) { WriteFileBytes(Work(name), bytes); }
  void MakeFolder(const std::string& name) { fs::create_directories(Work(name)); }

  // Each case on a fresh working folder, install folder and registry.
  void RunCases(const std::vector<THostileCase>& cases) {
    for (const THostileCase& c : cases) {
      SCOPED_TRACE(c.name);
      fs::remove_all(Work());
      fs::create_directories(Work());
      Registry().Clear();
      fs::remove_all(Install());
      for (const char* dir : {"install/plugins", "install/ssltemplates"}) fs::create_directories(Path(dir));
      c.setup(*this);
      TResult r = Run(c.args);
      EXPECT_EQ(r.code, c.code) << r.out << r.err;
      EXPECT_NE((r.out + r.err).find(c.message), std::string::npos) << r.out << r.err;
      EXPECT_EQ(WorkFiles(), c.files) << r.out << r.err;
    }
  }
};

}  // namespace process_test
}  // namespace compiler
