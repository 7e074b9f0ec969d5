// zormake run as a process on bad input and in bad surroundings: every run ends, with a message
// that names the trouble and a non-zero exit code where the work was not done, and leaves the
// files a test names (and not those it names as absent).
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "compiler/zormake_process.h"
#include "platform/strings.h"

namespace compiler {
namespace {

using test::TResult;
namespace fs = std::filesystem;
using platform::FileExists;
using platform::ReadFileBytes;
using platform::WriteFileBytes;

// A string of 1 << 20 = 1,048,576 'x' characters; the cases use it as a line, a key or a value of
// a megabyte in configuration files and inputs.
const std::string kMegabyte(1 << 20, 'x');

// Install and Work are made public here, and Root is added, so that the setup lambdas of the case
// table can reach the fixture's folders through the HostileTest& they are given.
class HostileTest : public test::ZormakeTest {
 public:
  using test::ZormakeTest::Install;
  using test::ZormakeTest::Work;
  // The root of the test's folders; the registry file is written below it at
  // config/zor/registry.ini.
  std::string Root() const { return root_; }

  // A fresh installation that compiles both kinds of input, and the fixtures in the work folder.
  void Fresh() {
    // All cases run in one TEST_F, so each starts from a new root. Without this, a folder, a pipe
    // or a rewritten configuration left by one case would change the result of the next.
    TearDown();
    SetUp();
    // Configure must come before WriteToolIni and the copies below, which then overwrite or add
    // files in the install folder it prepares.
    Configure();
    // Script and message files of .zor inputs go to the working folder.
    WriteToolIni("HeadersPath=/game/headers\nDefaultSSLPath=.\nDefaultMSGPath=.\n");
    // The shipped conditions.ini, so that the .zor inputs compile as they would from an
    // installation.
    fs::copy_file(std::string(ZOR_SOURCE_DIR) + "/share/conditions.ini", Install() + "/conditions.ini");
    WriteFileBytes(Install() + "/ssltemplates/basic.tpl",
                   ReadFileBytes(std::string(ZOR_SOURCE_DIR) + "/share/ssltemplates/basic_dialogue.tpl"));
    CopyHello();
    // The .zor cases use this copy, and the files they check (ann.ddf, ann.msg, ann.ssl) take
    // their names from its stem.
    CopyFixture("hello.zor", "ann.zor");
  }
  std::string Fixture(const std::string& name) {
    // This reads the source tree on each call, so the cases change only copies in the work folder
    // and never a fixture.
    return ReadFileBytes(std::string(ZOR_SOURCE_DIR) + "/compiler/testdata/" + name);
  }
  // hello.ddf with one text replaced.
  void HelloDdfWith(const std::string& what, const std::string& with) {
    // Only the first occurrence is replaced. For example, "\"hello.msg\"" changes only the first
    // place that names that output.
    WriteFileBytes(Work("hello.ddf"), platform::ReplaceFirst(Fixture("hello.ddf"), what, with));
  }
  // The pipe has no writer. An ASSERT in a void helper ends only the helper, so the case still
  // runs after a failed mkfifo.
  void MakeFifo(const std::string& name) { ASSERT_EQ(::mkfifo(Work(name).c_str(), 0644), 0); }
  void MakeFolder(const std::string& name) { fs::create_directories(Work(name)); }
};

struct THostileCase {
  const char* name;
  std::function<void(HostileTest&)> setup;
  std::vector<std::string> args;
  int code;
  // This text is searched for in the standard output and the standard error joined together, so it
  // may stand in either.
  std::string message;               // stands in the standard output or error
  std::vector<std::string> present;  // in the work folder afterwards
  std::vector<std::string> absent;
};

TEST_F(HostileTest, EveryRunEndsWithAMessageAndItsExitCode) {
  // This is the text of hello.zor before its first NOTES "first". If that text were absent, find
  // would give npos and substr would keep the whole file.
  const std::string zorCut = Fixture("hello.zor").substr(0, Fixture("hello.zor").find("NOTES \"first\""));
  const THostileCase cases[] = {
      // The input.
      {"missing input", nullptr, {"nothere.ddf"}, 1, "File: nothere.ddf not found.", {}, {"nothere.lst"}},
      {"input is a folder", [](HostileTest& t) { t.MakeFolder("dir.ddf"); }, {"dir.ddf"}, 1,
       "File: dir.ddf not found.", {}, {"dir.lst"}},
      {"input is a named pipe", [](HostileTest& t) { t.MakeFifo("pipe.ddf"); }, {"pipe.ddf"}, 1,
       "File: pipe.ddf not found.", {}, {"pipe.lst"}},
      // The template named in the DDF header.
      {"missing template", [](HostileTest& t) { fs::remove(t.Work("hello.tpl")); }, {"hello.ddf"}, 1,
       "Cannot open file \"hello.tpl\"", {"hello.msg"}, {"hello.ssl"}},
      {"template is a folder",
       [](HostileTest& t) {
         fs::remove(t.Work("hello.tpl"));
         t.MakeFolder("hello.tpl");
       },
       {"hello.ddf"}, 1, "Cannot read file \"hello.tpl\". It is a folder.", {"hello.msg"}, {"hello.ssl"}},
      {"template is a named pipe",
       [](HostileTest& t) {
         fs::remove(t.Work("hello.tpl"));
         t.MakeFifo("hello.tpl");
       },
       {"hello.ddf"}, 1, "Cannot read file \"hello.tpl\". It is not a regular file.", {"hello.msg"},
       {"hello.ssl"}},
      {"template is not text",
       [](HostileTest& t) { WriteFileBytes(t.Work("hello.tpl"), std::string("##NODEPROCS##\0\x7f\xff", 16)); },
       {"hello.ddf"}, 1, "Cannot use the script template \"hello.tpl\". It is not a text file.", {"hello.msg"},
       {"hello.ssl"}},
      // The temporary files of the writer in the current folder.
      {"temporary file cannot be created", [](HostileTest& t) { t.MakeFolder("temp_code.tmp"); },
       {"hello.ddf"}, 1, "Cannot create file \"temp_code.tmp\"", {"hello.msg", "temp_procnames.tmp"},
       {"hello.ssl"}},
      {"temporary file is a pipe that nobody reads", [](HostileTest& t) { t.MakeFifo("temp_procnames.tmp"); },
       {"hello.ddf"}, 1, "Cannot create file \"temp_procnames.tmp\"", {"hello.msg"}, {"hello.ssl"}},
      // The output folders named in the DDF header.
      {"output folder does not exist",
       [](HostileTest& t) { t.HelloDdfWith("\"hello.msg\"", "\"nofolder/hello.msg\""); }, {"hello.ddf"}, 1,
       "Cannot create file \"nofolder/hello.msg\"", {}, {"hello.ssl", "nofolder"}},
      {"output folder is a file",
       [](HostileTest& t) { t.HelloDdfWith("\"hello.ssl\"", "\"hello.tpl/hello.ssl\""); }, {"hello.ddf"}, 1,
       "Cannot create file \"hello.tpl/hello.ssl\"", {"hello.msg"}, {}},
      // Configuration files with broken lines.
      {"registry file with broken lines",
       [](HostileTest& t) {
         // Garbage, a megabyte line and a megabyte key surround the good section, and the expected
         // exit 0 requires the reader to skip them all and still find installpath.
         WriteFileBytes(t.Root() + "/config/zor/registry.ini",
                        "garbage\n=\n[\n[]\n\x01\x02\0\xff\n" + kMegabyte + "\n[Software\\ZOR Dialogue Tool]\n"
                        "no equals sign\ninstallpath=" + t.Install() + "\n" + kMegabyte + "=x\n");
       },
       {"ann.zor"}, 0, "ann.ddf: no errors.", {"ann.ddf", "ann.msg", "ann.ssl"}, {}},
      {"registry file without the key",
       [](HostileTest& t) {
         // The section header lacks its closing bracket, so no section of that name exists and no
         // install folder is found.
         WriteFileBytes(t.Root() + "/config/zor/registry.ini", "[Software\\ZOR Dialogue Tool\ninstallpath=/x\n");
       },
       {"ann.zor"}, 1, "no install folder is configured", {}, {"ann.ddf", "ann.ssl"}},
      {"tool ini with broken lines",
       [](HostileTest& t) {
         // The length 17 keeps the two leading 0 bytes: 2 zero bytes, 14 for "[Global Config" and
         // 1 newline.
         WriteFileBytes(t.Install() + "/zordlg.ini", std::string("\0\0[Global Config\n", 17) + kMegabyte +
                                                         "\n[Global Config]\n==\nHeadersPath\nDefaultSSLPath=.\nDefaultMSGPath=.\n");
       },
       {"ann.zor"}, 0, "ann.ddf: no errors.", {"ann.ddf", "ann.ssl"}, {}},
      {"templates.cfg without the template",
       [](HostileTest& t) {
         // Neither the section nor the key is well formed here, and the expected message is the
         // one for a template path that names a folder.
         WriteFileBytes(t.Install() + "/ssltemplates/templates.cfg", "[Basic Dialogue\nfilename\n" + kMegabyte);
       },
       {"ann.zor"}, 1, "It is a folder.", {"ann.ddf", "ann.msg"}, {"ann.ssl"}},
      {"conditions.ini with broken lines",
       [](HostileTest& t) {
         // A broken conditions.ini still lets the compile run. It ends with reported errors and
         // exit 1, and it leaves the .lst file.
         WriteFileBytes(t.Install() + "/conditions.ini", "[Main\nCheckType1=\n[Stat]\nSSLCommand=%s %s %s %d\n" +
                                                             kMegabyte + "\n\0\n");
       },
       {"ann.zor"}, 1, "Compile completed with", {"ann.ddf", "ann.lst"}, {}},
      // .zor files cut off.
      {".zor cut off in a string",
       [zorCut](HostileTest& t) { WriteFileBytes(t.Work("ann.zor"), zorCut + "NOTES \"fir"); }, {"ann.zor"},
       1, "ERROR?", {}, {"ann.ddf", "ann.ssl"}},
      {".zor cut off in a comment",
       [zorCut](HostileTest& t) { WriteFileBytes(t.Work("ann.zor"), zorCut + "/* a comment that never"); },
       {"ann.zor"}, 1, "ERROR?", {}, {"ann.ddf", "ann.ssl"}},
      {".zor cut off in a # line",
       [zorCut](HostileTest& t) { WriteFileBytes(t.Work("ann.zor"), zorCut + "\n#   a pragma that"); },
       {"ann.zor"}, 1, "ERROR?", {}, {"ann.ddf", "ann.ssl"}},
      // Bytes that end a text early.
      {"Ctrl-Z inside a DDF text", [](HostileTest& t) { t.HelloDdfWith("VARIABLE", "\x1AVARIABLE"); },
       {"hello.ddf"}, 1, "hello.ddf: the text ends at the Ctrl-Z byte at line 7 column 1;", {},
       {"hello.lst", "hello.msg"}},
      {"0 byte inside a DDF string", [](HostileTest& t) { t.HelloDdfWith("Hello", std::string("He\0llo", 6)); },
       {"hello.ddf"}, 1, "hello.ddf: the text ends at the 0 byte at line 13 column 14;", {},
       {"hello.lst", "hello.msg"}},
      {"0 byte inside a .zor file",
       [](HostileTest& t) {
         // The 0 byte takes the place of the text NODE "Second", so the reported line is where
         // that node starts in the fixture.
         WriteFileBytes(t.Work("ann.zor"),
                        platform::ReplaceFirst(t.Fixture("hello.zor"), "NODE \"Second\"", std::string("\0", 1)));
       },
       {"ann.zor"}, 1, "ann.zor: the text ends at the 0 byte at line 15 column 1;", {}, {"ann.ddf", "ann.ssl"}},
      {"Ctrl-Z and blanks at the end are no text",
       [](HostileTest& t) {
         // These 6 bytes are Ctrl-Z, a blank, Ctrl-Z, a 0 byte, CR and LF. After the end of the
         // text they count as no text, and the run succeeds.
         WriteFileBytes(t.Work("hello.ddf"), t.Fixture("hello.ddf") + std::string("\x1A \x1A\0\r\n", 6));
       },
       {"hello.ddf"}, 0, "hello.ddf: no errors.", {"hello.ssl"}, {}},
      // Lines of a megabyte.
      {"DDF text of a megabyte-long message", [](HostileTest& t) { t.HelloDdfWith("Hello there.", kMegabyte); },
       {"hello.ddf"}, 0, "hello.ddf: no errors.", {"hello.msg", "hello.ssl"}, {}},
      {"DDF line of a megabyte of stray characters",
       [](HostileTest& t) { t.HelloDdfWith("\"Hello there.\"", std::string(1 << 20, '?') + "\"Hi.\""); },
       {"hello.ddf"}, 1, "Compile completed with", {"hello.lst", "hello.ssl"}, {}},
      {"DDF text of a hundred thousand errors",
       [](HostileTest& t) {
         std::string junk;
         for (int i = 0; i < 100000; ++i) junk += "x :\r\n";
         // 100,000 malformed "x :" lines before the first node give enough errors to reach the
         // limit on reported errors.
         t.HelloDdfWith("Node1 :", junk + "Node1 :");
       },
       {"hello.ddf"}, 1, "too many errors; no more are reported", {"hello.lst", "hello.ssl"}, {}},
      {".zor line of a megabyte",
       [](HostileTest& t) {
         WriteFileBytes(t.Work("ann.zor"), platform::ReplaceFirst(t.Fixture("hello.zor"), "Bye.", kMegabyte));
       },
       {"ann.zor"}, 0, "ann.ddf: no errors.", {"ann.ddf", "ann.msg", "ann.ssl"}, {}},
  };
  for (const THostileCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh comes before the case's setup, because TearDown would otherwise remove what the setup
    // made.
    Fresh();
    if (c.setup) c.setup(*this);
    // The arguments are file names relative to the work folder.
    const TResult r = Run(c.args);
    EXPECT_EQ(r.code, c.code) << r.out << r.err;
    EXPECT_NE((r.out + r.err).find(c.message), std::string::npos) << r.out << r.err;
    for (const std::string& f : c.present) EXPECT_TRUE(fs::exists(Work(f))) << f;
    for (const std::string& f : c.absent) EXPECT_FALSE(fs::exists(Work(f))) << f;
  }
}

// A folder the program may not write into (not for root, who may write anywhere).
TEST_F(HostileTest, OutputFolderThatIsNotWritable) {
  // root may write into any folder, so for root the write below would succeed and the case would
  // prove nothing.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
  Fresh();
  MakeFolder("ro");
  // 0555 lets the folder be read and entered but not written.
  ASSERT_EQ(::chmod(Work("ro").c_str(), 0555), 0);
  HelloDdfWith("\"hello.msg\"", "\"ro/hello.msg\"");
  const TResult r = Run({"hello.ddf"});
  ::chmod(Work("ro").c_str(), 0755);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("Cannot create file \"ro/hello.msg\""), std::string::npos) << r.err;
  // The failure on the message file stops the run before the script is written, as in the table's
  // case of a missing output folder.
  EXPECT_FALSE(FileExists(Work("hello.ssl")));
}

}  // namespace
}  // namespace compiler
