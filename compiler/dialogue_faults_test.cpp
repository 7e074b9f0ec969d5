// What a ".zor" dialogue holds that its DDF text could not carry, run through the built program:
// the run ends at the dialogue file with a message that names the item at its line and column,
// exit code 1, and the outputs of an earlier run stay as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "compiler/zormake_process.h"
#include "platform/strings.h"

namespace compiler {
namespace {

using namespace process_test;
using platform::ReplaceAll;

// A dialogue that compiles; each case puts its text into one slot.
const char* const kDialogue =
    "NPCNAME \"Ann\" LOCATION \"Farm\" DESCRIPTION \"A farmer\"\n"
    "UNKNOWN_DESC \"A woman.\" KNOWN_DESC \"Ann.\" DETAILED_DESC \"Ann, tired.\"\n"
    "NODE \"Greet\" NOTES \"\"\n"
    "  DEFINE_SKILL_CHECK Talk { SKILL_NUM = @SKILL@; DIFFICULTY_MODIFIER = 0; ONSUCCESS => Greet; ONFAILURE => Greet; }\n"
    "{\n"
    "  NPCTEXT \"Hello.\"\n"
    "  OPTIONS {\n"
    "    PLAYERTEXT \"Hi.\" LINKTO \"Greet\" CONDITIONS { @CONDITIONS@ } NOTES \"\"\n"
    "    PLAYERTEXT \"Bye.\" LINKTO \"done\" NOTES \"\"\n"
    "  }\n"
    "}\n"
    "DEFAULT_EVENT = @EVENT@\n"
    "TIMEEVENT FIXED_PARAM_NAME = \"EVENT_NAG\", ENUM = 1 ISRANDOMINTERVAL = FALSE INTERVAL = 30 CODE = { \"x := 1;\" }\n"
    "START_CONDITIONS DEFAULT_CONDITION -1 {\n"
    "  COND TARGET_NODE \"Greet\" { SSL \"@SSL@\" VAR_PARAM \"\" EVAL 0 VALUE_TO_CHECK \"\" INI_INDEX 0 LINK @LINK@,\n"
    "    SSL \"dude_is_male\" VAR_PARAM \"\" EVAL 0 VALUE_TO_CHECK \"\" INI_INDEX 0 LINK 0 }\n"
    "};\n";

const std::map<std::string, std::string> kPlain = {
    {"@SKILL@", "15"},
    {"@CONDITIONS@", "CHECK_STAT strength > 4 LINK_NEXT AND, CHECK_SKILL speech > 20"},
    {"@EVENT@", "0"},
    {"@SSL@", "local_var(1) == 0"},
    {"@LINK@", "1"},
};

struct TFaultCase {
  const char* name;
  const char* slot;
  std::string text;
  std::string where;    // the text at which the message places the fault
  std::string message;  // what the message says of the item
};

const TFaultCase kCases[] = {
    {"skill number outside the skill table", "@SKILL@", "19", "19;",
     "skill check Talk of node \"Greet\": skill number 19 is not in the skill table (1 to 18)"},
    {"LINK_NEXT NONE between two conditions", "@CONDITIONS@",
     "CHECK_STAT strength > 4 LINK_NEXT NONE, CHECK_SKILL speech > 20", "NONE",
     "conditions 1 and 2 of option 1 of node \"Greet\" are joined by LINK_NEXT NONE"},
    {"start-condition LINK 0 between two items", "@LINK@", "0", "0,\n",
     "items 1 and 2 of start condition 1 (TARGET_NODE \"Greet\") are joined by LINK 0"},
    {"unknown field word", "@CONDITIONS@", "CHECK_STAT strenght > 4", "strenght",
     "unknown field word \"strenght\" in condition 1 of option 1 of node \"Greet\""},
    {"field word without a script word", "@CONDITIONS@", "CHECK_STAT outdoorsman > 4", "CHECK_STAT outdoorsman",
     "condition 1 of option 1 of node \"Greet\" (CHECK_STAT outdoorsman) gives the script text "
     "\"get_critter_stat(dude_obj, ) > 4\""},
    {"start-condition SSL that is no term", "@SSL@", "local_var(1) == 0 and dude_is_male", "\"local_var",
     "item 1 of start condition 1 (TARGET_NODE \"Greet\") has the SSL text \"local_var(1) == 0 and dude_is_male\""},
    {"DEFAULT_EVENT that names no timed event", "@EVENT@", "1", "1\n", "DEFAULT_EVENT 1 names no timed event"},
};

std::string Dialogue(const char* slot = "", const std::string& text = "") {
  std::string zor = kDialogue;
  for (const auto& [placeholder, plain] : kPlain) zor = ReplaceAll(zor, placeholder, placeholder == slot ? text : plain);
  return zor;
}

// " at line L column C" of the first place of where in text (after its first line).
std::string At(const std::string& text, const std::string& where) {
  const size_t at = text.find(where);
  const auto line = std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n');
  return " at line " + std::to_string(line + 1) + " column " + std::to_string(at - text.rfind('\n', at));
}

class DialogueFaultsTest : public ZormakeTest {};

TEST_F(DialogueFaultsTest, EndAtTheDialogueFileAndKeepEarlierOutputs) {
  ConfigureZor();
  WriteFileBytes(Work("x.zor"), Dialogue());
  TResult r = Run({"x.zor"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  ASSERT_NE(r.out.find("x.ddf: no errors."), std::string::npos) << r.out << r.err;
  const std::vector<std::string> files = {"x.ddf", "x.lst", "x.msg", "x.ssl", "x.zor"};
  ASSERT_EQ(WorkFiles(), files);
  std::map<std::string, std::string> earlier;
  for (const std::string& name : files) earlier[name] = ReadFileBytes(Work(name));

  for (const TFaultCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string zor = Dialogue(c.slot, c.text);
    ASSERT_NE(zor, Dialogue());
    WriteFileBytes(Work("x.zor"), zor);
    r = Run({"x.zor"});
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    // The message stands with its place in the dialogue file, and the run ends there.
    const size_t message = r.out.find(c.message);
    EXPECT_NE(message, std::string::npos) << r.out << r.err;
    if (message != std::string::npos) {
      const std::string line = r.out.substr(message, r.out.find('\n', message) - message);
      EXPECT_NE(line.find(At(zor, c.where)), std::string::npos) << line;
    }
    EXPECT_NE(r.out.find("\nERROR?\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("processing"), std::string::npos) << r.out;
    EXPECT_EQ(WorkFiles(), files);
    for (const std::string& name : files) {
      if (name != "x.zor") {
        EXPECT_EQ(ReadFileBytes(Work(name)), earlier[name]) << name;
      }
    }
  }
}

}  // namespace
}  // namespace compiler
