// Bad input and bad surroundings of POSIX alone, run through the built program: named pipes
// (Windows has none in a folder; its device "NUL" stands in the cases of every system) and the
// registry kept as a text file, whose lines can break (on Windows it is a database of values).
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "compiler/hostile_process.h"

namespace compiler {
namespace {

using namespace process_test;

void MakeFifo(HostileTest& t, const std::string& name) { ASSERT_EQ(::mkfifo(t.Work(name).c_str(), 0644), 0); }

const std::vector<THostileCase>& PosixCases() {
  static const std::vector<THostileCase> cases = {
      {"RegistryWithBrokenLinesAroundTheKey",
       [](HostileTest& t) {
         t.ConfigureZor();
         t.CopyFixture("hello.zor");
         WriteFileBytes(t.Root() + "/config/zor/registry.ini",
                        std::string("garbage\n=\n[\n[]\n\x01\x02\0\xff\n", 16) + kMegaLine +
                            "\n[Software\\ZOR Dialogue Tool]\nno equals sign\ninstallpath=" + t.Install() +
                            "\n" + kMegaLine + "=x\n");
       },
       {"hello.zor"}, "hello.ddf: no errors.",
       {"hello.ddf", "hello.lst", "hello.msg", "hello.ssl", "hello.zor"}, 0},
      // A named pipe never makes the run wait: nobody writes into it, nobody reads from it.
      {"TemplateIsANamedPipe",
       [](HostileTest& t) {
         t.CopyFixture("hello.ddf");
         MakeFifo(t, "hello.tpl");
       },
       {"hello.ddf"}, "Cannot read file \"hello.tpl\". It is not a regular file.",
       {"hello.ddf", "hello.tpl"}},
      {"TemporaryFileIsANamedPipe",
       [](HostileTest& t) {
         t.CopyHello();
         MakeFifo(t, "temp_procnames.tmp");
       },
       {"hello.ddf"}, "Cannot write file \"temp_procnames.tmp\". It is not a regular file.",
       {"hello.ddf", "hello.tpl", "temp_procnames.tmp"}},
      {"BrokenRegistryLines",
       [](HostileTest& t) {
         t.CopyHello();
         fs::create_directories(t.Root() + "/config/zor");
         WriteFileBytes(t.Root() + "/config/zor/registry.ini",
                        "[Software\\ZOR Dialogue Tool\ninstallpath\n=\n\x01\x02[]\n[");
       },
       {"hello.ddf", "-int"}, "Header configuration invalid!", {"hello.ddf", "hello.tpl"}},
  };
  return cases;
}

TEST_F(HostileTest, PosixFormsEndWithAMessageAndItsExitCode) { RunCases(PosixCases()); }

}  // namespace
}  // namespace compiler
