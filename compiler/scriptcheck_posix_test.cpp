// What we ship must give scripts that the game's tool chain accepts: the example dialogues and a
// dialogue with every condition word of conditions.ini are compiled by zormake with the shipped
// configuration, and every script (and every golden script fixture) is preprocessed with GNU cpp
// against a header folder of our own (compiler/testdata/headers) and checked for the script
// compiler's rules on names.
#include <gtest/gtest.h>

#include "compiler/scriptcheck.h"
#include "compiler/zormake_process.h"
#include "platform/ini.h"

namespace compiler {
namespace {

using namespace process_test;
using namespace scriptcheck;
namespace fs = std::filesystem;

const std::string kSourceDir = ZOR_SOURCE_DIR;

// A strings list for the failure messages.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

class ShippedFilesTest : public ZormakeTest {
 protected:
  void SetUp() override {
    ZormakeTest::SetUp();
    if (!HavePreprocessor()) GTEST_SKIP() << "no C preprocessor (cpp)";
    // The shipped install folder as it is.
    for (const char* file : {"zordlg.ini", "conditions.ini", "ssltemplates/templates.cfg",
                             "ssltemplates/basic_dialogue.tpl"})
      fs::copy_file(kSourceDir + "/share/" + file, Install() + "/" + file,
                    fs::copy_options::overwrite_existing);
    WriteRegistry(Install());
    // The DDF example names its template relative to the folder it is compiled in.
    fs::create_directories(Work("share/ssltemplates"));
    fs::copy_file(kSourceDir + "/share/ssltemplates/basic_dialogue.tpl",
                  Work("share/ssltemplates/basic_dialogue.tpl"));
  }

  // Our header folder, with the lines a modder adds to scripts.h for the new scripts.
  std::string Headers(const std::vector<std::string>& scripts = {"VILLAGE_GUARD", "EVERY_CHECK"}) {
    const std::string folder = root_ + "/headers";
    fs::remove_all(folder);
    fs::copy(kSourceDir + "/compiler/testdata/headers", folder);
    std::string lines = ReadFileBytes(folder + "/scripts.h");
    int number = 900;
    for (const std::string& id : scripts)
      lines += "#define SCRIPT_" + id + " (" + std::to_string(number++) + ")\n";
    WriteFileBytes(folder + "/scripts.h", lines);
    return folder;
  }

  // Compiles a dialogue in the working folder with zormake; the script it wrote.
  std::string Compile(const std::string& input, const std::vector<std::string>& switches = {}) {
    std::vector<std::string> args = {input};
    args.insert(args.end(), switches.begin(), switches.end());
    TResult r = Run(args);
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(": no errors."), std::string::npos) << r.out;
    const std::string script = Work(fs::path(input).stem().string() + ".ssl");
    EXPECT_TRUE(FileExists(script)) << input;
    return script;
  }

  // Preprocesses a script and expects no problem with its names; the preprocessed text.
  std::string Check(const std::string& script, const std::string& headers) {
    TPreprocessed p = Preprocess(script, headers);
    EXPECT_EQ(p.code, 0) << script << ": the preprocessor refused the script\n" << p.errors;
    EXPECT_EQ(Joined(CheckNames(p.text)), "") << script;
    return p.text;
  }
};

const std::vector<std::vector<std::string>> kSwitchSets = {
    {}, {"-debug_nodes", "-writeref", "-debug_skillchecks", "-debug_local_vars"}};

TEST_F(ShippedFilesTest, ExamplesGiveScriptsTheToolChainAccepts) {
  for (const std::string example : {"guard.zor", "guard.ddf"}) {
    for (const auto& switches : kSwitchSets) {
      fs::copy_file(kSourceDir + "/examples/" + example, Work(example),
                    fs::copy_options::overwrite_existing);
      const std::string text = Check(Compile(example, switches), Headers());
      // The skill check's older skill name reaches the speech skill of the headers.
      EXPECT_NE(text.find("roll_vs_skill(dude_obj, (14), -10)"), std::string::npos) << example;
    }
  }
}

// One option for each condition word and field word of the dialogue format, with each
// comparison; the globals and items that the headers lack are the dialogue's own.
std::string EveryConditionDialogue() {
  const std::vector<std::string> stats = {
      "strength",    "perception",   "endurance",    "charisma", "intelligence",
      "agility",     "luck",         "armor_class",  "carry_amount", "healing_rate",
      "max_hp",      "cur_hp",       "cur_rad_lev",  "cur_poison_lev"};
  const std::vector<std::string> skills = {
      "small_guns", "big_guns", "energy_weapons", "unarmed_combat", "melee_combat", "throwing",
      "first_aid",  "doctor",   "sneak",          "lockpick",       "steal",        "traps",
      "science",    "repair",   "speech",         "barter",         "gambling",     "outdoorsman"};
  std::vector<std::string> conditions;
  for (const std::string& stat : stats) conditions.push_back("CHECK_STAT " + stat);
  for (const std::string& skill : skills) conditions.push_back("CHECK_SKILL " + skill);
  for (const char* other : {"CHECK_MONEY dude_caps", "GLOBAL_VARIABLE GVAR_EVERY_FLAG",
                            "LOCAL_VARIABLE LVAR_seen", "SCRIPT_VARIABLE told",
                            "PLAYER_HAS_ITEM PID_EVERY_ITEM", "CHECK_NOTHING strength"})
    conditions.push_back(other);
  const char* const operators[] = {"==", "!=", ">", "<", ">=", "<="};

  std::string zor =
      "VARS { LOCAL VAR seen = 0; VAR told = \"no\"; }\r\n"
      "NPCNAME \"Every Check\" LOCATION \"Test\" DESCRIPTION \"Every condition word\"\r\n"
      "UNKNOWN_DESC \"A tester.\" KNOWN_DESC \"The tester.\" DETAILED_DESC \"The tester.\"\r\n"
      "NODE \"First\" NOTES \"\"\r\n"
      "  INSERT_CUSTOM_CODE { \"#define GVAR_EVERY_FLAG (700)\\n\", \"#define PID_EVERY_ITEM (600)\\n\" }\r\n"
      "{ NPCTEXT \"Which check?\" OPTIONS {\r\n";
  for (size_t i = 0; i < conditions.size(); ++i) {
    const std::string value = conditions[i].rfind("SCRIPT_VARIABLE", 0) == 0 ? "\"yes\"" : "5";
    zor += "  INT = 4 REACTION = REACTION_NEUTRAL PLAYERTEXT \"Check " + std::to_string(i) +
           "\" LINKTO \"Check" + std::to_string(i) + "\"\r\n  CONDITIONS { " + conditions[i] +
           " " + operators[i % 6] + " " + value + " } NOTES \"\"\r\n";
    if (i % 8 == 7 || i + 1 == conditions.size()) {
      // A node holds a limited number of options: the rest go to a next node.
      zor += "  INT = 4 REACTION = REACTION_NEUTRAL PLAYERTEXT \"More\" LINKTO \"More" +
             std::to_string(i) + "\" NOTES \"\"\r\n} }\r\n";
      if (i + 1 < conditions.size())
        zor += "NODE \"More" + std::to_string(i) + "\" NOTES \"\" { NPCTEXT \"More.\" OPTIONS {\r\n";
    }
  }
  zor += "NODE \"More" + std::to_string(conditions.size() - 1) +
         "\" NOTES \"\" { NPCTEXT \"Done.\" OPTIONS { INT = 4 PLAYERTEXT \"Bye.\" LINKTO \"done\" NOTES \"\" } }\r\n";
  for (size_t i = 0; i < conditions.size(); ++i)
    zor += "NODE \"Check" + std::to_string(i) + "\" NOTES \"\" { NPCTEXT \"Passed.\" OPTIONS { INT = 4 "
           "PLAYERTEXT \"Bye.\" LINKTO \"done\" NOTES \"\" } }\r\n";
  return zor;
}

TEST_F(ShippedFilesTest, EveryConditionWordGivesAValidScript) {
  WriteFileBytes(Work("every_check.zor"), EveryConditionDialogue());
  const std::string script = Compile("every_check.zor");
  const std::string text = Check(script, Headers());
  // An unknown check word: the option is never offered.
  EXPECT_NE(ReadFileBytes(script).find("if (dude_obj==0) then"), std::string::npos);
  // The older header sets' names serve as well, through the template's bridges.
  const std::string older = Headers();
  std::string define = ReadFileBytes(older + "/define.h");
  define = platform::ReplaceAll(define, "SKILL_SPEECH ", "SKILL_CONVERSANT ");
  define = platform::ReplaceAll(define, "STAT_max_hp ", "STAT_max_hit_points ");
  WriteFileBytes(older + "/define.h", define);
  Check(script, older);
}

TEST_F(ShippedFilesTest, UnregisteredScriptStopsThePreprocessorWithWhatToAdd) {
  fs::copy_file(kSourceDir + "/examples/guard.zor", Work("guard.zor"));
  const TPreprocessed p = Preprocess(Compile("guard.zor"), Headers({}));
  EXPECT_NE(p.code, 0);
  EXPECT_NE(p.errors.find("#error \"SCRIPT_VILLAGE_GUARD is not defined: add the line  "
                          "#define SCRIPT_VILLAGE_GUARD (<number>)  with this script's number "
                          "to scripts.h\""),
            std::string::npos)
      << p.errors;
}

// With a header folder in zordlg.ini the includes name it, and no include folder is needed.
TEST_F(ShippedFilesTest, ConfiguredHeaderFolderIsIncludedByItsPath) {
  const std::string headers = Headers();
  WriteToolIni("HeadersPath=" + headers + "\nDefaultSSLPath=.\nDefaultMSGPath=.\n");
  fs::copy_file(kSourceDir + "/examples/guard.zor", Work("guard.zor"));
  const std::string script = Compile("guard.zor");
  EXPECT_NE(ReadFileBytes(script).find("#include \"" + headers + "/scripts.h\""), std::string::npos);
  Check(script, root_ + "/nothing");
}

// The scripts of the golden fixtures, as their tests expect them to be written.
TEST_F(ShippedFilesTest, GoldenScriptsPassTheCheck) {
  const std::string headers = Headers({"FULL_GUARD", "ANN"});
  for (const char* fixture : {"ddf/testdata/full.ssl", "ddf/testdata/full_debug.ssl",
                              "compiler/testdata/hello_zor.ssl"}) {
    // One of them is written for a header folder elsewhere: its includes are pointed at ours.
    const std::string copy = Work(fs::path(fixture).filename().string());
    WriteFileBytes(copy, platform::ReplaceAll(ReadFileBytes(kSourceDir + "/" + fixture),
                                              "\"/opt/fallout2/headers/", "\""));
    Check(copy, headers);
  }
}

// Texts of a dialogue that spell placeholders, quotes, backslashes, line breaks and percent
// signs in the slots that reach the script: each stands in the script where it belongs, as a
// string the compiler reads back whole, and the script passes the tool chain's checks.
TEST_F(ShippedFilesTest, TextsWithScriptSyntaxGiveAValidScript) {
  std::string zor = ReadFileBytes(kSourceDir + "/examples/guard.zor");
  const auto change = [&zor](const std::string& from, const std::string& to) {
    ASSERT_NE(zor.find(from), std::string::npos) << from;
    zor = platform::ReplaceAll(zor, from, to);
  };
  change("LOCATION \"Village gate\"", "LOCATION \"Village gate ##TIMED_EVENT_CODE##\"");
  change("VAR challenge = \"Halt!\";", "VAR challenge = \"Halt! \\\"Stop\\\" ##NODEPROCS## C:\\x\\nend\";");
  change("LINKTO \"Refuse\"\r\n    NOTES \"\"",
         "LINKTO \"Refuse\"\n    CONDITIONS { SCRIPT_VARIABLE challenge == \"a\\\"\" LINK_NEXT OR, "
         "CHECK_STAT charisma == \"50%\" LINK_NEXT OR, CHECK_SKILL speech != \"%0:s\" }\n    NOTES \"\"");
  WriteFileBytes(Work("guard.zor"), zor);
  const std::string script = Compile("guard.zor");
  const std::string ssl = ReadFileBytes(script);
  for (const char* part : {
           // the value as a script string of the same text
           "variable challenge := \"Halt! \\\"Stop\\\" ##NODEPROCS## C:\\\\x\\nend\";\r\n",
           // the location where the template has it, the timed events where theirs stands
           "Village Guard (Village gate ##TIMED_EVENT_CODE##)",
           "procedure timed_event_p_proc begin\r\nif (fixed_param == whistle) then\r\n",
           // compared strings as script strings, percent signs as written
           "(challenge==\"a\\\"\")", "(get_critter_stat(dude_obj,STAT_ch)==\"50%\")",
           "(has_skill(dude_obj,SKILL_SPEECH)!=\"%0:s\")"})
    EXPECT_NE(ssl.find(part), std::string::npos) << part << "\n" << ssl;
  // Every node procedure once, in the script's code.
  EXPECT_EQ(platform::ReplaceAll(ssl, "procedure Greeting\r\nbegin", "").size() + 25, ssl.size());
  TPreprocessed p = Preprocess(script, Headers());
  EXPECT_EQ(p.code, 0) << p.errors;
  EXPECT_EQ(Joined(CheckNames(p.text)), "");
  EXPECT_EQ(Joined(CheckStrings(p.text)), "");
}

TEST(ScriptCheckTest, FindsStringsTheCompilerWouldRefuse) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"x := \"a \\\" \\\\ \\n \\t\" + \"\";", {}},
      {"x := \"a\"b\";\ny := 1;", {"line 1: a line break inside a string: \";\ny := 1;"}},
      {"x := \"one\r\ntwo\";", {"line 1: a line break inside a string: \"one\r\ntwo\";", "line 2: a string without its closing quote: \";"}},
      {"\n\nx := \"C:\\games\";", {"line 3: unrecognised escape character \\g: \"C:\\games\";"}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(CheckStrings(text), expected) << text;
}

TEST(ScriptCheckTest, FindsWhatTheCompilerWouldRefuse) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"procedure a begin display_msg(\"x y\" + 1); end", {}},
      // names in any case, one namespace
      {"variable greeting; procedure Greeting; procedure Greeting begin end",
       {"declared twice: Greeting"}},
      {"procedure Bribe; procedure Bribe begin end procedure bribe begin end",
       {"defined twice: bribe"}},
      {"procedure a; procedure A; procedure a begin end", {"declared twice: A"}},
      {"#define LVAR_x (8)\n#define lvar_X (9)\n", {"declared twice: lvar_X"}},
      // A function-like macro leaves a bare name alone; an object-like one does not.
      {"#define Reply(x) gSay_Reply(1, x)\nprocedure reply begin end", {}},
      {"#define REPLY (1)\nprocedure reply begin end", {"declared twice: reply (also a macro)"}},
      {"variable random;", {"a name of the compiler declared: random"}},
      {"#define X (1)\n#undef X\n#define x (2)\n", {}},
      {"procedure a begin DISPLAY_MSG(\"\"); END", {}},
      {"procedure a begin has_item(dude_obj, SKILL_CONVERSANT); end",
       {"undefined name: has_item", "undefined name: SKILL_CONVERSANT"}},
      // a local variable's bare name is no variable; a procedure before its declaration
      {"#define LVAR_bribes (9)\nprocedure a begin bribes := bribes + 1; end",
       {"undefined name: bribes"}},
      {"procedure a begin call c; end procedure c begin end",
       {"procedure used before it is declared: c"}},
      {"procedure a begin if 1 then begin endelse if 2 then call a; end",
       {"undefined name: endelse", "begin without end in the procedure a"}},
      {"procedure a begin if 1 then begin end else if 2 then call a; end", {}},
      // imported and exported variables
      {"import variable x; export variable y := 3; procedure a begin y := x; end", {}},
      {"import variable x := 1;", {"initial value on an imported variable: x"}},
      // local variables belong to their procedure
      {"procedure a begin variable t; t := 1; end procedure b begin variable t; t := 2; end", {}},
      {"procedure a begin variable t; variable T; end", {"declared twice: T"}},
      {"procedure a begin t := 1; end procedure b begin variable t; end", {"undefined name: t"}},
      // structure
      {"procedure a; begin", {"unexpected outside a procedure: begin", "declared, never defined: a"}},
      {"procedure a := 1;", {"\"begin\" or \";\" expected after the procedure a",
                             "unexpected outside a procedure: :=", "unexpected outside a procedure: 1",
                             "unexpected outside a procedure: ;"}},
      {"procedure a begin begin end", {"begin without end in the procedure a"}},
      {"x := 1;", {"unexpected outside a procedure: x", "unexpected outside a procedure: :=",
                   "unexpected outside a procedure: 1", "unexpected outside a procedure: ;"}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(CheckNames(text), expected) << text;
}

TEST(ShippedTemplateTest, TemplatesCfgNamesTheShippedTemplate) {
  platform::IniFile cfg(kSourceDir + "/share/ssltemplates/templates.cfg");
  const std::string file = cfg.ReadString("Basic Dialogue", "filename", "");
  ASSERT_FALSE(file.empty());
  EXPECT_TRUE(platform::FileExists(kSourceDir + "/share/" + file)) << file;
}

}  // namespace
}  // namespace compiler
