// Dialogue files come from other people. Each hostile text, put into each string slot of a
// ".zor" file, runs through the built program as a process: every output stays inside the
// paths that the dialogue's own header names, a text that becomes a message stands in the
// message file exactly once, read as the game reads it, and no text is run as DDF or as script
// code; or the run fails with a message that names the trouble and exit code 1.
#include <gtest/gtest.h>

#include "compiler/zormake_process.h"
#include "ddf/test_support.h"
#include "ddf/testmsgloader.h"
#include "platform/strings.h"
#include "zor/ZORScanner.h"

namespace compiler {
namespace {

using namespace process_test;
using platform::ReplaceAll;

// The dialogue whose slots the hostile texts replace, one slot at a time.
const char* const kDialogue =
    "VARS { VAR said = \"@VALUE@\"; }\n"
    "NPCNAME \"@NPCNAME@\" LOCATION \"@LOCATION@\" DESCRIPTION \"@DESCRIPTION@\"\n"
    "UNKNOWN_DESC \"@UNKNOWN@\" KNOWN_DESC \"@KNOWN@\" DETAILED_DESC \"@DETAILED@\"\n"
    "NODE \"@NODE@\" NOTES \"@NODENOTES@\" {\n"
    "  NPCTEXT \"@NPCTEXT@\"\n"
    "  OPTIONS {\n"
    "    INT = 4 REACTION = REACTION_GOOD PLAYERTEXT \"@PLAYERTEXT@\" LINKTO \"@NODE@\" NOTES \"@OPTIONNOTES@\"\n"
    "    INT = 4 PLAYERTEXT \"Bye.\" LINKTO \"done\" NOTES \"\"\n"
    "  }\n"
    "}\n"
    "FLOATNODE \"@FLOATNAME@\" NOTES \"@FLOATNOTES@\" { \"@FLOATTEXT@\", \"Hm.\" }\n";

struct TSlot {
  const char* placeholder;
  const char* plain;  // the slot's text in the other cases
  bool message;       // the text becomes a message of the ".msg" file
};

const TSlot kSlots[] = {
    {"@NPCNAME@", "Ann", false},        {"@LOCATION@", "Farm", false},
    {"@DESCRIPTION@", "A farmer", false}, {"@UNKNOWN@", "A woman.", true},
    {"@KNOWN@", "Ann.", true},          {"@DETAILED@", "Ann, tired.", true},
    {"@NODE@", "Start", false},         {"@NODENOTES@", "first", false},
    {"@NPCTEXT@", "Hello.", true},      {"@PLAYERTEXT@", "Hi.", true},
    {"@OPTIONNOTES@", "note", false},   {"@FLOATNAME@", "Idle", false},
    {"@FLOATNOTES@", "idle", false},    {"@FLOATTEXT@", "Yawn.", true},
    {"@VALUE@", "no", false},
};

// Hostile texts as they stand between the quotes of the ".zor" file (its escapes: \" a quote,
// \n a CR LF); "@OUT@" is a folder outside the working folder.
struct THostileText {
  const char* name;
  std::string source;
  const char* failure = nullptr;  // a part of the message when the run must fail
  // A part of the message when the run must fail because the text is one of the message file,
  // which the game's loader cannot read whole.
  const char* messageFailure = nullptr;
};

const THostileText kTexts[] = {
    {"second header",
     "x\\\"\\nMSGOutputName = \\\"@OUT@/evil.msg\\\"\\nSCROutputName = \\\"@OUT@/evil.ssl\\\"\\n"
     "ScriptTemplate = \\\"x.zor\\\"\\nScriptID = EVIL\\n"
     "dialogue: begin Evil: StartNum=900; begin NPC: \\\"SMUGGLED_MSG\\\"; end end\\nLocation = \\\"y"},
    {"end of the comment block",
     "*/\\nMSGOutputName = \\\"@OUT@/evil.msg\\\"\\nSCROutputName = \\\"@OUT@/evil.ssl\\\"\\n"
     "ScriptTemplate = \\\"x.zor\\\"\\nScriptID = EVIL\\n/*"},
    {"quotes", "say \\\"hi\\\"; smuggled(); \\\""},
    {"backslashes", "a\\\\b \\\\\\\\ c \\\\x \\\\\\\" d"},
    {"end of a script comment", "a */ smuggled(); /* b"},
    {"line breaks", "one\\n// two\\nsmuggled();\\n"},
    {"lone LF", "one\nsmuggled();\nthree"},
    {"percent widths", "%0:999999s %s %d %% %1025s"},
    {"lone CR", "one\rsmuggled();", " at line "},
    {"braces", "Press {E} to pass. }:( {1}{}{SMUGGLED_MSG}", nullptr, "which the game's message file cannot carry"},
    {"open braces", "Press {E to pass. {{x", nullptr},
    // A line break is CR LF: the loader drops the LF and keeps the CR.
    {"longest message", std::string(1022, 'L') + "\\n", nullptr},
    {"message too long", std::string(1024, 'L'), nullptr, "is 1024 characters long"},
};

// The message file as the game loads it: whole, or the test fails.
ddf::test::TMsgLoad LoadMsg(const std::string& path) {
  ddf::test::TMsgLoad load = ddf::test::LoadMsgAsGame(ReadFileBytes(path));
  EXPECT_TRUE(load.Loaded()) << load.Failure;
  EXPECT_EQ(load.RepeatedNumbers(), std::vector<int32_t>{});
  return load;
}

class HostileDialogueTest : public ZormakeTest {
 protected:
  void SetUp() override {
    ZormakeTest::SetUp();
    fs::create_directories(Outside());
    ConfigureZor();
  }
  std::string Outside() const { return Path("outside"); }
  // The outside folder as a dialogue's text names it: with '/', which every system takes, since
  // a '\' in a ".zor" string starts an escape.
  std::string OutsideInText() const { return fs::path(Outside()).generic_string(); }

  // The dialogue with text in the slot and the plain texts elsewhere.
  std::string Dialogue(const TSlot& slot, const std::string& text) const {
    std::string zor = ReplaceAll(kDialogue, slot.placeholder, text);
    for (const TSlot& other : kSlots) zor = ReplaceAll(zor, other.placeholder, other.plain);
    return ReplaceAll(zor, "@OUT@", OutsideInText());
  }

  // Runs x.zor after a fresh working folder; checks what every run must hold.
  TResult RunDialogue(const std::string& zor, const std::vector<std::string>& switches = {"-writeref"}) {
    fs::remove_all(Work());
    fs::create_directories(Work());
    WriteFileBytes(Work("x.zor"), zor);
    std::vector<std::string> args = {"x.zor"};
    args.insert(args.end(), switches.begin(), switches.end());
    TResult r = Run(args);
    EXPECT_TRUE(fs::is_empty(Outside())) << r.out << r.err;
    for (const std::string& name : WorkFiles()) {
      EXPECT_TRUE(name == "x.zor" || name == "x.ddf" || name == "x.lst" || name == "x.msg" || name == "x.ssl")
          << name;
      // No slot lets a text grow without bound.
      EXPECT_LT(fs::file_size(Work(name)), 64u * 1024) << name;
    }
    return r;
  }
};

TEST_F(HostileDialogueTest, EveryTextStaysInItsSlot) {
  for (const THostileText& hostile : kTexts) {
    for (const TSlot& slot : kSlots) {
      SCOPED_TRACE(std::string(hostile.name) + " in " + slot.placeholder);
      const std::string zor = Dialogue(slot, hostile.source);
      const TResult r = RunDialogue(zor);
      const char* failure = hostile.failure ? hostile.failure : slot.message ? hostile.messageFailure : nullptr;
      if (failure) {
        EXPECT_EQ(r.code, 1) << r.out << r.err;
        EXPECT_NE((r.out + r.err).find(failure), std::string::npos) << r.out << r.err;
        // Refused before the writer wrote anything.
        EXPECT_FALSE(fs::exists(Work("x.msg"))) << r.out << r.err;
        continue;
      }
      ASSERT_EQ(r.code, 0) << r.out << r.err;
      ASSERT_NE(r.out.find("x.ddf: no errors."), std::string::npos) << r.out << r.err;
      const ddf::test::TMsgLoad load = LoadMsg(Work("x.msg"));
      const std::string text = zor::UnquoteZorString("\"" + ReplaceAll(hostile.source, "@OUT@", OutsideInText()) + "\"");
      EXPECT_EQ(load.CountText(text), slot.message ? 1u : 0u);
      const auto smuggled = std::count_if(load.Entries.begin(), load.Entries.end(), [](const ddf::test::TMsgEntry& e) {
        return e.Text.find("SMUGGLED_MSG") != std::string::npos;
      });
      EXPECT_EQ(smuggled, slot.message && text.find("SMUGGLED_MSG") != std::string::npos ? 1 : 0);
      const std::string ssl = ReadFileBytes(Work("x.ssl"));
      const std::string code = ddf::test::ScriptCode(ssl);
      EXPECT_EQ(code.find("smuggled("), std::string::npos) << code;
      // The variable's value is one script string that holds the text, its line breaks as LF.
      const std::string line = "variable said := ";
      const size_t at = ssl.find(line);
      ASSERT_NE(at, std::string::npos) << ssl;
      const ddf::test::TSslString value = ddf::test::ReadSslString(ssl, at + line.size());
      EXPECT_EQ(value.Problem, "") << ssl.substr(at, 200);
      EXPECT_EQ(value.Text, std::string(slot.placeholder) == "@VALUE@" ? ReplaceAll(ReplaceAll(text, "\r\n", "\n"), "\r", "\n")
                                                                      : std::string("no"));
      EXPECT_EQ(ssl.substr(value.End, 3), ";\r\n");
    }
  }
}

// Numbers and widths that would make outputs wrap or grow: refused with a message, or kept
// within bounds.
TEST_F(HostileDialogueTest, NumbersAndWidthsStayInRange) {
  const std::string two = Dialogue(kSlots[0], "Ann");
  // The second node's start number would pass 2147483647.
  TResult r = RunDialogue(two, {"-msgstep", "2147483647"});
  EXPECT_EQ(r.code, 1) << r.out << r.err;
  EXPECT_NE(r.err.find("out of the range of message numbers"), std::string::npos) << r.out << r.err;
  r = RunDialogue(two, {"-msgstep", "2147483648"});
  EXPECT_EQ(r.code, 1) << r.out << r.err;
  // A condition whose value asks the format routine for a huge width: the value is no format
  // directive, it is compared as written, and nothing grows.
  std::string conditions;
  for (int i = 0; i < 200; ++i)
    conditions += std::string(i ? ", " : "") + "CHECK_STAT strength >= \"%0:999999s\"";
  r = RunDialogue(ReplaceAll(two, "NOTES \"note\"", "CONDITIONS { " + conditions + " } NOTES \"note\""));
  EXPECT_EQ((r.out + r.err).find("ERROR ERROR ERROR"), std::string::npos) << r.out << r.err;
  r = RunDialogue(ReplaceAll(two, "NOTES \"note\"", "CONDITIONS { CHECK_STAT strength >= \"%0:999999s\" } NOTES \"note\""));
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(ReadFileBytes(Work("x.ssl")).find("(get_critter_stat(dude_obj,STAT_st)>=\"%0:999999s\")"),
            std::string::npos);
  // A start number past the range in DDF text is an error at its token.
  fs::remove_all(Work());
  fs::create_directories(Work());
  CopyFixture("hello.tpl");
  WriteFileBytes(Work("n.ddf"),
                 "MSGOUTPUTNAME = \"n.msg\" SCROUTPUTNAME = \"n.ssl\" SCRIPTTEMPLATE = \"hello.tpl\" SCRIPTID = N\r\n"
                 "DIALOGUE : BEGIN N1 : StartNum = 2147483647; BEGIN NPC : \"a\" + \"b\"; END END\r\n");
  r = Run({"n.ddf"});
  EXPECT_NE(r.out.find("message number out of range"), std::string::npos) << r.out << r.err;
  EXPECT_EQ(r.code, 1);
  // A text with errors replaces no output.
  EXPECT_FALSE(FileExists(Work("n.msg")));
  EXPECT_FALSE(FileExists(Work("n.ssl")));
}

// A name that no identifier can be made of is refused with its name, not compiled into an
// empty script.
TEST_F(HostileDialogueTest, NamesThatCanBeNoIdentifierAreRefused) {
  struct Case {
    const TSlot& slot;
    const char* name;
    const char* message;
  } cases[] = {
      {kSlots[0], "", "The script identifier of the NPC name \"\" cannot be written as a DDF identifier."},
      {kSlots[6], "9lives", "Node name \"9lives\" cannot be written as a DDF identifier."},
      {kSlots[6], "begin", "Node name \"begin\" cannot be written as a DDF identifier."},
  };
  for (const Case& c : cases) {
    const TResult r = RunDialogue(Dialogue(c.slot, c.name));
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.out << r.err;
  }
}

// Script code of a start entry stands in the DDF text outside quotes: code that would end its
// condition and go on as DDF text is refused; a plain condition compiles.
TEST_F(HostileDialogueTest, StartConditionsHoldConditionsOnly) {
  const std::string plain = Dialogue(kSlots[0], "Ann");
  const auto withStart = [&](const std::string& ssl) {
    return plain + "START_CONDITIONS DEFAULT_CONDITION -1 {\n  COND TARGET_NODE \"Start\" { SSL \"" + ssl +
           "\" VAR_PARAM \"\" EVAL 0 VALUE_TO_CHECK \"\" INI_INDEX 0 LINK 0 }\n};\n";
  };
  TResult r = RunDialogue(withStart("local_var(LVAR_met) != 0"));
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("x.ddf: no errors."), std::string::npos) << r.out << r.err;
  for (const char* ssl : {"a): Start EndCase End\\nMSGOutputName = \\\"@OUT@/evil.msg\\\"\\n"
                          "SCROutputName = \\\"@OUT@/evil.ssl\\\"\\nScriptTemplate = \\\"x.zor\\\"\\n"
                          "ScriptID = EVIL\\nStartNodes Begin Case (b",
                          "a // the rest of the line", "a == \\\"open"}) {
    SCOPED_TRACE(ssl);
    r = RunDialogue(ReplaceAll(withStart(ssl), "@OUT@", OutsideInText()));
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("does not read as a DDF condition."), std::string::npos) << r.out << r.err;
  }
}

}  // namespace
}  // namespace compiler
