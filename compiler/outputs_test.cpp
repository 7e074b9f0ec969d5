// The outputs cases that both systems can make: a read-only output, a compiler that reports
// success without writing its output, a text with errors under "-int", and empty default folders.
#include "compiler/outputs_process.h"

namespace compiler {
namespace {

using namespace process_test;

// The NPC line without its ";": one syntax error.
std::string WithAnError(std::string ddf) { return ReplaceAll(ddf, "\"Hello there.\";", "\"Hello there.\""); }

// The outputs in the root of the working folder's drive (on POSIX "/"), where they would go if an
// empty default folder meant the root; empty when a file of these names was there before.
std::vector<std::string>& RootOutputs() {
  static std::vector<std::string> files;
  return files;
}

TEST_F(OutputsTest, EarlierFilesSurviveEveryFailure) {
  const std::vector<TOutputCase> cases = {
      {"ReadOnlyScript", TTrouble::OrdinaryUser,
       [](OutputsTest& t) {
         t.Hello();
         t.EarlierOutputs();
         t.ReadOnly(t.Dir("hello.ssl"));
       },
       {"hello.ddf"}, {"Cannot write file \"hello.ssl\". " + ReadOnlyReason()}, kHelloStopped},
      // A lock file that cannot be written is no lock to wait for: the run ends at once.
      {"ReadOnlyLockFile", TTrouble::OrdinaryUser,
       [](OutputsTest& t) {
         t.Hello();
         t.EarlierOutputs();
         t.Earlier(t.Dir("temp_files.lock"), "");
         t.ReadOnly(t.Dir("temp_files.lock"));
       },
       {"hello.ddf"}, {"Cannot write file \"temp_files.lock\". " + ReadOnlyReason()},
       {"hello.ddf", "hello.lst", "hello.msg", "hello.ssl", "hello.tpl", "temp_files.lock"}},
      // The message file and the script are written; the listing comes last.
      {"ReadOnlyListing", TTrouble::OrdinaryUser,
       [](OutputsTest& t) {
         t.Hello();
         t.Earlier(t.Dir("hello.lst"), "earlier listing\r\n");
         t.ReadOnly(t.Dir("hello.lst"));
       },
       {"hello.ddf"}, {"hello.ddf: no errors.", "Cannot write file \"hello.lst\". " + ReadOnlyReason()},
       kHelloFiles},
      // The earlier compiled scripts stay until a new one exists.
      {"CompilerReportsSuccessWithoutOutput", TTrouble::None,
       [](OutputsTest& t) {
         t.Configure();
         t.InstallTools(true, true);
         t.Hello(nullptr, "#standin-compile-silent\n");
         t.Earlier(t.Dir("hello.int"), "earlier int beside\n");
         t.Earlier(t.Scripts() + Sep() + "hello.int", "earlier int\n");
       },
       {"hello.ddf", "-int"},
       {"Error while renaming file!\nhello.ddf: no errors.", "The script hello.ssl was not compiled to INT."},
       With(kHelloFiles, {"hello.int"})},
      // Neither the message file nor the script is written; nothing is compiled or moved.
      {"TextWithErrorsIsNotCompiled", TTrouble::None,
       [](OutputsTest& t) {
         t.Configure();
         t.InstallTools(true, true);
         t.Hello(WithAnError);
         t.Earlier(t.Scripts() + Sep() + "hello.int", "earlier int\n");
       },
       {"hello.ddf", "-int"},
       {"\";\" expected at line 14 column 5\nCompile completed with 1 error\n"},
       {"hello.ddf", "hello.lst", "hello.tpl"}},
      // Where the files would go else, the root, a superuser (or anybody, on Windows) could
      // write; what a failing run put there is removed again.
      {"EmptyDefaultFoldersAreTheCurrentFolder", TTrouble::None,
       [](OutputsTest& t) {
         const fs::path root = fs::path(t.Dir()).root_path();
         RootOutputs() = {(root / "hello.msg").string(), (root / "hello.ssl").string()};
         if (fs::exists(RootOutputs()[0]) || fs::exists(RootOutputs()[1])) RootOutputs().clear();
         t.ConfigureZor("");
         t.Copy("hello.zor");
       },
       {"hello.zor"}, {"hello.ddf: no errors."}, {"hello.ddf", "hello.lst", "hello.msg", "hello.ssl", "hello.zor"}, 0,
       [] {
         for (const std::string& path : RootOutputs()) EXPECT_FALSE(fs::remove(path)) << path;
       }},
  };
  for (const TOutputCase& c : cases) RunCase(c);
}

}  // namespace
}  // namespace compiler
