// The script template we ship, filled from the example dialogue, must give a script that the
// game's tool chain accepts: the C preprocessor pass runs on it with stand-in headers, and a
// check of the preprocessed text stands in for the script compiler's name rules (every name
// defined, every procedure declared before it is used and defined somewhere).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>

#include "ddf/DLGDef.h"
#include "ddf/test_support.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/strings.h"

namespace ddf {
namespace {

namespace fs = std::filesystem;
using test::TTempFolder;

// The source tree's root. The template and example are copied from it into the current folder, so
// every relative path below refers to the test's temporary folder.
const std::string kSourceDir = ZOR_SOURCE_DIR;

// Names the game's script compiler knows without a header, and the macros of command.h.
const char* const kKnownNames[] = {
    // the language
    "procedure", "begin", "end", "if", "then", "else", "variable", "call", "and", "or", "not",
    "while", "do", "return", "import", "export",
    // built into the compiler
    "start_gdialog", "gSay_Start", "gSay_End", "end_dialogue", "gSay_Reply", "gSay_Message",
    "giQ_Option", "set_local_var", "local_var", "roll_vs_skill", "is_success", "is_critical",
    "how_much", "fixed_param", "debug_msg", "message_str", "float_msg", "random", "display_msg",
    "dude_obj", "self_obj", "game_ticks", "add_timer_event", "obj_name",
    // command.h
    "Reply", "NOption", "GOption", "BOption", "NMessage", "GMessage", "BMessage", "floater",
    "floater_rand", "dude_is_male", "dude_is_female", "flush_add_timer_event_sec", "mstr",
};

// Stand-ins of the game's headers: the names the template and the writer rely on.
void WriteHeaders(const std::string& folder) {
  fs::create_directories(folder);
  std::string define = "/* skills */\n";
  const char* skills[] = {"SMALL_GUNS", "BIG_GUNS",  "ENERGY_WEAPONS", "UNARMED_COMBAT",
                          "MELEE",      "THROWING",  "FIRST_AID",      "DOCTOR",
                          "SNEAK",      "LOCKPICK",  "STEAL",          "TRAPS",
                          "SCIENCE",    "REPAIR",    "CONVERSANT",     "BARTER",
                          "GAMBLING",   "OUTDOORSMAN"};
  // 18 is the number of entries in skills, so SKILL_SMALL_GUNS becomes (0) and SKILL_OUTDOORSMAN
  // becomes (17).
  for (int i = 0; i < 18; ++i)
    define += "#define SKILL_" + std::string(skills[i]) + " (" + std::to_string(i) + ")\n";
  platform::WriteFileBytes(folder + "/define.h", define);
  platform::WriteFileBytes(folder + "/scripts.h", "#define SCRIPT_VILLAGE_GUARD (42)\n");
  platform::WriteFileBytes(folder + "/command.h", "/* macros of the dialogue */\n");
}

// Replaces each double-quoted literal, backslash escapes included, by "", so "x y" becomes "" and
// words inside message texts are never taken for names.
std::string StripStrings(const std::string& text) {
  return std::regex_replace(text, std::regex(R"("([^"\\]|\\.)*")"), "\"\"");
}

// The problems the script compiler would report about names, empty when there are none.
std::vector<std::string> CheckNames(const std::string& preprocessed) {
  const std::string text = StripStrings(preprocessed);
  std::vector<std::string> problems;
  std::set<std::string> known;
  // The check ignores case: every name is lowered before it is stored or looked up.
  for (const char* name : kKnownNames) known.insert(platform::LowerCase(name));

  std::map<std::string, size_t> declaredAt, definedAt;
  // A procedure name followed by ";" is a declaration; followed by begin, it is a definition.
  const std::regex procedure(R"(\bprocedure\s+(\w+)\s*(;|begin\b))", std::regex::icase);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), procedure);
       it != std::sregex_iterator(); ++it) {
    const std::string name = platform::LowerCase((*it)[1].str());
    auto& table = (*it)[2].str() == ";" ? declaredAt : definedAt;
    // Only a second definition is reported; a procedure may be declared any number of times.
    if (table.count(name) && &table == &definedAt) problems.push_back("defined twice: " + name);
    // emplace keeps the first position, so a later duplicate never moves the point a procedure
    // counts from.
    table.emplace(name, static_cast<size_t>(it->position()));
    known.insert(name);
  }
  for (const auto& [name, at] : declaredAt)
    if (!definedAt.count(name)) problems.push_back("declared, never defined: " + name);
  // A variable counts as known wherever it is declared, even after its use.
  const std::regex variable(R"(\bvariable\s+(\w+))", std::regex::icase);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), variable);
       it != std::sregex_iterator(); ++it)
    known.insert(platform::LowerCase((*it)[1].str()));

  int depth = 0;
  // Every identifier is matched, keywords included. Numbers never match because a word must start
  // with a letter or "_".
  const std::regex word(R"([A-Za-z_]\w*)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), word);
       it != std::sregex_iterator(); ++it) {
    const std::string name = platform::LowerCase(it->str());
    const size_t at = static_cast<size_t>(it->position());
    if (name == "begin") ++depth;
    if (name == "end" && --depth < 0) problems.push_back("end without begin");
    if (!known.count(name)) {
      problems.push_back("undefined name: " + it->str());
      // Adding the name to known reports each undefined name only once.
      known.insert(name);  // once per name
    }
    auto declared = declaredAt.find(name);
    auto defined = definedAt.find(name);
    // A use is early only when it comes before both the declaration and the definition. In
    // "procedure a begin call c; end procedure c begin end", c is used at 23 and defined at 30, so
    // it is reported.
    if (defined != definedAt.end()) {
      size_t first = defined->second;
      if (declared != declaredAt.end()) first = std::min(first, declared->second);
      if (at < first) problems.push_back("procedure used before it is declared: " + it->str());
    }
  }
  // Any depth other than zero left at the end is reported once, here.
  if (depth != 0) problems.push_back("begin without end");
  return problems;
}

// Fills the shipped template from the example and preprocesses the result.
std::string CompileExample(TDLGDef& g) {
  fs::create_directories("share/ssltemplates");
  fs::copy_file(kSourceDir + "/share/ssltemplates/basic_dialogue.tpl",
                "share/ssltemplates/basic_dialogue.tpl");
  fs::copy_file(kSourceDir + "/examples/guard.ddf", "guard.ddf");
  WriteHeaders(fs::absolute("headers").string());
  g.Writer.HeadersPath = fs::absolute("headers").string();
  g.SourceFileName = "guard.ddf";
  g.Execute();
  const std::string script = platform::ReadFileBytes("guard.ssl");
  // "##" marks a template placeholder; one left in the script means a placeholder was not filled.
  EXPECT_EQ(script.find("##"), std::string::npos) << "a placeholder is left";
  const int rc = std::system("cpp -P -undef -nostdinc -Iheaders guard.ssl -o guard.i");
  EXPECT_EQ(rc, 0) << "the preprocessor refused the script";
  // Returns an empty text because the failure is already recorded, so the callers' name check has
  // nothing to report.
  if (rc != 0) return "";
  return platform::ReadFileBytes("guard.i");
}

// Probes for cpp by its exit code, with its output discarded.
bool HavePreprocessor() { return std::system("cpp --version >/dev/null 2>&1") == 0; }

TEST(ShippedTemplateTest, ExampleGivesAScriptTheToolChainAccepts) {
  // Without a preprocessor the test is skipped, not failed.
  if (!HavePreprocessor()) GTEST_SKIP() << "no C preprocessor";
  TTempFolder tmp;
  TDLGDef g;
  const std::string preprocessed = CompileExample(g);
  EXPECT_TRUE(g.Errors.empty());
  // Comparing with an empty vector prints every problem found when the check fails.
  EXPECT_EQ(CheckNames(preprocessed), std::vector<std::string>{});
  EXPECT_TRUE(platform::FileExists("guard.msg"));
}

TEST(ShippedTemplateTest, ExampleWithEveryDebugSwitch) {
  if (!HavePreprocessor()) GTEST_SKIP() << "no C preprocessor";
  TTempFolder tmp;
  TDLGDef g;
  // The same checks as above, with every debug switch of the writer set.
  g.Writer.DebugNodes = true;
  g.Writer.WriteMsgRefs = true;
  g.Writer.DebugSkillChecks = true;
  g.Writer.DebugLocalVars = true;
  const std::string preprocessed = CompileExample(g);
  EXPECT_TRUE(g.Errors.empty());
  EXPECT_EQ(CheckNames(preprocessed), std::vector<std::string>{});
}

// CheckNames itself, on small scripts with a known answer.
TEST(ShippedTemplateTest, CheckFindsWhatTheCompilerWouldRefuse) {
  // The duplicate declaration of a is allowed, so only the call of b is reported.
  EXPECT_EQ(CheckNames("procedure a; procedure a begin call b; end"),
            (std::vector<std::string>{"undefined name: b"}));
  EXPECT_EQ(CheckNames("procedure a begin call c; end procedure c begin end"),
            (std::vector<std::string>{"procedure used before it is declared: c"}));
  // A declaration without a definition, and a begin that is never closed.
  EXPECT_EQ(CheckNames("procedure a; begin"),
            (std::vector<std::string>{"declared, never defined: a", "begin without end"}));
  // The words inside the string are not names, and x is a declared variable.
  EXPECT_EQ(CheckNames("variable x; procedure a begin display_msg(\"x y\" + x); end"),
            std::vector<std::string>{});
}

TEST(ShippedTemplateTest, TemplatesCfgNamesTheShippedTemplate) {
  platform::IniFile cfg(kSourceDir + "/share/ssltemplates/templates.cfg");
  // The filename is read relative to the share folder, as the check below joins it.
  const std::string file = cfg.ReadString("Basic Dialogue", "filename", "");
  ASSERT_FALSE(file.empty());
  EXPECT_TRUE(platform::FileExists(kSourceDir + "/share/" + file)) << file;
}

}  // namespace
}  // namespace ddf
