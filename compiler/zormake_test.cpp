// The program run as a process: switches, configuration, inputs and the written files, on every
// system.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "compiler/zormake_process.h"
#include "ddf/testmsgloader.h"
#include "platform/errors.h"
#include "platform/strings.h"

namespace compiler {
namespace {

using namespace process_test;
namespace fs = std::filesystem;
using platform::FileExists;
using platform::ReadFileBytes;
using platform::WriteFileBytes;

TEST_F(ZormakeTest, WithoutArgumentsPrintsTheUsage) {
  TResult r = Run({});
  EXPECT_EQ(r.out, kBanner + Lines({
                                 "Usage: zormake.exe <ddfname> [switches]",
                                 "",
                                 "Valid compiler switches:",
                                 "",
                                 "-writeref              Write MSG text entries to the SSL script",
                                 "",
                                 "-debug_nodes           Insert debug message containing node name to",
                                 "                       the beginning of each node",
                                 "",
                                 "-debug_local_vars      Debug dump local variable values in talk_p_proc",
                                 "",
                                 "-debug_skillchecks     Insert debug information to skillchecks",
                                 "",
                                 "-int                   Compiles output file to INT",
                                 "",
                                 "-msgstep               Set step to increase MSG ID on each node",
                                 "                       default=10",
                             }));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.code, 0);
}

// The help window reads "helpdata" beside the running program; the build puts it there.
TEST_F(ZormakeTest, HelpPagesLieBesideTheBuiltProgram) {
  const fs::path shipped = fs::path(ZOR_SOURCE_DIR) / "share" / "helpdata";
  const fs::path beside = fs::path(ZORMAKE_PROGRAM).parent_path() / "helpdata";
  size_t files = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(shipped)) {
    ++files;
    const fs::path copy = beside / e.path().filename();
    ASSERT_TRUE(fs::exists(copy)) << copy;
    EXPECT_EQ(ReadFileBytes(copy.string()), ReadFileBytes(e.path().string())) << copy;
  }
  EXPECT_GE(files, 2u);
}

// Every switch that the shipped help text shows is one that zormake takes.
TEST_F(ZormakeTest, HelpTextShowsOnlySwitchesOfTheProgram) {
  const std::string usage = Run({}).out;
  const std::string help =
      ReadFileBytes(std::string(ZOR_SOURCE_DIR) + "/share/helpdata/zormake_help.rtf");
  size_t switches = 0;
  for (size_t at = help.find(" -"); at != std::string::npos; at = help.find(" -", at + 1)) {
    size_t end = at + 2;
    while (end < help.size() && (std::isalnum(static_cast<unsigned char>(help[end])) || help[end] == '_')) ++end;
    const std::string word = help.substr(at + 1, end - at - 1);
    if (word.size() < 2) continue;
    ++switches;
    EXPECT_NE(usage.find("\n" + word + " "), std::string::npos) << word << " is no switch of zormake";
  }
  EXPECT_GE(switches, 2u);
}

TEST_F(ZormakeTest, MissingInputEndsBeforeAnySwitch) {
  Configure();
  // A switch given first is taken as the input.
  const std::vector<std::vector<std::string>> cases = {
      {"nothere.ddf", "-writeref", "-msgstep", "bad"}, {"-int"}, {"-int", "hello.ddf"}};
  CopyHello();
  for (const auto& args : cases) {
    TResult r = Run(args);
    EXPECT_EQ(r.out, kBanner + "File: " + args[0] + " not found.\n") << args[0];
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.code, 1);
  }
  EXPECT_EQ(WorkFiles(), (std::vector<std::string>{"hello.ddf", "hello.tpl"}));
}

TEST_F(ZormakeTest, SuccessNamesTheDdfFileAndLeavesAnEmptyListing) {
  CopyHello();
  TResult r = Run({"hello.ddf"});
  EXPECT_EQ(r.out, kBanner + Lines({"processing 'hello.ddf'", "hello.ddf: no errors."}));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(WorkFiles(), kHelloFiles);
  EXPECT_EQ(ReadFileBytes(Work("hello.lst")), "");
  EXPECT_EQ(ReadFileBytes(Work("hello.msg")),
            "# Message file for hello.ssl \r\n# Number of nodes: 1\r\n\r\n\r\n# Node1\r\n"
            "{200}{}{Hello there.}\r\n{201}{}{Bye.}\r\n");
}

TEST_F(ZormakeTest, UpperCaseZorExtensionIsCompiledAsDdf) {
  CopyFixture("hello.ddf", "HELLO.ZOR");
  CopyFixture("hello.tpl");
  TResult r = Run({"HELLO.ZOR"});
  EXPECT_EQ(r.out, kBanner + Lines({"processing 'HELLO.ZOR'", "HELLO.ZOR: no errors."}));
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(FileExists(Work("HELLO.lst")));
  EXPECT_TRUE(FileExists(Work("hello.ssl")));
}

TEST_F(ZormakeTest, ZorInputWithoutInstallFolderIsRefusedBeforeReading) {
  CopyFixture("hello.zor");
  TResult r = Run({"hello.zor"});
  EXPECT_EQ(r.out, kBanner);
  EXPECT_NE(r.err.find("Cannot read the ZOR dialogue hello.zor"), std::string::npos) << r.err;
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(WorkFiles(), (std::vector<std::string>{"hello.zor"}));

  // A registry key whose install folder does not exist is no better.
  WriteRegistry(Path("nowhere"));
  r = Run({"hello.zor"});
  EXPECT_NE(r.err.find("Cannot read the ZOR dialogue hello.zor"), std::string::npos) << r.err;
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(WorkFiles(), (std::vector<std::string>{"hello.zor"}));
}

// A configuration that is set but wrong is told from one that is missing: the message names the
// folder and the file it lacks.
TEST_F(ZormakeTest, InstallFolderErrorsTellMissingFromWrong) {
  const std::string value = " (registry key Software\\ZOR Dialogue Tool, value installpath)";
  const auto fresh = [this] {
    Registry().Clear();
    fs::remove_all(Install());
    for (const char* dir : {"install/plugins", "install/ssltemplates"}) fs::create_directories(Path(dir));
  };
  struct Case {
    const char* name;
    std::function<void()> setup;
    std::string problem;
  };
  const Case cases[] = {
      {"no value", [] {}, "no install folder is configured" + value},
      {"no such folder", [this] { WriteRegistry(Path("nowhere")); },
       "the install folder " + Path("nowhere") + value + " does not exist"},
      {"a folder without zordlg.ini",
       [this] {
         ConfigureZor();
         fs::remove(Install() + Sep() + "zordlg.ini");
       },
       "the install folder " + Install() + value + " holds no zordlg.ini"},
      {"a folder without conditions.ini",
       [this] {
         ConfigureZor();
         fs::remove(Install() + Sep() + "conditions.ini");
       },
       "the install folder " + Install() + value + " holds no conditions.ini"},
  };
  CopyFixture("hello.zor");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    c.setup();
    TResult r = Run({"hello.zor"});
    EXPECT_EQ(r.err, "Cannot read the ZOR dialogue hello.zor: " + c.problem + ".\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(WorkFiles(), (std::vector<std::string>{"hello.zor"}));
  }
  // "-int" reads the header folder from zordlg.ini.
  fresh();
  Configure();
  fs::remove(Install() + Sep() + "zordlg.ini");
  CopyHello();
  TResult r = Run({"hello.ddf", "-int"});
  EXPECT_NE(r.out.find("Header configuration invalid! -int needs HeadersPath, the folder of the game's headers, in "
                       "section [Global Config] of " + Install() + Sep() + "zordlg.ini.\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.err, "HeadersPath is read from zordlg.ini: the install folder " + Install() + value + " holds no zordlg.ini.\n");
  EXPECT_EQ(r.code, 1);
}

TEST_F(ZormakeTest, ZorInputWithAnUnlistedTemplateNamesTemplateAndFile) {
  Configure();
  fs::copy_file(std::string(ZOR_SOURCE_DIR) + "/share/conditions.ini", Install() + Sep() + "conditions.ini");
  CopyFixture("hello.zor");
  TResult r = Run({"hello.zor", "-template", "Nope"});
  EXPECT_EQ(r.err, "Cannot convert the ZOR dialogue hello.zor: the script template \"Nope\" has no \"filename\" in " +
                       Native(Install() + "/ssltemplates/templates.cfg") + ".\n");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(WorkFiles(), (std::vector<std::string>{"hello.zor"}));
}

TEST_F(ZormakeTest, ZorInputCompilesEndToEnd) {
  Configure();
  WriteToolIni("DefaultSSLPath=.\nDefaultMSGPath=.\n");
  fs::copy_file(std::string(ZOR_SOURCE_DIR) + "/share/conditions.ini", Install() + Sep() + "conditions.ini");
  fs::copy_file(std::string(ZOR_SOURCE_DIR) + "/compiler/testdata/hello.tpl",
                Native(Install() + "/ssltemplates/basic.tpl"));
  CopyFixture("hello.zor");
  TResult r = Run({"hello.zor"});
  EXPECT_EQ(r.out, kBanner + Lines({"INIT: Template=" + Install() + Sep() + "ssltemplates/basic.tpl",
                                    "Script line not run (zormake has no script engine): "
                                    "set_global_var(1, 2);",
                                    "Skipped default startnode: Start", "processing 'hello.zor'",
                                    "hello.ddf: no errors."}));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(WorkFiles(), (std::vector<std::string>{"hello.ddf", "hello.lst", "hello.msg", "hello.ssl",
                                                   "hello.zor"}));
  const std::string expected = std::string(ZOR_SOURCE_DIR) + "/compiler/testdata/hello_zor";
  std::string ddf = ReadFileBytes(expected + ".ddf");
  // The converter joins with the system's separator; a '\' stands doubled in a DDF string.
  const auto inDdf = [](const std::string& path) { return platform::ReplaceAll(Native(path), "\\", "\\\\"); };
  ddf = platform::ReplaceAll(ddf, "\"./hello.", "\"" + inDdf("./hello."));
  ddf = platform::ReplaceAll(ddf, "@INSTALL@/ssltemplates/", inDdf(Install() + "/") + "ssltemplates/");
  EXPECT_EQ(ReadFileBytes(Work("hello.ddf")), ddf);
  EXPECT_EQ(ReadFileBytes(Work("hello.msg")), ReadFileBytes(expected + ".msg"));
  EXPECT_EQ(ReadFileBytes(Work("hello.ssl")), ReadFileBytes(expected + ".ssl"));
  EXPECT_EQ(ReadFileBytes(Work("hello.lst")), "");
}

TEST_F(ZormakeTest, ZorReaderErrorsAreShownAndNothingIsWritten) {
  Configure();
  fs::copy_file(std::string(ZOR_SOURCE_DIR) + "/share/conditions.ini", Install() + Sep() + "conditions.ini");
  WriteFileBytes(Work("bad.zor"), "NPCNAME \"Ann\"\r\nNODE \"A\" NOTES \"\" {\r\n  NPCTEXT 5\r\n}\r\n");
  TResult r = Run({"bad.zor"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("  NPCTEXT 5\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" at line 3 column "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nERROR?\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("processing"), std::string::npos) << r.out;
  EXPECT_EQ(WorkFiles(), (std::vector<std::string>{"bad.zor"}));
}

TEST_F(ZormakeTest, DdfErrorsAreEchoedCountedAndListed) {
  CopyFixture("broken.ddf");
  CopyFixture("hello.tpl");
  TResult r = Run({"broken.ddf"});
  const std::string line10 = "    PLAYER [INT = 4] [REACTION = ANGRY] : \"Bye.\", Goto => Node999;";
  EXPECT_EQ(r.out, kBanner + Lines({"processing 'broken.ddf'", line10,
                                    "\";\" expected at line 10 column 5", line10,
                                    "invalid PlayerOpt at line 10 column 34",
                                    "Compile completed with 2 errors"}));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(ReadFileBytes(Work("broken.lst")),
            ReadFileBytes(std::string(ZOR_SOURCE_DIR) + "/compiler/testdata/broken.lst"));
  // The parse stopped at the "]" after the reaction, before the end of the text: what it read is
  // not the whole dialogue, so nothing is written.
  EXPECT_FALSE(FileExists(Work("broken.msg")));
  EXPECT_FALSE(FileExists(Work("broken.ssl")));
}

TEST_F(ZormakeTest, WriterErrorShowsItsData) {
  CopyHello();
  std::string text = ReadFileBytes(Work("hello.ddf"));
  text.replace(text.find("CHECK_FIELD_SKILL_SCIENCE"), 25, "CHECK_FIELD_SKILL_SINGING");
  WriteFileBytes(Work("hello.ddf"), text);
  TResult r = Run({"hello.ddf"});
  EXPECT_EQ(r.out,
            kBanner + Lines({"processing 'hello.ddf'",
                             "    ADDSKILLCHECK Talk1 { FIELD = CHECK_FIELD_SKILL_SINGING MODIFIER = -10 "
                             "ONSUCCESS => Node1 ONFAILURE => Node999 }",
                             "skill check Talk1 has an unknown skill field at line 12 column 35",
                             "Compile completed with 1 error"}));
  EXPECT_EQ(r.code, 1);
}

TEST_F(ZormakeTest, ImportedAndExportedVariablesKeepTheirKind) {
  CopyHello();
  std::string text = ReadFileBytes(Work("hello.ddf"));
  text.replace(text.find("VARIABLE LOCAL Visits = 0;"), 26,
               "VARIABLE LOCAL Visits = 0, IMPORT gate_open = 1, IMPORT key_found, EXPORT talked = 0;");
  WriteFileBytes(Work("hello.ddf"), text);
  TResult r = Run({"hello.ddf"});
  EXPECT_EQ(r.out, kBanner + Lines({"processing 'hello.ddf'",
                                    "Warning: the imported variable gate_open takes no initial value; 1 is "
                                    "left out.",
                                    "hello.ddf: no errors."}));
  EXPECT_EQ(r.code, 0);
  const std::string ssl = ReadFileBytes(Work("hello.ssl"));
  EXPECT_NE(ssl.find("#define LVAR_Visits (8)\r\nimport variable gate_open;\r\nimport variable key_found;\r\n"
                     "export variable talked := 0;\r\n"),
            std::string::npos)
      << ssl;
}

// What a line that names a template says for hello.ddf.
const std::string kNotUsed = " (not used: the DDF text hello.ddf names its own template)";

TEST_F(ZormakeTest, EachSwitchPrintsItsLineAndReachesTheWriter) {
  CopyHello();
  ASSERT_EQ(Run({"hello.ddf"}).code, 0);
  const std::string plain = ReadFileBytes(Work("hello.ssl"));
  struct Case {
    std::vector<std::string> switches;
    std::vector<std::string> lines;
    bool changesScript;
  };
  const Case cases[] = {
      {{"-writeref"}, {"Inserting msg references to script."}, true},
      {{"-debug_nodes"}, {"Inserting node name on each node."}, true},
      {{"-debug_skillchecks"}, {"Generating debug messages for skill checks."}, true},
      {{"-debug_local_vars"}, {"Inserting local var debug info on dialogue start."}, true},
      {{"-msgstep", "20"}, {"Setting ID step to 20"}, false},
      {{"-msgstep", " -$1F"}, {"Setting ID step to  -$1F"}, false},
      // A DDF text names its own template.
      {{"-template", "Other"}, {"Using script template \"Other\"" + kNotUsed}, false},
      {{"-template"}, {"Using script template \"\"" + kNotUsed}, false},
      // Given twice: applied twice, each time with its line.
      {{"-msgstep", "5", "-msgstep", "7"}, {"Setting ID step to 5", "Setting ID step to 7"}, false},
      // The value is examined as a switch in its own turn.
      {{"-template", "-writeref"},
       {"Using script template \"-writeref\"" + kNotUsed, "Inserting msg references to script."}, true},
  };
  for (const Case& c : cases) {
    TResult r = RunHello(c.switches);
    EXPECT_EQ(r.out, HelloCompiled(c.lines)) << c.switches[0];
    EXPECT_EQ(r.err, "") << c.switches[0];
    EXPECT_EQ(r.code, 0) << c.switches[0];
    EXPECT_EQ(ReadFileBytes(Work("hello.ssl")) != plain, c.changesScript) << c.switches[0];
  }
}

// A bad value is found before any switch is announced: no "Setting ID step to" line for it, nor
// for a good one before it, nor any other switch's line.
TEST_F(ZormakeTest, BadMsgstepValueEndsTheRunWithoutWriting) {
  CopyHello();
  struct Case {
    std::vector<std::string> args;
    std::string value;
  };
  const Case cases[] = {
      {{"hello.ddf", "-msgstep", "ten"}, "ten"},
      {{"hello.ddf", "-msgstep", "abc"}, "abc"},
      {{"hello.ddf", "-msgstep", "12a", "-writeref"}, "12a"},
      {{"hello.ddf", "-writeref", "-msgstep", "2147483648"}, "2147483648"},
      {{"hello.ddf", "-msgstep", "20", "-msgstep", "x"}, "x"},
      {{"hello.ddf", "-msgstep"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    TResult r = Run(c.args);
    EXPECT_EQ(r.out, kBanner);
    EXPECT_EQ(r.err, "Bad value of -msgstep: '" + c.value + "' is not a valid integer value; nothing was "
                     "compiled (-msgstep takes a whole number, such as -msgstep 10).\n");
    EXPECT_EQ(r.code, 1);
  }
  // With the configuration read too, nothing is announced.
  Configure();
  TResult r = Run({"hello.ddf", "-int", "-msgstep", "abc"});
  EXPECT_EQ(r.out, kBanner);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(WorkFiles(), (std::vector<std::string>{"hello.ddf", "hello.tpl"}));
}

// Switches are compared exactly: one that is not taken as written (a typing mistake, another
// case) would leave undone what it asks for, so it ends the run before anything is printed for
// the switches or compiled. The value after "-msgstep" or "-template" is no switch of its own.
TEST_F(ZormakeTest, SwitchesNotTakenEndTheRunBeforeAnythingIsCompiled) {
  CopyHello();
  const std::string list =
      " (switches are written exactly so, in lower case): nothing was compiled. The switches are -writeref, "
      "-debug_nodes, -debug_local_vars, -debug_skillchecks, -int, -msgstep <n>, -template <name>.\n";
  struct Case {
    std::vector<std::string> switches;
    std::string unknown;
  };
  const Case cases[] = {
      {{"-INT"}, "-INT"},
      {{"-Int", "-writeref"}, "-Int"},
      {{"-writeref", "-WRITEREF"}, "-WRITEREF"},
      {{"writeref"}, "writeref"},
      {{"-foo"}, "-foo"},
      {{"-msgstep", "20", "-foo"}, "-foo"},
      {{"-template", "Other", "Other"}, "Other"},
      {{"-msgstep", "20", "30"}, "30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unknown);
    TResult r = RunHello(c.switches);
    EXPECT_EQ(r.out, kBanner);
    EXPECT_EQ(r.err, "Unknown switch \"" + c.unknown + "\"" + list);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(WorkFiles(), (std::vector<std::string>{"hello.ddf", "hello.tpl"}));
  }
}

TEST_F(ZormakeTest, RegistryConfiguresHeadersAndTemplate) {
  Configure();
  CopyHello();
  struct Case {
    std::vector<std::string> switches;
    std::vector<std::string> lines;
  };
  const std::string install = Install();
  const Case cases[] = {
      // The DDF text names its own template: the install folder's is named as not used.
      {{}, {"INIT: Template=" + install + Sep() + "ssltemplates/basic.tpl" + kNotUsed}},
      // Printed with its quotes; they are removed afterwards.
      {{"-template", "Quoted"},
       {"Using script template \"Quoted\"" + kNotUsed,
        "INIT: Template=" + install + Sep() + "\"ssltemplates/quoted.tpl\"" + kNotUsed}},
      // A template name without a section leaves the install folder alone.
      {{"-template", "Nope"},
       {"Using script template \"Nope\"" + kNotUsed, "INIT: Template=" + install + Sep() + kNotUsed}},
      // As the last argument the name is empty: the default section.
      {{"-template"},
       {"Using script template \"\"" + kNotUsed, "INIT: Template=" + install + Sep() + "ssltemplates/basic.tpl" + kNotUsed}},
  };
  for (const Case& c : cases) {
    TResult r = RunHello(c.switches);
    EXPECT_EQ(r.out, HelloCompiled(c.lines));
    EXPECT_EQ(r.code, 0);
  }
  // The DDF header names the template; the headers folder comes from "zordlg.ini".
  EXPECT_NE(ReadFileBytes(Work("hello.ssl")).find("#include \"/game/headers/define.h\""),
            std::string::npos);
}

// Part of every "-int" run's output before the parse.
std::vector<std::string> IntPrelude(const std::string& install) {
  return {"INIT: Template=" + install + Sep() + "ssltemplates/basic.tpl" + kNotUsed, "Compiling script after conversion."};
}

TEST_F(ZormakeTest, IntPutsTheCompiledScriptIntoTheScriptsFolder) {
  Configure();
  InstallTools(true, true);
  CopyHello();
  WriteFileBytes(Scripts() + Sep() + "hello.int", "older\n");
  TResult r = Run({"hello.ddf", "-int"});
  std::vector<std::string> lines = IntPrelude(Install());
  lines.insert(lines.end(), {"Headers configured at /game/headers", "processing 'hello.ddf'",
                             "Output file: " + Scripts() + Sep() + "hello.int", "hello.ddf: no errors."});
  EXPECT_EQ(r.out, kBanner + Lines(lines));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(ReadFileBytes(Scripts() + Sep() + "hello.int"), "compiled\n" + ReadFileBytes(Work("hello.ssl")));
  EXPECT_EQ(WorkFiles(), kHelloFiles);
}

TEST_F(ZormakeTest, TemplateValueIsExaminedAsIntToo) {
  Configure();
  InstallTools(true, true);
  CopyHello();
  TResult r = Run({"hello.ddf", "-template", "-int"});
  EXPECT_EQ(r.out, kBanner + Lines({"Using script template \"-int\"" + kNotUsed, "INIT: Template=" + Install() + Sep() + kNotUsed,
                                    "Compiling script after conversion.",
                                    "Headers configured at /game/headers", "processing 'hello.ddf'",
                                    "Output file: " + Scripts() + Sep() + "hello.int", "hello.ddf: no errors."}));
  EXPECT_EQ(r.code, 0);
}

TEST_F(ZormakeTest, IntFailuresEndWithExitCodeOne) {
  Configure();
  CopyHello();
  struct Case {
    const char* name;
    bool preprocessor, library, compileError;
    std::vector<std::string> lines;  // between the prelude and the count or success line
    bool tempSslKept;
    std::string why;  // after the script's name in the error line
  };
  const std::string headers = "Headers configured at /game/headers";
  const std::string processing = "processing 'hello.ddf'";
  const std::string plugins = Native(Install() + "/plugins/");
  // Where a tool is missing, the file tried and the setting that gave its folder.
  const std::string setting = "The script tool chain is looked for in the plugins folder of the install folder " +
                              Install() + " (registry key Software\\ZOR Dialogue Tool, value installpath).";
  const Case cases[] = {
      {"compiler error", true, true, true,
       {headers, processing, "Error while compiling: line 3: standin error"}, true, ""},
      {"preprocessor missing", false, true, false,
       {"Preprocessor not found: " + plugins + "WCC.EXE.", setting, headers, processing}, false,
       ": the preprocessor " + plugins + "WCC.EXE was not found"},
      {"library missing", true, false, false,
       {"Compiler load failed, possibly looking from wrong directory. " + plugins + "ScriptCompiler.dll not found.",
        setting, headers, processing},
       true, ": " + plugins + "ScriptCompiler.dll not found"},
      {"both missing", false, false, false,
       {"Compiler load failed, possibly looking from wrong directory. " + plugins + "ScriptCompiler.dll not found.",
        "Preprocessor not found: " + plugins + "WCC.EXE.", setting, headers, processing},
       false, ": the preprocessor " + plugins + "WCC.EXE was not found"},
  };
  for (const Case& c : cases) {
    fs::remove_all(Native(Install() + "/plugins"));
    fs::create_directories(Native(Install() + "/plugins"));
    InstallTools(c.preprocessor, c.library);
    fs::remove(Work("temp.ssl"));
    std::string tpl = ReadFileBytes(std::string(ZOR_SOURCE_DIR) + "/compiler/testdata/hello.tpl");
    WriteFileBytes(Work("hello.tpl"), c.compileError ? tpl + "#standin-compile-error\n" : tpl);
    TResult r = Run({"hello.ddf", "-int"});
    std::vector<std::string> lines = IntPrelude(Install());
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    lines.push_back("hello.ddf: no errors.");
    EXPECT_EQ(r.out, kBanner + Lines(lines)) << c.name;
    EXPECT_EQ(r.err, "The script hello.ssl was not compiled to INT" + c.why + ".\n") << c.name;
    EXPECT_EQ(r.code, 1) << c.name;
    EXPECT_EQ(FileExists(Work("temp.ssl")), c.tempSslKept) << c.name;
    EXPECT_TRUE(FileExists(Work("hello.ssl"))) << c.name;
    EXPECT_FALSE(FileExists(Scripts() + Sep() + "hello.int")) << c.name;
  }
}

TEST_F(ZormakeTest, IntWithoutHeadersPathEndsBeforeTheParse) {
  Configure();
  WriteToolIni("FO2Basepath=" + Path("game") + "\n");
  InstallTools(true, true);
  CopyHello();
  TResult r = Run({"hello.ddf", "-int"});
  std::vector<std::string> lines = IntPrelude(Install());
  lines.push_back("Header configuration invalid! -int needs HeadersPath, the folder of the game's headers, in section "
                  "[Global Config] of " + Install() + Sep() + "zordlg.ini.");
  EXPECT_EQ(r.out, kBanner + Lines(lines));
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(WorkFiles(), (std::vector<std::string>{"hello.ddf", "hello.tpl"}));
}

TEST_F(ZormakeTest, IntWithoutRegistryKeySaysSoAndEnds) {
  CopyHello();
  TResult r = Run({"hello.ddf", "-writeref", "-int"});
  EXPECT_EQ(r.out, kBanner + "Inserting msg references to script.\n");
  EXPECT_EQ(r.err,
            "Cannot compile to INT: the registry key Software\\ZOR Dialogue Tool is missing, so no "
            "install folder with the script compiler is known.\n");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(WorkFiles(), (std::vector<std::string>{"hello.ddf", "hello.tpl"}));
}

TEST_F(ZormakeTest, UnreadableTemplateEndsWithItsMessage) {
  CopyFixture("hello.ddf");
  TResult r = Run({"hello.ddf"});
  EXPECT_EQ(r.out, kBanner + "processing 'hello.ddf'\n");
  EXPECT_NE(r.err.find("hello.tpl"), std::string::npos) << r.err;
  EXPECT_EQ(r.code, 1);
}

// A template that is not found is named as the DDF text writes it, with the file tried and the
// folder a relative path was taken from: the one zormake runs in, not the DDF text's. The line
// before, which names the install folder's template, says that a DDF text does not use it.
TEST_F(ZormakeTest, DdfTemplateThatIsNotFoundNamesThePathTriedAndTheFolder) {
  Configure();
  const std::string from = Path("work");
  std::string absolute = Path("nowhere/basic.tpl");
  std::replace(absolute.begin(), absolute.end(), '\\', '/');  // a DDF string takes '/' as it stands
  struct Case {
    const char* name;
    std::string input;    // below the working folder
    std::string written;  // its ScriptTemplate
    std::string reason;   // the system's; empty: not compared
    std::string tail;     // what follows it
  };
  const Case cases[] = {
      {"the shipped example in a folder of one's own", "guard.ddf", "share/ssltemplates/basic_dialogue.tpl",
       NoSuchPathReason(),
       "It is the ScriptTemplate of guard.ddf, looked for from the folder zormake runs in (" + from + ") as " +
           Native(from + "/share/ssltemplates/basic_dialogue.tpl") + "; the folder " +
           Native(from + "/share/ssltemplates") + " does not exist."},
      {"a file missing in the folder", "hello.ddf", "hello.tpl", NoSuchFileReason(),
       "It is the ScriptTemplate of hello.ddf, looked for from the folder zormake runs in (" + from + ") as " +
           Native(from + "/hello.tpl") + "."},
      // The template beside the text is not the one a relative path names.
      {"beside a text in another folder", "sub/hello.ddf", "hello.tpl", NoSuchFileReason(),
       "It is the ScriptTemplate of sub/hello.ddf, looked for from the folder zormake runs in (" + from + ") as " +
           Native(from + "/hello.tpl") + "."},
      {"a full path into no folder", "hello.ddf", absolute, NoSuchPathReason(),
       "It is the ScriptTemplate of hello.ddf; the folder " + Path("nowhere") + " does not exist."},
      {"none", "hello.ddf", "", "", "It is the ScriptTemplate of hello.ddf, which is empty."},
  };
  const std::string guard = ReadFileBytes(std::string(ZOR_SOURCE_DIR) + "/examples/guard.ddf");
  const std::string hello = ReadFileBytes(std::string(ZOR_SOURCE_DIR) + "/compiler/testdata/hello.ddf");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Work());
    fs::create_directories(Work("sub"));
    CopyFixture("hello.tpl", "sub/hello.tpl");
    const bool isGuard = c.input == "guard.ddf";
    const std::string text = isGuard ? guard : hello;
    const std::string shipped = isGuard ? "share/ssltemplates/basic_dialogue.tpl" : "hello.tpl";
    ASSERT_NE(text.find("\"" + shipped + "\""), std::string::npos);
    WriteFileBytes(Work(c.input), platform::ReplaceAll(text, "\"" + shipped + "\"", "\"" + c.written + "\""));
    TResult r = Run({c.input});
    EXPECT_EQ(r.out, kBanner + Lines({"INIT: Template=" + Install() + Sep() + "ssltemplates/basic.tpl (not used: the "
                                      "DDF text " + c.input + " names its own template)",
                                      "processing '" + c.input + "'"}));
    const std::string opening = "Cannot open file \"" + c.written + "\". ";
    EXPECT_EQ(r.err.substr(0, opening.size()), opening) << r.err;
    if (!c.reason.empty()) {
      EXPECT_EQ(r.err, opening + platform::WithoutFinalStop(c.reason) + ". " + c.tail + "\n");
    }
    EXPECT_TRUE(r.err.ends_with(c.tail + "\n")) << r.err;
    EXPECT_EQ(r.code, 1);
    EXPECT_FALSE(FileExists(Work("hello.msg")) || FileExists(Work("guard.msg")));
  }
}

// For a ".zor" input the template is the install folder's, and "-template" chooses it: a missing
// file is named with the entry of templates.cfg that gave it, before any DDF text is written.
TEST_F(ZormakeTest, ZorInputNamesItsTemplateAndAMissingOneWithItsEntry) {
  ConfigureZor();
  CopyFixture("hello.zor");
  const std::string initLine = "INIT: Template=" + Install() + Sep() + "ssltemplates/basic.tpl";
  TResult r = Run({"hello.zor", "-template", "Basic Dialogue"});
  const std::string opening = kBanner + Lines({"Using script template \"Basic Dialogue\"", initLine});
  EXPECT_EQ(r.out.substr(0, opening.size()), opening);
  EXPECT_EQ(r.code, 0) << r.out << r.err;

  fs::remove_all(Work());
  fs::create_directories(Work());
  CopyFixture("hello.zor");
  fs::remove(Native(Install() + "/ssltemplates/basic.tpl"));
  r = Run({"hello.zor"});
  EXPECT_EQ(r.out.substr(0, kBanner.size() + initLine.size() + 1), kBanner + Lines({initLine}));
  EXPECT_EQ(r.out.find("processing"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "Cannot convert the ZOR dialogue hello.zor: the script template \"Basic Dialogue\" of " +
                       Native(Install() + "/ssltemplates/templates.cfg") + " is " + Install() + Sep() +
                       "ssltemplates/basic.tpl, which does not exist.\n");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(WorkFiles(), (std::vector<std::string>{"hello.zor"}));
}

// A compiler library that is there but does not load is named with the system's reason.
TEST_F(ZormakeTest, IntWithACompilerLibraryThatDoesNotLoadNamesItsReason) {
  Configure();
  InstallTools(true, false);
  const std::string library = Native(Install() + "/plugins/ScriptCompiler.dll");
  WriteFileBytes(library, "no library\n");
  CopyHello();
  TResult r = Run({"hello.ddf", "-int"});
  const std::string failed = "Compiler load failed, possibly looking from wrong directory. ";
  const size_t at = r.out.find(failed);
  ASSERT_NE(at, std::string::npos) << r.out;
  const std::string line = r.out.substr(at, r.out.find('\n', at) - at);
  EXPECT_NE(line.find("ScriptCompiler.dll"), std::string::npos) << line;
  EXPECT_EQ(line.find(" not found."), std::string::npos) << line;
  EXPECT_NE(r.out.find("\nThe script tool chain is looked for in the plugins folder of the install folder " +
                       Install() + " (registry key Software\\ZOR Dialogue Tool, value installpath).\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.err.rfind("The script hello.ssl was not compiled to INT: ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("ScriptCompiler.dll"), std::string::npos) << r.err;
  EXPECT_EQ(r.code, 1);
}

// The scripts folder comes from FO2Basepath: one that does not exist is named with that setting
// before the compile, and the compiled script that could not go there with the file tried.
TEST_F(ZormakeTest, IntWithoutTheScriptsFolderNamesItAndTheSetting) {
  Configure();
  WriteToolIni("HeadersPath=/game/headers\nFO2Basepath=" + Path("nogame") + "\n");
  InstallTools(true, true);
  CopyHello();
  TResult r = Run({"hello.ddf", "-int"});
  std::vector<std::string> lines = IntPrelude(Install());
  lines.insert(lines.end(), {"Scripts folder not found: " + Path("nogame/data/scripts") +
                                 ", made of FO2Basepath in section [Global Config] of " + Install() + Sep() +
                                 "zordlg.ini.",
                             "Headers configured at /game/headers", "processing 'hello.ddf'", "hello.ddf: no errors."});
  EXPECT_EQ(r.out, kBanner + Lines(lines));
  const std::string why =
      "The script hello.ssl was not compiled to INT: the compiled script was not moved to " +
      Path("nogame/data/scripts/hello.int") + ": ";
  EXPECT_EQ(r.err.substr(0, why.size()), why) << r.err;
  EXPECT_EQ(r.code, 1);
}

// The numbers of the entries of a message file, in the order of the file, read as the game
// loads it.
std::vector<int> MessageNumbers(const std::string& msg) {
  const ddf::test::TMsgLoad load = ddf::test::LoadMsgAsGame(msg);
  EXPECT_TRUE(load.Loaded()) << load.Failure;
  std::vector<int> numbers;
  for (const ddf::test::TMsgEntry& entry : load.Entries) numbers.push_back(entry.Number);
  return numbers;
}

// The start numbers of the nodes of a DDF text.
std::vector<std::string> StartNumbers(const std::string& ddf) {
  std::vector<std::string> numbers;
  for (size_t at = 0; (at = ddf.find("StartNum=", at)) != std::string::npos; at += 9)
    numbers.push_back(ddf.substr(at + 9, ddf.find(';', at) - at - 9));
  return numbers;
}

class ExampleTest : public ZormakeTest {
 protected:
  void SetUp() override {
    ZormakeTest::SetUp();
    ConfigureZor();
    example = ReadFileBytes(std::string(ZOR_SOURCE_DIR) + "/examples/guard.zor");
  }
  // Compiles the dialogue as guard.zor in a fresh working folder.
  TResult Compile(const std::string& zor) {
    fs::remove_all(Work());
    fs::create_directories(Work());
    WriteFileBytes(Work("guard.zor"), zor);
    return Run({"guard.zor"});
  }
  std::string example;
};

// Every node of the example fits within the step of 10, so its numbers are those of every earlier
// version; 14 more options in the first node move the later nodes on, and no number of the
// message file is used twice.
TEST_F(ExampleTest, NodesWithMoreTextsThanTheStepShareNoNumber) {
  TResult r = Compile(example);
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(StartNumbers(ReadFileBytes(Work("guard.ddf"))),
            (std::vector<std::string>{"200", "210", "220", "230", "240", "250"}));

  std::string options;
  for (int i = 1; i <= 14; ++i)
    options += "    INT = 4 REACTION = REACTION_NEUTRAL PLAYERTEXT \"Extra " + std::to_string(i) +
               ".\" LINKTO \"done\" NOTES \"\"\n";
  const size_t first = example.find('\n', example.find("OPTIONS {")) + 1;
  r = Compile(example.substr(0, first) + options + example.substr(first));
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  ASSERT_NE(r.out.find("guard.ddf: no errors."), std::string::npos) << r.out;
  EXPECT_EQ(StartNumbers(ReadFileBytes(Work("guard.ddf"))),
            (std::vector<std::string>{"200", "210", "234", "244", "254", "264"}));
  const std::string msg = ReadFileBytes(Work("guard.msg"));
  std::vector<int> numbers = MessageNumbers(msg);
  EXPECT_EQ(numbers.size(), 3u + 3u + 24u + 4u + 2u + 3u + 2u);  // descriptions, floats, nodes
  std::sort(numbers.begin(), numbers.end());
  EXPECT_EQ(std::adjacent_find(numbers.begin(), numbers.end()), numbers.end()) << msg;
  for (int i = 1; i <= 14; ++i) EXPECT_NE(msg.find("}{}{Extra " + std::to_string(i) + ".}"), std::string::npos) << i;
}

// A float node without texts compiles: left out with a warning while nothing leads to it, and a
// clear error, with nothing written, once a start condition does.
TEST_F(ExampleTest, FloatNodeWithoutTexts) {
  const std::string quiet = example + "FLOATNODE \"Quiet\" NOTES \"not written yet\" { }\n";
  TResult r = Compile(quiet);
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Warning: float node Quiet has no texts and nothing leads to it; it is left out.\n"),
            std::string::npos) << r.out;
  EXPECT_NE(r.out.find("guard.ddf: no errors."), std::string::npos) << r.out;
  EXPECT_EQ(ReadFileBytes(Work("guard.ssl")).find("Quiet"), std::string::npos);

  const std::string target = "COND TARGET_NODE \"Grumbles\"";
  r = Compile(platform::ReplaceAll(quiet, target, "COND TARGET_NODE \"Quiet\""));
  EXPECT_EQ(r.code, 1) << r.out << r.err;
  EXPECT_NE(r.err.find("Float node Quiet has no texts, but a start condition names it: give it a text."),
            std::string::npos) << r.err;
  EXPECT_EQ(WorkFiles(), std::vector<std::string>{"guard.zor"});
}

// Compiles that share a working folder use the same temporary files there (the writer's, and
// with "-int" the script tool chain's): two compiles of different dialogues started at once, many
// times, each give exactly what they give alone.
TEST_F(ZormakeTest, CompilesSharingAFolderGiveWhatEachGivesAlone) {
  Configure();
  InstallTools(true, true);
  CopyHello();
  std::string other = ReadFileBytes(Work("hello.ddf"));
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"\"hello.msg\"", "\"other.msg\""}, {"\"hello.ssl\"", "\"other.ssl\""}, {"HELLO", "OTHER"},
           {"Node1", "Gate1"}, {"Talk1", "Ask1"}, {"Hello there.", "Go away, stranger."}, {"Bye.", "Fine."}})
    other = platform::ReplaceAll(other, from, to);
  WriteFileBytes(Work("other.ddf"), other);

  struct TOutput {
    TResult result;
    std::string msg, ssl, lst, compiled;
  };
  // A file that a run left out reads as a text that no run writes.
  const auto read = [](const std::string& path) {
    try {
      return ReadFileBytes(path);
    } catch (const platform::FileError&) {
      return std::string("(missing)");
    }
  };
  const auto compile = [this, &read](const std::string& name) {
    TOutput o;
    o.result = RunProcess({ZORMAKE_PROGRAM, name + ".ddf", "-int"}, root_, TStart{Work(), {}},
                          Path("out/" + name + ".out"), Path("out/" + name + ".err"));
    o.msg = read(Work(name + ".msg"));
    o.ssl = read(Work(name + ".ssl"));
    o.lst = read(Work(name + ".lst"));
    o.compiled = read(Scripts() + Sep() + name + ".int");
    return o;
  };
  const TOutput lone[] = {compile("hello"), compile("other")};
  for (const TOutput& o : lone) {
    ASSERT_EQ(o.result.code, 0) << o.result.out << o.result.err;
    ASSERT_EQ(o.compiled, "compiled\n" + o.ssl);
  }
  ASSERT_NE(lone[0].ssl.find("procedure Node1"), std::string::npos);
  ASSERT_NE(lone[1].ssl.find("procedure Gate1"), std::string::npos);

  for (int round = 0; round < 15; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TOutput both[2];
    std::thread second([&] { both[1] = compile("other"); });
    both[0] = compile("hello");
    second.join();
    for (int i = 0; i < 2; ++i) {
      // A run that found the folder held says so, and otherwise prints what it prints alone.
      EXPECT_EQ(platform::ReplaceAll(both[i].result.out, "waiting for temp_files.lock held by another run\n", ""),
                lone[i].result.out);
      EXPECT_EQ(both[i].result.err, "");
      EXPECT_EQ(both[i].result.code, 0);
      EXPECT_EQ(both[i].msg, lone[i].msg);
      EXPECT_EQ(both[i].ssl, lone[i].ssl);
      EXPECT_EQ(both[i].lst, lone[i].lst);
      EXPECT_EQ(both[i].compiled, lone[i].compiled);
    }
  }
  // Nothing of the runs' temporary files or their lock stays behind.
  EXPECT_EQ(WorkFiles(), (std::vector<std::string>{"hello.ddf", "hello.lst", "hello.msg", "hello.ssl", "hello.tpl",
                                                   "other.ddf", "other.lst", "other.msg", "other.ssl"}));
}

}  // namespace
}  // namespace compiler
