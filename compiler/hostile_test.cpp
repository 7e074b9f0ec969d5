// Bad input and bad surroundings that every system has, run through the built program.
#include <gtest/gtest.h>

#include "compiler/hostile_process.h"

namespace compiler {
namespace {

using namespace process_test;

const std::vector<THostileCase>& Cases() {
  static const std::vector<THostileCase> cases = {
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
       "Cannot open file \"hello.tpl\". " + NoSuchFileReason(),
       {"hello.ddf", "temp_code.tmp", "temp_procnames.tmp"}},
      {"TemplateIsAFolder",
       [](HostileTest& t) {
         t.CopyFixture("hello.ddf");
         t.MakeFolder("hello.tpl");
       },
       {"hello.ddf"}, "Cannot read file \"hello.tpl\". It is a folder.",
       {"hello.ddf", "hello.tpl", "temp_code.tmp", "temp_procnames.tmp"}},
      // A device reads as empty and never ends on some systems: it is refused as no file.
      {"TemplateIsADevice",
       [](HostileTest& t) {
         t.WriteWork("hello.ddf", ReplaceAll(kHelloHeader, "\"hello.tpl\"", "\"" + NullDevice() + "\"") + kHelloBody);
       },
       {"hello.ddf"}, "Cannot read file \"" + NullDevice() + "\". It is not a regular file.",
       {"hello.ddf", "temp_code.tmp", "temp_procnames.tmp"}},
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
       {"hello.ddf"}, "file \"temp_code.tmp\". It is a folder.",
       {"hello.ddf", "hello.tpl", "temp_code.tmp", "temp_procnames.tmp"}},
      {"OutputFolderMissing",
       [](HostileTest& t) {
         t.CopyFixture("hello.tpl");
         t.WriteWork("hello.ddf", ReplaceAll(kHelloHeader, "\"hello.msg\"", "\"nodir/hello.msg\"") +
                                      kHelloBody);
       },
       {"hello.ddf"}, "Cannot create file \"nodir/hello.msg\". " + NoSuchFolderReason(),
       {"hello.ddf", "hello.tpl", "temp_code.tmp", "temp_procnames.tmp"}},
      {"OutputFolderIsAFile",
       [](HostileTest& t) {
         t.CopyFixture("hello.tpl");
         t.WriteWork("afile", "");
         t.WriteWork("hello.ddf", ReplaceAll(kHelloHeader, "\"hello.ssl\"", "\"afile/hello.ssl\"") +
                                      kHelloBody);
       },
       {"hello.ddf"}, "Cannot create file \"afile/hello.ssl\". " + NotAFolderReason(),
       {"afile", "hello.ddf", "hello.tpl", "temp_code.tmp", "temp_procnames.tmp"}},
      {"BrokenIniLines",
       [](HostileTest& t) {
         t.CopyHello();
         t.WriteRegistry(t.Install());
         WriteFileBytes(t.Path("install/zordlg.ini"), "[Global Config\nHeadersPath\n==\n\x1a\n[");
         WriteFileBytes(t.Path("install/ssltemplates/templates.cfg"), "[Basic Dialogue\nfilename");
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

TEST_F(HostileTest, EndsWithAMessageAndItsExitCode) { RunCases(Cases()); }

}  // namespace
}  // namespace compiler
