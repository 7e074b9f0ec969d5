// What the generated script refers to exists under the name it uses, one small dialogue for each
// kind of name and number, compiled by the built program with the shipped template: a name that
// the headers' preprocessor would replace, a message that the template shows by its number, a
// float node's range, a number the script language must read, the script's own identifier. Each
// dialogue is either refused with exit code 1, a message that names the trouble and nothing
// written, or compiled into a message file that the game loads whole holding every number the
// script uses, and a script that GNU cpp preprocesses against our header folder with every name
// declared before it is used.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>

#include "compiler/scriptcheck.h"
#include "compiler/zormake_process.h"
#include "ddf/test_support.h"
#include "ddf/testmsgloader.h"
#include "platform/strings.h"

namespace compiler {
namespace {

using namespace process_test;
using platform::ReplaceAll;

const std::string kSourceDir = ZOR_SOURCE_DIR;

const char* const kDialogue =
    "VARS { VAR mood = 1.5; }\n"
    "NPCNAME \"Ann\" LOCATION \"Farm\" DESCRIPTION \"A farmer\"\n"
    "UNKNOWN_DESC \"A woman.\" KNOWN_DESC \"Ann.\" DETAILED_DESC \"Ann, tired.\"\n"
    "NODE \"Greet\" NOTES \"\" {\n"
    "  NPCTEXT \"Hello.\"\n"
    "  OPTIONS { INT = 4 PLAYERTEXT \"Bye.\" LINKTO \"done\" NOTES \"\" }\n"
    "}\n";

// The message numbers that the script's code uses: in the message calls of the generated lines
// and the template, and every number of a floater_rand range.
std::set<int32_t> UsedMessageNumbers(const std::string& ssl) {
  const std::string code = ddf::test::ScriptCode(ssl);
  std::set<int32_t> numbers;
  static const std::regex call(R"(\b(?:Reply|[NGB]Option|[NGB]Message|mstr|floater)\((-?\d+))");
  for (std::sregex_iterator it(code.begin(), code.end(), call), end; it != end; ++it)
    numbers.insert(std::stoi((*it)[1]));
  static const std::regex range(R"(\bfloater_rand\((-?\d+),(-?\d+)\))");
  for (std::sregex_iterator it(code.begin(), code.end(), range), end; it != end; ++it) {
    const int32_t first = std::stoi((*it)[1]), last = std::stoi((*it)[2]);
    EXPECT_LE(first, last) << (*it)[0];
    for (int32_t n = first; n <= last; ++n) numbers.insert(n);
  }
  return numbers;
}

class ScriptRefsTest : public ZormakeTest {
 protected:
  void SetUp() override {
    ZormakeTest::SetUp();
    // The headers folder of the configured case: ours, with a header of a mod that define.h
    // includes from a folder beside it.
    headers_ = root_ + "/headers";
    fs::copy(kSourceDir + "/compiler/testdata/headers", headers_);
    fs::create_directories(headers_ + "/mod");
    WriteFileBytes(headers_ + "/mod/modtest.h", "#define MOD_FLAG (1)\n#define mod_say(x) display_msg(x)\n");
    WriteFileBytes(headers_ + "/define.h", ReadFileBytes(headers_ + "/define.h") + "#include \"mod/modtest.h\"\n");
    WriteFileBytes(headers_ + "/scripts.h",
                   ReadFileBytes(headers_ + "/scripts.h") + "#define SCRIPT_ANN (900)\n#define SCRIPT_3_DOG (901)\n");
  }

  // Compiles x.zor with the shipped template and lists; HeadersPath as given.
  TResult RunZor(const std::string& zor, const std::string& headersPath) {
    for (const std::string& folder : {Work(), Install()}) {
      fs::remove_all(folder);
      fs::create_directories(folder);
    }
    fs::create_directories(Native(Install() + "/ssltemplates"));
    ConfigureZor("DefaultSSLPath=.\nDefaultMSGPath=.\n" +
                 (headersPath.empty() ? std::string() : "HeadersPath=" + headersPath + "\n"));
    fs::copy_file(kSourceDir + "/share/ssltemplates/basic_dialogue.tpl", Native(Install() + "/ssltemplates/basic.tpl"),
                  fs::copy_options::overwrite_existing);
    for (const char* list : {"header-macros.txt", "header-function-macros.txt"})
      fs::copy_file(kSourceDir + "/share/" + list, Install() + Sep() + list, fs::copy_options::overwrite_existing);
    WriteFileBytes(Work("x.zor"), zor);
    return Run({"x.zor"});
  }

  std::string headers_;
};

TEST_F(ScriptRefsTest, EveryNameAndNumberTheScriptUsesExists) {
  struct Case {
    const char* name;
    // Replacements in kDialogue; one of the empty text is appended.
    std::vector<std::pair<std::string, std::string>> edits;
    bool configuredHeaders;
    std::string failure;              // a part of stderr when the dialogue is refused
    std::vector<std::string> script = {};              // parts of the script otherwise
    std::map<int32_t, std::string> messages = {};      // texts the message file holds
  } cases[] = {
      {"an object-like macro of the maintained headers", {{"\"Greet\"", "\"BARTER\""}}, false,
       "The node \"BARTER\" cannot be a name in the script: BARTER is a macro of the game's headers "
       "(header-macros.txt)"},
      {"the same name in another case", {{"\"Greet\"", "\"Barter\""}}, false, "", {"procedure Barter\r\n"}},
      {"a function-like macro", {{"\"Greet\"", "\"Reply\""}}, false, "", {"procedure Reply;\r\n", "Reply(200);"}},
      {"a macro of the configured headers, from a nested include", {{"\"Greet\"", "\"MOD_FLAG\""}}, true,
       "MOD_FLAG is a macro of the header " + headers_},
      {"a maintained header's macro that the configured headers lack", {{"\"Greet\"", "\"BARTER\""}}, true, "",
       {"procedure BARTER;\r\n"}},
      {"repeated and empty texts that the template shows by number",
       {{"KNOWN_DESC \"Ann.\"", "KNOWN_DESC \"A woman.\""}, {"DETAILED_DESC \"Ann, tired.\"", "DETAILED_DESC \"\""}},
       false, "", {}, {{100, "A woman."}, {101, "A woman."}, {102, ""}}},
      {"a float node whose only text repeats an earlier one",
       {{"", "FLOATNODE \"Idle\" NOTES \"\" { \"A woman.\" }\n"}},
       false, "", {"floater_rand(200,200);"}, {{100, "A woman."}, {200, "A woman."}}},
      {"floats the script reads in plain decimal",
       {{"VAR mood = 1.5;", "VAR big = 123456789012345678.0; VAR small = 0.0000001; VAR whole = 2.0;"}}, false, "",
       {"variable big := 123456789012346000.0;", "variable small := 0.0000001;", "variable whole := 2.0;"}},
      {"a float beyond 32 bits", {{"VAR mood = 1.5;", "VAR mood = 4000000000000000000000000000000000000000.0;"}},
       false, "The value 4E39 of variable mood is beyond the range of the script's floats"},
      {"a compared number written with a plus",
       {{"NOTES \"\" }", "CONDITIONS { CHECK_STAT strength >= +5 } NOTES \"\" }"}}, false, "",
       {"if (get_critter_stat(dude_obj,STAT_st)>=5) then "}},
      {"an NPC name that starts with a digit", {{"\"Ann\"", "\"3 Dog\""}}, false, "",
       {"#define SCRIPT_REALNAME \"3_DOG\"", "#define NAME                    SCRIPT_3_DOG"}},
  };
  const bool cpp = scriptcheck::HavePreprocessor();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string zor = kDialogue;
    for (const auto& [from, to] : c.edits) zor = from.empty() ? zor + to : ReplaceAll(zor, from, to);
    const TResult r = RunZor(zor, c.configuredHeaders ? headers_ : "");
    if (!c.failure.empty()) {
      EXPECT_EQ(r.code, 1) << r.out << r.err;
      EXPECT_NE(r.err.find(c.failure), std::string::npos) << r.out << r.err;
      EXPECT_EQ(WorkFiles(), std::vector<std::string>{"x.zor"});
      continue;
    }
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("x.ddf: no errors."), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Warning"), std::string::npos) << r.out;
    const std::string ssl = ReadFileBytes(Work("x.ssl"));
    for (const std::string& part : c.script) EXPECT_NE(ssl.find(part), std::string::npos) << part << "\n" << ssl;

    const ddf::test::TMsgLoad load = ddf::test::LoadMsgAsGame(ReadFileBytes(Work("x.msg")));
    ASSERT_TRUE(load.Loaded()) << load.Failure;
    EXPECT_EQ(load.RepeatedNumbers(), std::vector<int32_t>{});
    const std::map<int32_t, std::string> texts = load.Texts();
    for (int32_t n : UsedMessageNumbers(ssl)) EXPECT_EQ(texts.count(n), 1u) << "message " << n << " is missing";
    for (const auto& [n, text] : c.messages) {
      ASSERT_EQ(texts.count(n), 1u) << n;
      EXPECT_EQ(texts.at(n), text) << n;
    }

    if (!cpp) continue;
    const scriptcheck::TPreprocessed p = scriptcheck::Preprocess(Work("x.ssl"), headers_);
    EXPECT_EQ(p.code, 0) << p.errors;
    const std::vector<std::string> problems = scriptcheck::CheckNames(p.text);
    EXPECT_EQ(problems, std::vector<std::string>{}) << ssl;
  }
  if (!cpp) GTEST_SKIP() << "no C preprocessor (cpp): the scripts' names were not checked";
}

}  // namespace
}  // namespace compiler
