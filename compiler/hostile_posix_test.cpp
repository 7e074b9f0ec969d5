// Bad input and bad surroundings, run through the built program as a process: every case ends
// with a message that names the trouble and its exit code (1 unless the text is still valid),
// never with a crash or a hang, and leaves exactly the files listed. A writer that fails replaces
// none of its outputs; the temporary files it wrote up to then stay.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <functional>

#include "compiler/zormake_process.h"
#include "platform/strings.h"

namespace compiler {
namespace {

using namespace process_test;
namespace fs = std::filesystem;
using platform::ReplaceAll;
using platform::WriteFileBytes;

const std::string kHelloHeader =
    "MSGOUTPUTNAME = \"hello.msg\"\nSCROUTPUTNAME = \"hello.ssl\"\nSCRIPTTEMPLATE = \"hello.tpl\"\n"
    "SCRIPTID = HELLO\n";
const std::string kHelloBody =
    "DIALOGUE : BEGIN\n  Node1 : StartNum = 200;\n  BEGIN\n    NPC : \"Hello there.\";\n"
    "  END\nEND\n";

struct THostileCase {
  const char* name;
  // Prepares the working folder (and configuration) of the run.
  std::function<void(class HostileTest&)> setup;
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
  using ZormakeTest::WriteRegistry;
  using ZormakeTest::WriteToolIni;
  using ZormakeTest::Install;
  using ZormakeTest::Configure;
  using ZormakeTest::ConfigureZor;
  std::string& Root() { return root_; }
  void WriteWork(const std::string& name, const std::string& bytes) { WriteFileBytes(Work(name), bytes); }
  void MakeFolder(const std::string& name) { fs::create_directories(Work(name)); }
  void MakeFifo(const std::string& name) { ASSERT_EQ(::mkfifo(Work(name).c_str(), 0644), 0); }
};

const std::string kMegaLine(1 << 20, 'x');

const std::vector<THostileCase>& Cases() {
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
      // A text of garbage: every error is reported, the run stays linear and ends.
      {"DdfHundredThousandErrors",
       [](HostileTest& t) {
         t.CopyFixture("hello.tpl");
         std::string junk;
         for (int i = 0; i < 100000; ++i) junk += "x :\n";
         t.WriteWork("hello.ddf", kHelloHeader + ReplaceAll(kHelloBody, "Node1 :", junk + "Node1 :"));
       },
       {"hello.ddf"}, "Compile completed with 100000 errors",
       {"hello.ddf", "hello.lst", "hello.msg", "hello.ssl", "hello.tpl"}},
      {"DdfMegabyteOfStrayCharacters",
       [](HostileTest& t) {
         t.CopyFixture("hello.tpl");
         t.WriteWork("hello.ddf", kHelloHeader + ReplaceAll(kHelloBody, "\"Hello there.\"",
                                                            std::string(1 << 20, '?') + "\"Hi.\""));
       },
       {"hello.ddf"}, "Compile completed with", {"hello.ddf", "hello.lst", "hello.msg", "hello.ssl", "hello.tpl"}},
      {"InputIsAFolder", [](HostileTest& t) { t.MakeFolder("dir.ddf"); }, {"dir.ddf"},
       "dir.ddf", {"dir.ddf"}},
      {"TemplateMissing", [](HostileTest& t) { t.CopyFixture("hello.ddf"); }, {"hello.ddf"},
       "Cannot open file \"hello.tpl\". No such file or directory",
       {"hello.ddf", "temp_code.tmp", "temp_procnames.tmp"}},
      {"TemplateIsAFolder",
       [](HostileTest& t) {
         t.CopyFixture("hello.ddf");
         t.MakeFolder("hello.tpl");
       },
       {"hello.ddf"}, "Cannot read file \"hello.tpl\". It is a folder.",
       {"hello.ddf", "hello.tpl", "temp_code.tmp", "temp_procnames.tmp"}},
      // A named pipe never makes the run wait: nobody writes into it, nobody reads from it.
      {"TemplateIsANamedPipe",
       [](HostileTest& t) {
         t.CopyFixture("hello.ddf");
         t.MakeFifo("hello.tpl");
       },
       {"hello.ddf"}, "Cannot read file \"hello.tpl\". It is not a regular file.",
       {"hello.ddf", "hello.tpl", "temp_code.tmp", "temp_procnames.tmp"}},
      {"TemporaryFileIsANamedPipe",
       [](HostileTest& t) {
         t.CopyHello();
         t.MakeFifo("temp_procnames.tmp");
       },
       {"hello.ddf"}, "Cannot write file \"temp_procnames.tmp\". It is not a regular file.",
       {"hello.ddf", "hello.tpl", "temp_procnames.tmp"}},
      {"TemplateIsNotText",
       [](HostileTest& t) {
         t.CopyFixture("hello.ddf");
         t.WriteWork("hello.tpl", std::string("\xff\xfe\0\x01##NODEPROCS##\0\x1a\r\r\n", 21));
       },
       {"hello.ddf"}, "Script template \"hello.tpl\" is not a text file.",
       {"hello.ddf", "hello.tpl", "temp_code.tmp", "temp_procnames.tmp"}},
      {"TemporaryFileCannotBeWritten",
       [](HostileTest& t) {
         t.CopyHello();
         t.MakeFolder("temp_code.tmp");
       },
       {"hello.ddf"}, "Cannot write file \"temp_code.tmp\". It is a folder.",
       {"hello.ddf", "hello.tpl", "temp_code.tmp", "temp_procnames.tmp"}},
      {"OutputFolderMissing",
       [](HostileTest& t) {
         t.CopyFixture("hello.tpl");
         t.WriteWork("hello.ddf", ReplaceAll(kHelloHeader, "\"hello.msg\"", "\"nodir/hello.msg\"") +
                                      kHelloBody);
       },
       {"hello.ddf"}, "Cannot create file \"nodir/hello.msg\". No such file or directory",
       {"hello.ddf", "hello.tpl", "temp_code.tmp", "temp_procnames.tmp"}},
      {"OutputFolderIsAFile",
       [](HostileTest& t) {
         t.CopyFixture("hello.tpl");
         t.WriteWork("afile", "");
         t.WriteWork("hello.ddf", ReplaceAll(kHelloHeader, "\"hello.ssl\"", "\"afile/hello.ssl\"") +
                                      kHelloBody);
       },
       {"hello.ddf"}, "Cannot create file \"afile/hello.ssl\". Not a directory",
       {"afile", "hello.ddf", "hello.tpl", "temp_code.tmp", "temp_procnames.tmp"}},
      {"BrokenRegistryLines",
       [](HostileTest& t) {
         t.CopyHello();
         fs::create_directories(t.Root() + "/config/zor");
         WriteFileBytes(t.Root() + "/config/zor/registry.ini",
                        "[Software\\ZOR Dialogue Tool\ninstallpath\n=\n\x01\x02[]\n[");
       },
       {"hello.ddf", "-int"}, "Header configuration invalid!", {"hello.ddf", "hello.tpl"}},
      {"BrokenIniLines",
       [](HostileTest& t) {
         t.CopyHello();
         t.WriteRegistry(t.Install());
         WriteFileBytes(t.Install() + "/zordlg.ini", "[Global Config\nHeadersPath\n==\n\x1a\n[");
         WriteFileBytes(t.Install() + "/ssltemplates/templates.cfg", "[Basic Dialogue\nfilename");
       },
       {"hello.ddf", "-int"}, "Header configuration invalid!", {"hello.ddf", "hello.tpl"}},
      {"ZorCutInAString",
       [](HostileTest& t) {
         t.ConfigureZor();
         t.WriteWork("cut.zor", "NPCNAME \"Ann"); },
       {"cut.zor"}, "string constant expected at line 1 column 10\nERROR?", {"cut.zor"}},
      {"ZorCutInAComment",
       [](HostileTest& t) {
         t.ConfigureZor();
         t.WriteWork("cut.zor", "NPCNAME \"Ann\" /* no end"); },
       {"cut.zor"}, "\"LOCATION\" expected at line 1 column 25\nERROR?", {"cut.zor"}},
      {"ZorCutInAHashLine",
       [](HostileTest& t) {
         t.ConfigureZor();
         t.WriteWork("cut.zor", "NPCNAME \"Ann\"\n# no line end"); },
       {"cut.zor"}, "\"LOCATION\" expected at line 2 column 1\nERROR?", {"cut.zor"}},
      {"ZorWithCtrlZAndZeroBytes",
       [](HostileTest& t) {
         t.ConfigureZor();
         t.WriteWork("bad.zor", std::string("NPCNAME \"A\x1a\" LOCATION \"B\0C\" \x1a\0 NODE", 33));
       },
       {"bad.zor"}, "\"DESCRIPTION\" expected at line 1 column 30\nERROR?", {"bad.zor"}},
      // Ctrl-Z and a 0 byte end the text, as in the files of the editors of its time: what comes
      // before them is compiled.
      {"DdfCtrlZEndsTheText",
       [](HostileTest& t) {
         t.CopyFixture("hello.tpl");
         t.WriteWork("hello.ddf", kHelloHeader + kHelloBody + "\x1a\nrubbish \"");
       },
       {"hello.ddf"}, "hello.ddf: no errors.",
       {"hello.ddf", "hello.lst", "hello.msg", "hello.ssl", "hello.tpl"}, 0},
      {"DdfZeroBytes",
       [](HostileTest& t) {
         t.CopyFixture("hello.tpl");
         t.WriteWork("hello.ddf", kHelloHeader + kHelloBody + std::string("\0\nrubbish \"", 11));
       },
       {"hello.ddf"}, "hello.ddf: no errors.",
       {"hello.ddf", "hello.lst", "hello.msg", "hello.ssl", "hello.tpl"}, 0},
      // A megabyte string of escapes: each is unquoted in turn, without a search to the end.
      {"DdfMegabyteOfEscapes",
       [](HostileTest& t) {
         t.CopyFixture("hello.tpl");
         std::string escapes;
         for (int i = 0; i < (1 << 19); ++i) escapes += "\\\"";
         t.WriteWork("hello.ddf", kHelloHeader + ReplaceAll(kHelloBody, "Hello there.", escapes));
       },
       {"hello.ddf"}, "hello.ddf: no errors.",
       {"hello.ddf", "hello.lst", "hello.msg", "hello.ssl", "hello.tpl"}, 0},
      {"DdfMegabyteLines",
       [](HostileTest& t) {
         t.CopyFixture("hello.tpl");
         t.WriteWork("hello.ddf", kHelloHeader + "// " + kMegaLine + "\n" +
                                      ReplaceAll(kHelloBody, "Hello there.", kMegaLine));
       },
       {"hello.ddf"}, "hello.ddf: no errors.",
       {"hello.ddf", "hello.lst", "hello.msg", "hello.ssl", "hello.tpl"}, 0},
      {"ZorMegabyteLines",
       [](HostileTest& t) {
         t.ConfigureZor();
         t.WriteWork("big.zor", "NPCNAME \"" + kMegaLine + "\"\n" + kMegaLine + "\n");
       },
       {"big.zor"}, "\"LOCATION\" expected at line 2 column 1\nERROR?", {"big.zor"}},
  };
  return cases;
}

TEST_F(HostileTest, EndsWithAMessageAndItsExitCode) {
  for (const THostileCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Work());
    fs::create_directories(Work());
    fs::remove_all(Root() + "/config");
    fs::create_directories(Root() + "/config");
    fs::remove_all(Install());
    for (const char* dir : {"install/plugins", "install/ssltemplates"})
      fs::create_directories(Root() + "/" + dir);
    c.setup(*this);
    TResult r = Run(c.args);
    EXPECT_EQ(r.code, c.code) << r.out << r.err;
    EXPECT_NE((r.out + r.err).find(c.message), std::string::npos) << r.out << r.err;
    EXPECT_EQ(WorkFiles(), c.files) << r.out << r.err;
  }
}

}  // namespace
}  // namespace compiler
