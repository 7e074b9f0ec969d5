// The names a dialogue gives its script, run through the built program: names that would be
// one name in the script, or a word the script keeps for itself, end the run with a message
// that names them as the dialogue wrote them, exit code 1 and nothing written; letters the
// script cannot take become '_'.
#include <gtest/gtest.h>

#include "compiler/zormake_process.h"
#include "platform/strings.h"

namespace compiler {
namespace {

using namespace process_test;
using platform::ReplaceAll;

// A ".zor" dialogue: the NPC name, then the variables and nodes given.
std::string Zor(const std::string& npc, const std::string& vars, const std::vector<std::string>& nodes) {
  std::string zor = vars.empty() ? "" : "VARS { " + vars + " }\n";
  zor += "NPCNAME \"" + npc + "\" LOCATION \"Farm\" DESCRIPTION \"A farmer\"\n"
         "UNKNOWN_DESC \"A woman.\" KNOWN_DESC \"Ann.\" DETAILED_DESC \"Ann, tired.\"\n";
  for (const std::string& node : nodes)
    zor += "NODE \"" + node + "\" NOTES \"\" {\n  NPCTEXT \"Hello.\"\n"
           "  OPTIONS { INT = 4 PLAYERTEXT \"Bye.\" LINKTO \"" + nodes.front() + "\" NOTES \"\" }\n}\n";
  return zor;
}

class ScriptNamesTest : public ZormakeTest {
 protected:
  // A ".zor" input, converted with the template that zormake ships.
  TResult RunZor(const std::string& zor) {
    fs::remove_all(Work());
    fs::create_directories(Work());
    WriteFileBytes(Work("x.zor"), zor);
    return Run({"x.zor"});
  }
  void SetUp() override {
    ZormakeTest::SetUp();
    ConfigureZor();
    fs::copy_file(std::string(ZOR_SOURCE_DIR) + "/share/ssltemplates/basic_dialogue.tpl",
                  Native(Install() + "/ssltemplates/basic.tpl"), fs::copy_options::overwrite_existing);
  }
};

TEST_F(ScriptNamesTest, ClashesEndTheRunBeforeAnythingIsWritten) {
  struct Case {
    std::string zor;
    std::vector<std::string> parts;  // of stderr
  } cases[] = {
      {Zor("Ann", "", {"Re fuse", "Re-fuse"}),
       {"The node \"Re fuse\" (Re_fuse in the script) and the node \"Re-fuse\" (Re_fuse in the script) are one "
        "name in the script"}},
      {Zor("Ann", "", {"Greeting", "GREETING"}), {"node \"Greeting\"", "node \"GREETING\"", "case"}},
      {Zor("Ann", "VAR greeting = 1;", {"Greeting"}), {"node \"Greeting\"", "variable \"greeting\""}},
      {Zor("Ann", "", {"Doc\xc4", "Doc_"}), {"node \"Doc\xc4\" (Doc_ in the script) and the node \"Doc_\""}},
      {Zor("Ann", "", {"A", "start"}), {"node \"start\"", "the script template defines the procedure start itself"}},
      {Zor("Ann", "", {"talk_p_proc"}), {"the procedure talk_p_proc"}},
      {Zor("Ann", "", {"while"}), {"node \"while\"", "while is a reserved word of the script language"}},
      {Zor("Ann", "", {"If"}), {"node \"If\"", "if is a reserved word"}},
      {Zor("Ann", "", {"PROCEDURE"}), {"procedure is a reserved word"}},
      {Zor("Ann", "VAR random = 1;", {"A"}), {"variable \"random\"", "random is a built-in procedure"}},
      {Zor("Ann", "LOCAL VAR Herebefore = 0;", {"A"}), {"local variable \"Herebefore\"", "macro LVAR_Herebefore"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parts.front());
    const TResult r = RunZor(c.zor);
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    for (const std::string& part : c.parts) EXPECT_NE(r.err.find(part), std::string::npos) << r.out << r.err;
    EXPECT_EQ(WorkFiles(), std::vector<std::string>{"x.zor"});
  }
}

TEST_F(ScriptNamesTest, LettersAboveAsciiBecomeUnderscores) {
  const TResult r = RunZor(Zor("R\xe4""der", "LOCAL VAR V\xe4r = 0;", {"Doc\xc4", "Doc2"}));
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  const std::string ddf = ReadFileBytes(Work("x.ddf"));
  EXPECT_NE(ddf.find("ScriptID = R_DER\r\n"), std::string::npos) << ddf;
  EXPECT_NE(ddf.find("NPCName = \"R\xe4""der\"\r\n"), std::string::npos) << ddf;
  const std::string ssl = ReadFileBytes(Work("x.ssl"));
  for (const char* part : {"#ifndef SCRIPT_R_DER\r\n", "#define LVAR_V_r (8)\r\n", "procedure Doc_;\r\n",
                           "procedure Doc_\r\nbegin\r\n", "NOption(201,Doc_,4);", "call Doc_;", "   R\xe4""der (Farm)"})
    EXPECT_NE(ssl.find(part), std::string::npos) << part << "\n" << ssl;
  for (char c : ReplaceAll(ssl, "R\xe4""der (Farm)", "")) EXPECT_LT(static_cast<uint8_t>(c), 128) << ssl;
}

// A DDF text meets the same check, in the writer, before anything is written.
TEST_F(ScriptNamesTest, DdfTextsAreCheckedAsWell) {
  struct Case {
    const char* from;
    const char* to;
    const char* part;
  } cases[] = {
      {"Node1 :", "If :", "The node \"If\" cannot be a name in the script: if is a reserved word"},
      {"DIALOGUE", "VARIABLE node1; DIALOGUE", "The node \"Node1\" and the variable \"node1\" are one name"},
      // Without an install folder the lists beside the program serve.
      {"Node1 :", "BARTER :",
       "The node \"BARTER\" cannot be a name in the script: BARTER is a macro of the game's headers"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    fs::remove_all(Work());
    fs::create_directories(Work());
    CopyHello();
    WriteFileBytes(Work("hello.ddf"), ReplaceAll(ReadFileBytes(Work("hello.ddf")), c.from, c.to));
    const TResult r = Run({"hello.ddf"});
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    EXPECT_NE(r.err.find(c.part), std::string::npos) << r.out << r.err;
    // The refused text leaves its listing, which names the refusal.
    EXPECT_EQ(WorkFiles(), (std::vector<std::string>{"hello.ddf", "hello.lst", "hello.tpl"}));
    EXPECT_NE(ReadFileBytes(Work("hello.lst")).find(c.part), std::string::npos);
  }
}

}  // namespace
}  // namespace compiler
