// Every name, target and variable that a generated script calls exists under the name it uses.
// Small dialogues, one for each way a reference could go astray, run through the built program
// with the shipped configuration: a valid one gives a script that GNU cpp and the name check
// accept (compiler/scriptcheck.h), with every message number it shows in the message file as
// the game reads it; an invalid one fails with exit code 1 and a message in the dialogue's own
// terms, and leaves the outputs of the earlier run as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>

#include "compiler/scriptcheck.h"
#include "compiler/zormake_process.h"
#include "ddf/testmsgloader.h"
#include "platform/strings.h"

namespace compiler {
namespace {

using namespace process_test;
using namespace scriptcheck;
using platform::ReplaceAll;
namespace fs = std::filesystem;

const std::string kSourceDir = ZOR_SOURCE_DIR;

// A dialogue whose names the script spells otherwise (the letters above 127 become '_'); each
// case replaces one "@...@" slot, the others stay empty.
const std::string kDialogue =
    "VARS { LOCAL VAR Farewell\xe5 = 0; VAR Leave\xe5 = 1; VAR said = 2; LOCAL VAR met = 1; }\n"
    "NPCNAME \"Name Test\" LOCATION \"Lab\" DESCRIPTION \"names\"\n"
    "UNKNOWN_DESC \"A tester.\" KNOWN_DESC \"The tester.\" DETAILED_DESC \"A tired tester.\"\n"
    "NODE \"Greeting\" NOTES \"\" @SKILL@ @CODE@ {\n"
    "  NPCTEXT \"Hello ${met}, ${said}. @NPC@\"\n"
    "  OPTIONS {\n"
    "    INT = 4 REACTION = REACTION_GOOD PLAYERTEXT \"Hi ${met}\" LINKTO \"@LINK@\"\n"
    "    CONDITIONS { LOCAL_VARIABLE LVAR_Farewell\xe5 == 0 LINK_NEXT AND, SCRIPT_VARIABLE Leave\xe5 == 19 LINK_NEXT AND,\n"
    "                 LOCAL_VARIABLE met == 1 @COND@ }\n"
    "    NOTES \"\"\n"
    "    INT = 4 REACTION = REACTION_BAD PLAYERTEXT \"Go!\" LINKTO \"combat\" NOTES \"\"\n"
    "  }\n"
    "}\n"
    "NODE \"Second\" NOTES \"\" { NPCTEXT \"Bye.\" OPTIONS { INT = 4 PLAYERTEXT \"Bye.\" LINKTO \"done\" NOTES \"\" } }\n"
    "@TAIL@";

const char* const kSlots[] = {"@SKILL@", "@CODE@", "@NPC@", "@LINK@", "@TAIL@", "@COND@"};

std::string StartCondition(const std::string& target) {
  return "START_CONDITIONS DEFAULT_CONDITION -1 {\n  COND TARGET_NODE \"" + target +
         "\" { SSL \"local_var(LVAR_met) == 1\" VAR_PARAM \"\" EVAL 0 VALUE_TO_CHECK \"\" INI_INDEX 0 LINK 0 }\n};\n";
}

std::string SkillCheck(const std::string& success, const std::string& failure) {
  return "DEFINE_SKILL_CHECK Persuade { SKILL_NUM = 15; DIFFICULTY_MODIFIER = 0; ONSUCCESS => " + success +
         "; ONFAILURE => " + failure + "; }";
}

struct TCase {
  const char* name;
  std::vector<std::pair<const char*, std::string>> slots;
  // A valid dialogue: parts of its script. An invalid one: the start of the message.
  std::vector<std::string> script;
  std::string error;
};

const std::vector<TCase>& Cases() {
  static const std::vector<TCase> cases = {
      // Declared and referred to by one mapping: conditions on variables (a local one named
      // without its prefix read through its macro), a local variable in a text (likewise), and "done"/"combat" of skill checks and start conditions.
      {"names mapped alike",
       {{"@SKILL@", SkillCheck("done", "combat")}, {"@LINK@", "Persuade"}, {"@TAIL@", StartCondition("done")}},
       {"#define LVAR_Farewell_ (8)", "variable Leave_ := 1;",
        "if (local_var(LVAR_Farewell_)==0) and (Leave_==19) and (local_var(LVAR_met)==1) then", "+local_var(LVAR_met)+", "+said+",
        "call Node999;\r\nend \r\nelse begin \r\ncall Node998;", "       call Node999;"},
       ""},
      {"code that spells a renamed variable as the dialogue does",
       {{"@CODE@", "INSERT_CUSTOM_CODE { \"set_local_var(LVAR_Farewell\xe5, 1);\" }"}, {"@LINK@", "Second"}},
       {},
       "The custom code of node \"Greeting\" writes LVAR_Farewell\xe5, but the script calls the local variable "
       "\"Farewell\xe5\" LVAR_Farewell_: write LVAR_Farewell_ there."},
      {"start condition without its node",
       {{"@LINK@", "Second"}, {"@TAIL@", StartCondition("Lobby")}},
       {},
       "Start condition 1 leads to \"Lobby\", which names no node, skill check or procedure of the dialogue."},
      {"skill check without its node",
       {{"@SKILL@", SkillCheck("Second", "Refsue")}, {"@LINK@", "Persuade"}},
       {},
       "Skill check \"Persuade\" of node \"Greeting\" fails to \"Refsue\", which names no node"},
      {"procedure of no node",
       {{"@LINK@", "Bribe"}, {"@TAIL@", "CUSTOM_PROC Bribe ASSOCIATE_NODE 5 { \"item_caps_adjust(dude_obj, -5);\" }\n"}},
       {},
       "Option 1 of node \"Greeting\" leads to the procedure \"Bribe\", whose ASSOCIATE_NODE 5 names no node"},
      {"condition on a variable that the script cannot spell and the dialogue does not have",
       {{"@COND@", "LINK_NEXT AND, LOCAL_VARIABLE LVAR_\xc4rger == 1"}, {"@LINK@", "Second"}},
       {},
       "Condition 4 of option 1 of node \"Greeting\" names the local variable LVAR_\xc4rger, which is no local "
       "variable of the dialogue; the script would call it LVAR__rger, which nothing defines."},
      {"text variable that nothing defines",
       {{"@NPC@", "${saod}"}, {"@LINK@", "Second"}},
       {},
       "The NPC text of node \"Greeting\" names ${saod}: saod is no name of the dialogue"},
  };
  return cases;
}

// The message numbers that a script shows: mstr(n), the numbers its dialogue calls take, and
// every number of a floater_rand range.
std::vector<int32_t> ShownNumbers(const std::string& ssl) {
  std::vector<int32_t> numbers;
  static const std::regex call(R"((mstr|Reply|NMessage|[NGB]Option)\((\d+))");
  for (auto it = std::sregex_iterator(ssl.begin(), ssl.end(), call); it != std::sregex_iterator(); ++it)
    numbers.push_back(std::stoi((*it)[2]));
  static const std::regex range(R"(floater_rand\((\d+),(\d+)\))");
  for (auto it = std::sregex_iterator(ssl.begin(), ssl.end(), range); it != std::sregex_iterator(); ++it)
    for (int32_t n = std::stoi((*it)[1]); n <= std::stoi((*it)[2]); ++n) numbers.push_back(n);
  return numbers;
}

class ScriptTargetsTest : public ZormakeTest {
 protected:
  void SetUp() override {
    ZormakeTest::SetUp();
    for (const char* file : {"zordlg.ini", "conditions.ini", "ssltemplates/templates.cfg",
                             "ssltemplates/basic_dialogue.tpl"})
      fs::copy_file(kSourceDir + "/share/" + file, Install() + "/" + file, fs::copy_options::overwrite_existing);
    WriteRegistry(Install());
    headers_ = root_ + "/headers";
    fs::copy(kSourceDir + "/compiler/testdata/headers", headers_);
    WriteFileBytes(headers_ + "/scripts.h", ReadFileBytes(headers_ + "/scripts.h") +
                                                "#define SCRIPT_NAME_TEST (900)\n#define SCRIPT_VILLAGE_GUARD (901)\n");
    // The names are checked against the headers themselves: a name that they lack is an error.
    const std::string ini = Install() + "/zordlg.ini";
    WriteFileBytes(ini, platform::ReplaceAll(ReadFileBytes(ini), "HeadersPath=\r\n", "HeadersPath=" + headers_ + "\r\n"));
  }

  // The outputs of the last run, by name.
  std::map<std::string, std::string> Outputs(const std::string& stem) const {
    std::map<std::string, std::string> files;
    for (const char* ext : {".ddf", ".msg", ".ssl"})
      if (fs::exists(Work(stem + ext))) files[stem + ext] = ReadFileBytes(Work(stem + ext));
    return files;
  }

  // A valid script: the tool chain's checks pass and every message it shows is in the file.
  void ExpectValid(const std::string& stem) {
    const std::string ssl = ReadFileBytes(Work(stem + ".ssl"));
    const ddf::test::TMsgLoad msg = ddf::test::LoadMsgAsGame(ReadFileBytes(Work(stem + ".msg")));
    ASSERT_TRUE(msg.Loaded()) << msg.Failure;
    const std::map<int32_t, std::string> texts = msg.Texts();
    for (int32_t n : ShownNumbers(ssl)) EXPECT_EQ(texts.count(n), 1u) << "message " << n;
    if (!HavePreprocessor()) return;
    const TPreprocessed p = Preprocess(Work(stem + ".ssl"), headers_);
    EXPECT_EQ(p.code, 0) << p.errors;
    EXPECT_EQ(CheckNames(p.text), std::vector<std::string>{});
  }

  std::string headers_;
};

std::string Dialogue(const TCase& c) {
  std::string zor = kDialogue;
  for (const auto& [slot, text] : c.slots) zor = ReplaceAll(zor, slot, text);
  for (const char* slot : kSlots) zor = ReplaceAll(zor, slot, "");
  return zor;
}

TEST_F(ScriptTargetsTest, EveryReferenceOfTheScriptExistsOrTheDialogueIsRefused) {
  // The outputs of the last valid dialogue, which a refused one must leave as they are.
  std::map<std::string, std::string> earlier;
  for (const TCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(Work("x.zor"), Dialogue(c));
    const TResult r = Run({"x.zor"});
    if (c.error.empty()) {
      ASSERT_EQ(r.code, 0) << r.out << r.err;
      EXPECT_NE(r.out.find("x.ddf: no errors."), std::string::npos) << r.out;
      const std::string ssl = ReadFileBytes(Work("x.ssl"));
      for (const std::string& part : c.script) EXPECT_NE(ssl.find(part), std::string::npos) << part << "\n" << ssl;
      ExpectValid("x");
      earlier = Outputs("x");
    } else {
      ASSERT_FALSE(earlier.empty()) << "a valid case comes first";
      EXPECT_EQ(r.code, 1) << r.out << r.err;
      EXPECT_NE(r.err.find(c.error), std::string::npos) << r.out << r.err;
      EXPECT_EQ(Outputs("x"), earlier);
    }
  }
}

// A DDF text whose GOTO names no node: the error stands at the target, and nothing is replaced.
TEST_F(ScriptTargetsTest, DdfTargetThatNamesNoNodeIsAnErrorAtItsLine) {
  fs::create_directories(Work("share/ssltemplates"));
  fs::copy_file(kSourceDir + "/share/ssltemplates/basic_dialogue.tpl", Work("share/ssltemplates/basic_dialogue.tpl"));
  const std::string guard = ReadFileBytes(kSourceDir + "/examples/guard.ddf");
  WriteFileBytes(Work("guard.ddf"), guard);
  TResult r = Run({"guard.ddf"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  ExpectValid("guard");
  const std::map<std::string, std::string> earlier = Outputs("guard");
  const std::string target = "Goto=>Node003;";
  const size_t at = guard.find(target);
  ASSERT_NE(at, std::string::npos);
  const std::string line = std::to_string(std::count(guard.begin(), guard.begin() + at, '\n') + 1);
  WriteFileBytes(Work("guard.ddf"), guard.substr(0, at) + "Goto=>Refsue;" + guard.substr(at + target.size()));
  r = Run({"guard.ddf"});
  EXPECT_EQ(r.code, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("GOTO target Refsue names no node, skill check or procedure of the script at line " + line +
                       " column "),
            std::string::npos)
      << r.out;
  std::map<std::string, std::string> now = Outputs("guard");
  now.erase("guard.ddf");
  std::map<std::string, std::string> before = earlier;
  before.erase("guard.ddf");
  EXPECT_EQ(now, before);
}

}  // namespace
}  // namespace compiler
