// Broken texts through the built program, as a modder makes them: a typing mistake in a section
// word, a stray character, a letter that identifiers do not take, a control byte in a message.
// A DDF text stops with an error at the token where its parse would end and replaces no output;
// a ".zor" file, which the editor wrote, is taken as far as it was read, with a warning that names
// the line from which nothing was read; a message text that the game cannot read is refused.
#include <gtest/gtest.h>

#include "compiler/zormake_process.h"
#include "platform/strings.h"

namespace compiler {
namespace {

using namespace process_test;

class BrokenTextTest : public ZormakeTest {};

struct TBrokenCase {
  const char* name;
  const char* input;  // a fixture: "hello.ddf" or "hello.zor"
  std::string from, to;  // the fixture with this text replaced
  std::string message;   // a line of stdout + stderr
  int code;
  bool outputsKept;  // the outputs of the good text before stay as they were
};

const std::string kList = " (shown as \"?\"), which the game's message file cannot carry";

const std::vector<TBrokenCase>& Cases() {
  static const std::vector<TBrokenCase> cases = {
      {"DdfTypoInASectionWord", "hello.ddf", "DIALOGUE : BEGIN", "DIALOG : BEGIN",
       "end of text or a section expected: DIALOG at line 9 column 1", 1, true},
      {"DdfStrayCharacter", "hello.ddf", "\nSTARTNODES", "\n@ STARTNODES",
       "end of text or a section expected: @ at line 18 column 1", 1, true},
      {"DdfLetterAbove127InTheScriptId", "hello.ddf", "SCRIPTID = HELLO", "SCRIPTID = HEL\xe9LO",
       "end of text or a section expected: \xe9 at line 4 column 15", 1, true},
      {"DdfStringOpenAtTheEnd", "hello.ddf", "  Case (default): Node1 EndCase\nEND\n",
       "  Case (default): Node1 EndCase\nEND\n\"rubbish\n", "end of text or a section expected: \"rubbish at line 21 column 1", 1,
       true},
      {"DdfControlByteInAText", "hello.ddf", "Hello there.", "Hello\x01there.",
       "The text of message 200 of node Node1 holds the control byte 1" + kList + ": \"Hello?there.\"", 1, true},
      {"DdfCtrlZInAText", "hello.ddf", "Hello there.", "Hello\x1athere.",
       // The scanner reads a Ctrl-Z as the 0 byte, which the text then holds.
       "The text of message 200 of node Node1 holds the control byte 0" + kList + ": \"Hello?there.\"", 1, true},
      {"DdfZeroByteInAText", "hello.ddf", "Hello there.", std::string("Hello\0there.", 12),
       "The text of message 200 of node Node1 holds the control byte 0" + kList + ": \"Hello?there.\"", 1, true},
      {"ZorTypoInASectionWord", "hello.zor", "FLOATNODE", "FLOATNOD",
       "Warning: end of text or a section expected: FLOATNOD at line 19 column 2; nothing was read from line 19 on.",
       0, false},
      {"ZorStrayCharacter", "hello.zor", "FLOATNODE", "@ FLOATNODE",
       "Warning: end of text or a section expected: @ at line 19 column 2; nothing was read from line 19 on.", 0,
       false},
      {"ZorLetterAbove127InAKeyword", "hello.zor", "START_CONDITIONS", "START_C\xd3" "NDITIONS",
       "Warning: end of text or a section expected: START_C at line 20 column 2; nothing was read from line 20 on.", 0,
       false},
      {"ZorControlByteInAText", "hello.zor", "NPCTEXT \"Bye.\"", "NPCTEXT \"By\x02" "e.\"",
       "The text of message 220 of node Second holds the control byte 2" + kList + ": \"By?e.\"", 1, true},
      // A Ctrl-Z or 0 byte ends a text only where nothing but blanks and such bytes follow it.
      {"DdfCtrlZBetweenSections", "hello.ddf", "\nSTARTNODES", "\n\x1a\nSTARTNODES",
       "end of text or a section expected: a Ctrl-Z byte with text after it at line 18 column 1", 1, true},
      {"DdfZeroByteInALineComment", "hello.ddf", "\nSTARTNODES", std::string("\n// note\0\nSTARTNODES", 19),
       "end of text or a section expected: a 0 byte with text after it at line 18 column 8", 1, true},
      {"DdfCommentOpenAtTheEnd", "hello.ddf", "\nSTARTNODES", "\n/* STARTNODES",
       "comment not closed at line 18 column 1", 1, true},
      {"ZorCtrlZAfterANode", "hello.zor", "FLOATNODE", "\x1a\nFLOATNODE",
       "Warning: end of text or a section expected: a Ctrl-Z byte with text after it at line 19 column 2; nothing was "
       "read from line 19 on.",
       0, false},
      {"ZorCommentOpenAtTheEnd", "hello.zor", "FLOATNODE", "/* FLOATNODE", "comment not closed at line 19 column 2", 1,
       true},
      // Every number stands once in the message file.
      {"DdfStartNumOfAnotherNode", "hello.ddf", "  END\nEND\n",
       "  END\n  Node2 : StartNum = 200; BEGIN NPC : \"Hi.\"; END\nEND\n",
       "message number 200 is taken by \"Hello there.\" (node Node1, line 13): \"Hi.\" (node Node2) needs a number of "
       "its own, since the game keeps one text per number at line 16 column 39", 1, true},
      {"DdfAddMsgOnTheLookAtText", "hello.ddf", "\nSTARTNODES",
       "\nDESCPROC BEGIN; UNKNOWN = \"A man.\" KNOWN = \"Hank.\" DETAILED = \"Hank, a farmer.\" END;\n"
       "MESSAGES { ADDMSG 101, \"Hank!\"; }\nSTARTNODES",
       "message number 101 is taken by \"Hank.\" (DESCPROC KNOWN, line 18): \"Hank!\" (ADDMSG) needs a number of its "
       "own, since the game keeps one text per number at line 19 column 24", 1, true},
      // A text with errors replaces no output, wherever its parse stopped.
      {"DdfMissingEndBeforeACtrlZ", "hello.ddf", "  END\nEND\n\nSTARTNODES BEGIN\n  Case (default): Node1 EndCase\nEND\n",
       "\x1a", "\"END\" expected at line 15 column 1", 1, true},
      {"DdfBadVariableOnTheLastLine", "hello.ddf", "  Case (default): Node1 EndCase\nEND\n",
       "  Case (default): Node1 EndCase\nEND\nVARIABLE x = y;\n", "invalid variabledef at line 21 column 14", 1, true},
  };
  return cases;
}

TEST_F(BrokenTextTest, EndsInAnErrorOrAWarningAndKeepsTheEarlierOutputsOnAnError) {
  ConfigureZor();
  CopyFixture("hello.tpl");
  for (const TBrokenCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    const std::string input = Work(c.input);
    fs::remove(input);
    CopyFixture(c.input);
    // The good text first: its outputs are the earlier ones.
    TResult good = Run({c.input});
    ASSERT_EQ(good.code, 0) << good.out << good.err;
    const std::string msg = ReadFileBytes(Work("hello.msg")), ssl = ReadFileBytes(Work("hello.ssl"));

    const std::string text = ReadFileBytes(input);
    ASSERT_NE(text.find(c.from), std::string::npos);
    WriteFileBytes(input, platform::ReplaceAll(text, c.from, c.to));
    TResult r = Run({c.input});
    EXPECT_EQ(r.code, c.code) << r.out << r.err;
    EXPECT_NE(("\n" + r.out + r.err).find(c.message + "\n"), std::string::npos) << r.out << r.err;
    if (c.outputsKept) {
      EXPECT_EQ(ReadFileBytes(Work("hello.msg")), msg);
      EXPECT_EQ(ReadFileBytes(Work("hello.ssl")), ssl);
    } else {
      // Read up to the warning: the outputs hold less than the whole dialogue.
      EXPECT_TRUE(ReadFileBytes(Work("hello.msg")) != msg || ReadFileBytes(Work("hello.ssl")) != ssl);
    }
    for (const char* temporary : {"temp_procnames.tmp", "temp_code.tmp", "temp_files.lock"})
      EXPECT_FALSE(FileExists(Work(temporary))) << temporary;
  }
}

}  // namespace
}  // namespace compiler
