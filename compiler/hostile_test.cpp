// Bad input and bad surroundings that every system has, run through the built program.
#include <gtest/gtest.h>

#include "compiler/hostile_process.h"

namespace compiler {
namespace {

using namespace process_test;

// hello.ddf of these bytes beside its template: the compile ends with the message and writes
// every output.
THostileCase DdfText(const char* name, const std::string& bytes, const std::string& message, int code) {
  return {name,
          [bytes](HostileTest& t) {
            t.CopyFixture("hello.tpl");
            t.WriteWork("hello.ddf", bytes);
          },
          {"hello.ddf"}, message, kHelloFiles, code};
}

// hello.ddf of these bytes beside its template, a text with errors: the listing is written, no
// output.
THostileCase DdfStopped(const char* name, const std::string& bytes, const std::string& message) {
  return {name,
          [bytes](HostileTest& t) {
            t.CopyFixture("hello.tpl");
            t.WriteWork("hello.ddf", bytes);
          },
          {"hello.ddf"}, message, {"hello.ddf", "hello.lst", "hello.tpl"}, 1};
}

// hello.ddf of these bytes beside its template, with a message text that the game cannot read:
// refused after the whole text was read, before anything but its listing is written.
THostileCase DdfRefused(const char* name, const std::string& bytes, const std::string& message) {
  return {name,
          [bytes](HostileTest& t) {
            t.CopyFixture("hello.tpl");
            t.WriteWork("hello.ddf", bytes);
          },
          {"hello.ddf"}, message, {"hello.ddf", "hello.lst", "hello.tpl"}, 1};
}

// A ".zor" file of these bytes with a configured install folder: the reader stops with the
// message, and nothing is written.
THostileCase ZorText(const char* name, const std::string& file, const std::string& bytes, const std::string& message) {
  return {name,
          [file, bytes](HostileTest& t) {
            t.ConfigureZor();
            t.WriteWork(file, bytes);
          },
          {file}, message, {file}};
}

std::string HundredThousandErrors() {
  std::string junk;
  for (int i = 0; i < 100000; ++i) junk += "x :\n";
  return kHelloHeader + ReplaceAll(kHelloBody, "Node1 :", junk + "Node1 :");
}
std::string MegabyteOfEscapes() {
  std::string escapes;
  for (int i = 0; i < (1 << 19); ++i) escapes += "\\\"";
  return escapes;
}
// The hello text with the node's notes.
std::string WithNodeNotes(const std::string& notes) {
  return kHelloHeader + ReplaceAll(kHelloBody, "Node1 :", "Node1 : NOTES \"" + notes + "\"");
}

const std::vector<THostileCase>& Cases() {
  static const std::vector<THostileCase> cases = {
      // A text of garbage: the first 100 errors are reported, then the compile stops there; no
      // output is written from what was read.
      DdfStopped("DdfHundredThousandErrors", HundredThousandErrors(),
                 "too many errors (more than 100): compile stopped at line 107 column 1\n"
                 "Compile completed with 100 errors\n"),
      DdfStopped("DdfMegabyteOfStrayCharacters",
                 kHelloHeader + ReplaceAll(kHelloBody, "\"Hello there.\"", std::string(1 << 20, '?') + "\"Hi.\""),
                 "Compile completed with"),
      {"InputIsAFolder", [](HostileTest& t) { t.MakeFolder("dir.ddf"); }, {"dir.ddf"},
       "dir.ddf", {"dir.ddf"}},
      {"TemplateMissing", [](HostileTest& t) { t.CopyFixture("hello.ddf"); }, {"hello.ddf"},
       "Cannot open file \"hello.tpl\". " + NoSuchFileReason(),
       {"hello.ddf"}},
      {"TemplateIsAFolder",
       [](HostileTest& t) {
         t.CopyFixture("hello.ddf");
         t.MakeFolder("hello.tpl");
       },
       {"hello.ddf"}, "Cannot read file \"hello.tpl\". It is a folder.",
       {"hello.ddf", "hello.tpl"}},
      // A device reads as empty and never ends on some systems: it is refused as no file.
      {"TemplateIsADevice",
       [](HostileTest& t) {
         t.WriteWork("hello.ddf", ReplaceAll(kHelloHeader, "\"hello.tpl\"", "\"" + NullDevice() + "\"") + kHelloBody);
       },
       {"hello.ddf"}, "Cannot read file \"" + NullDevice() + "\". It is not a regular file.",
       {"hello.ddf"}},
      {"TemplateIsNotText",
       [](HostileTest& t) {
         t.CopyFixture("hello.ddf");
         t.WriteWork("hello.tpl", std::string("\xff\xfe\0\x01##NODEPROCS##\0\x1a\r\r\n", 21));
       },
       {"hello.ddf"}, "Script template \"hello.tpl\" is not a text file.",
       {"hello.ddf", "hello.tpl"}},
      {"TemporaryFileCannotBeWritten",
       [](HostileTest& t) {
         t.CopyHello();
         t.MakeFolder("temp_code.tmp");
       },
       {"hello.ddf"}, "file \"temp_code.tmp\". It is a folder.",
       {"hello.ddf", "hello.tpl", "temp_code.tmp"}},
      {"OutputFolderMissing",
       [](HostileTest& t) {
         t.CopyFixture("hello.tpl");
         t.WriteWork("hello.ddf", ReplaceAll(kHelloHeader, "\"hello.msg\"", "\"nodir/hello.msg\"") +
                                      kHelloBody);
       },
       {"hello.ddf"}, "Cannot create file \"nodir/hello.msg\". " + NoSuchFolderReason(),
       {"hello.ddf", "hello.tpl"}},
      {"OutputFolderIsAFile",
       [](HostileTest& t) {
         t.CopyFixture("hello.tpl");
         t.WriteWork("afile", "");
         t.WriteWork("hello.ddf", ReplaceAll(kHelloHeader, "\"hello.ssl\"", "\"afile/hello.ssl\"") +
                                      kHelloBody);
       },
       {"hello.ddf"}, "Cannot create file \"afile/hello.ssl\". " + NotAFolderReason(),
       {"afile", "hello.ddf", "hello.tpl"}},
      {"BrokenIniLines",
       [](HostileTest& t) {
         t.CopyHello();
         t.WriteRegistry(t.Install());
         WriteFileBytes(t.Path("install/zordlg.ini"), "[Global Config\nHeadersPath\n==\n\x1a\n[");
         WriteFileBytes(t.Path("install/ssltemplates/templates.cfg"), "[Basic Dialogue\nfilename");
       },
       {"hello.ddf", "-int"}, "Header configuration invalid!", {"hello.ddf", "hello.tpl"}},
      ZorText("ZorCutInAString", "cut.zor", "NPCNAME \"Ann", "string constant expected at line 1 column 10\nERROR?"),
      ZorText("ZorCutInAComment", "cut.zor", "NPCNAME \"Ann\" /* no end",
              "\"LOCATION\" expected at line 1 column 25\nNPCNAME \"Ann\" /* no end\ncomment not closed at line 1 column 16\nERROR?"),
      ZorText("ZorCutInAHashLine", "cut.zor", "NPCNAME \"Ann\"\n# no line end",
              "\"LOCATION\" expected at line 2 column 1\nERROR?"),
      ZorText("ZorWithCtrlZAndZeroBytes", "bad.zor",
              std::string("NPCNAME \"A\x1a\" LOCATION \"B\0C\" \x1a\0 NODE", 33),
              "\"DESCRIPTION\" expected at line 1 column 30\nERROR?"),
      // Ctrl-Z and a 0 byte end the text, as in the files of the editors of its time, where
      // nothing but blanks and such bytes follow them; with text after them they would cut it
      // short in silence.
      DdfText("DdfCtrlZEndsTheText", kHelloHeader + kHelloBody + "\x1a\n \x1a", "hello.ddf: no errors.", 0),
      DdfText("DdfZeroBytes", kHelloHeader + kHelloBody + std::string("\0\n\0\x1a\t", 5), "hello.ddf: no errors.", 0),
      DdfStopped("DdfCtrlZWithTextAfterIt", kHelloHeader + kHelloBody + "\x1a\nrubbish \"",
                 "end of text or a section expected: a Ctrl-Z byte with text after it at line"),
      DdfStopped("DdfZeroByteWithTextAfterIt", kHelloHeader + kHelloBody + std::string("\0\nrubbish \"", 11),
                 "end of text or a section expected: a 0 byte with text after it at line"),
      DdfStopped("DdfCommentOpenAtTheEnd", kHelloHeader + kHelloBody + "/* the rest",
                 "comment not closed at line"),
      // A megabyte string of escapes: each is unquoted in turn, without a search to the end. As
      // a message text it is more than the game reads.
      DdfText("DdfMegabyteOfEscapes", WithNodeNotes(MegabyteOfEscapes()), "hello.ddf: no errors.", 0),
      DdfRefused("DdfMegabyteOfEscapesInAMessage", kHelloHeader + ReplaceAll(kHelloBody, "Hello there.", MegabyteOfEscapes()),
                 "The text of message 200 of node Node1 is 524288 characters long; the game's message file takes at "
                 "most 1023: \"" + std::string(100, '"') + "...\""),
      DdfText("DdfMegabyteLines", kHelloHeader + "// " + kMegaLine + "\n" + WithNodeNotes(kMegaLine), "hello.ddf: no errors.", 0),
      DdfRefused("DdfMegabyteLinesInAMessage",
                 kHelloHeader + "// " + kMegaLine + "\n" + ReplaceAll(kHelloBody, "Hello there.", kMegaLine),
                 "The text of message 200 of node Node1 is 1048576 characters long"),
      ZorText("ZorMegabyteLines", "big.zor", "NPCNAME \"" + kMegaLine + "\"\n" + kMegaLine + "\n",
              "\"LOCATION\" expected at line 2 column 1\nERROR?"),
  };
  return cases;
}

TEST_F(HostileTest, EndsWithAMessageAndItsExitCode) { RunCases(Cases()); }

}  // namespace
}  // namespace compiler
