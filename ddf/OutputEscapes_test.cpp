#include "ddf/OutputEscapes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ddf/DLGDef.h"
#include "ddf/test_support.h"
#include "platform/files.h"
#include "platform/errors.h"
#include "platform/strings.h"

namespace ddf {
namespace {

// The first token of source as the DDF scanner reads it: its number and text.
std::pair<int32_t, std::string> FirstToken(const std::string& source) {
  TDLGDefScanner scanner;
  scanner.SourceStream.Assign(source);
  scanner.Reset();
  int32_t sym = -1;
  scanner.ScanToken(sym);
  return {sym, scanner.SymbolText(scanner.NextSymbol)};
}

const std::vector<std::string> kHostileTexts = {
    "plain text",
    "say \"hi\"",
    "back\\slash",
    "ends in a backslash\\",
    "two at the end\\\\",
    "\\\"",
    "\\n is not a line break",
    "line\r\nbreak",
    "lone\nLF",
    "\"; MSGOutputName = \"/tmp/x.msg\"\r\nSCROutputName = \"/tmp/x.ssl\"",
    "*/ not a comment end here",
    "",
};

// Whatever the text, its escaped form between quotes is one string token, whatever follows
// the closing quote, and it unquotes to the text itself.
TEST(EscapeDdfString, ReadsBackAsTheTextInOneToken) {
  for (const std::string& text : kHostileTexts) {
    for (const char* after : {";", ", Goto=>A;", "\r\n", "+x", ""}) {
      const std::string quoted = "\"" + EscapeDdfString(text, "t") + "\"";
      const auto [sym, token] = FirstToken(quoted + after);
      EXPECT_EQ(sym, tkString) << text << after;
      EXPECT_EQ(token, quoted) << text << after;
      EXPECT_EQ(UnquoteDdfString(token), text) << text << after;
    }
  }
}

TEST(EscapeDdfString, PlainTextsStayAsTheyAre) {
  for (const char* text : {"Hello, <PC>.", "100% sure", "a|b", "{x}", "Ann's farm", "\xe4\xf6"})
    EXPECT_EQ(EscapeDdfString(text, "t"), text);
}

TEST(EscapeDdfString, RefusesWhatNoStringCanHold) {
  for (const std::string& text : {std::string("lone\rCR"), std::string("end\r"), std::string("nul\0x", 5),
                                 std::string("ctrl\x1az")})
    EXPECT_THROW(EscapeDdfString(text, "t"), platform::TextError) << text;
}

TEST(DdfIdentifier, ReplacesWhatNoIdentifierHolds) {
  struct Case {
    const char* name;
    const char* identifier;
  } cases[] = {
      {"Node1", "Node1"},
      {"my node", "my_node"},
      {"BIG_\"AL\"", "BIG__AL_"},
      {"a\r\nMSGOUTPUTNAME", "a__MSGOUTPUTNAME"},
      {"_1", "_1"},
      {"\xe4rger", "_rger"},
      {"caf\xe9", "caf_"},
      {"Ends", "Ends"},
  };
  for (const Case& c : cases) EXPECT_EQ(DdfIdentifier(c.name, "Name"), c.identifier) << c.name;
}

TEST(DdfIdentifier, RefusesNamesThatCanBeNoIdentifier) {
  for (const char* name : {"", "1st", "end", "Begin", "MSGOutputName", "goto"})
    EXPECT_THROW(DdfIdentifier(name, "Name"), platform::TextError) << name;
  try {
    DdfIdentifier("9", "Node name");
  } catch (const platform::TextError& e) {
    EXPECT_STREQ(e.what(), "Node name \"9\" cannot be written as a DDF identifier.");
  }
}

TEST(EscapeDdfSpeech, JoinsVariablesAndEscapesTheText) {
  struct Case {
    const char* text;
    bool pipes, player;
    const char* out;
  } cases[] = {
      {"Hello, <PC>.", true, true, "Hello, \"+dude_name+\"."},
      {"Hello, <PC>.", true, false, "Hello, <PC>."},
      {"a|b", true, true, "a\"+\"b"},
      {"a|b", false, true, "a|b"},
      {"${v}x", true, true, "\"+v+\"x"},
      {"say \"${v}\"", true, true, "say \\\"\"+v+\"\\\""},
      {"dir\\${v}", true, true, "dir\\\\\"\"+v+\""},
      {"${a b}", true, true, "\"+a_b+\""},
      {"} and ${ alone", true, true, "} and ${ alone"},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeDdfSpeech(c.text, c.pipes, c.player, "t"), c.out) << c.text;
  // A name that DDF reads as a keyword is written "$" and the name; one that is no name at all
  // cannot be written.
  EXPECT_EQ(EscapeDdfSpeech("${end}", true, true, "t"), "\"+$end+\"");
  EXPECT_EQ(EscapeDdfSpeech("${Player}!", true, true, "t"), "\"+$Player+\"!");
  EXPECT_THROW(EscapeDdfSpeech("${3x}", true, true, "t"), platform::TextError);
}

// A text is looked over eight bytes at a time: what is escaped or joined is found at every place
// of a long text, and the text around it stays as it stands.
TEST(EscapeDdfSpeech, FindsWhatItEscapesAtEveryPlace) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"\"", "\\\""},           {"\\", "\\\\"},           {"\r\n", "\\n"},
      {"${v}", "\"+v+\""},        {"<PC>", "\"+dude_name+\""}, {"|", "\"+\""},
      {"$", "$"},                 {"<", "<"},                 {"\t", "\t"},
      {"\n", "\n"},               {"\x7f\xe4", "\x7f\xe4"},
  };
  for (const Case& c : cases) {
    for (size_t at = 0; at <= 20; ++at) {
      const std::string before(at, 'a'), after(21 - at, 'b');
      EXPECT_EQ(EscapeDdfSpeech(before + c.in + after, true, true, "t"), before + c.out + after) << at << " " << c.in;
    }
  }
  for (size_t at = 0; at <= 20; ++at) {
    const std::string before(at, 'a'), after(20 - at, 'b');
    EXPECT_EQ(EscapeSslString(before + "\"\r\\" + after), before + "\\\"\\n\\\\" + after) << at;
    EXPECT_THROW(EscapeDdfString(before + '\r' + after, "t"), platform::TextError) << at;
    EXPECT_THROW(EscapeDdfString(before + '\x1a' + after, "t"), platform::TextError) << at;
  }
}

// The count of strings is what the DDF scanner reads between the two quotes that a writer puts
// around the result: each of them is one message number.
TEST(EscapeDdfSpeech, CountsTheStringsTheScannerReads) {
  std::vector<std::string> texts = kHostileTexts;
  for (const char* t : {"", "${v}", "a ${v} b ${w}", "<PC>", "a|b|c", "|", "dir\\${v}\\", "x\\|y\\<PC>\\",
                        "${v}${w}", "} and ${ alone", "say \"${v}\""})
    texts.push_back(t);
  for (const std::string& text : texts) {
    for (bool pipes : {false, true}) {
      int32_t strings = -1;
      const std::string out = EscapeDdfSpeech(text, pipes, true, "t", DdfLexis, &strings);
      TDLGDefScanner scanner;
      scanner.SourceStream.Assign("\"" + out + "\";");
      scanner.Reset();
      int32_t read = 0, sym = -1;
      for (scanner.ScanToken(sym); sym != tkEOF; scanner.ScanToken(sym)) read += sym == tkString;
      EXPECT_EQ(strings, read) << text << " as " << out;
    }
  }
}

TEST(DdfConditionCode, TakesConditionTermsAndNothingElse) {
  for (const char* code : {"local_var(LVAR_met) != 0", "(get_critter_stat(dude_obj, STAT_st) >= 5) and (x)",
                           "dude_name == \"B\\\"ert\"", "a or -1 < +2", "money > 50%", "", "x\r\n== 1"})
    EXPECT_EQ(DdfConditionCode(code, "c"), code) << code;
  for (const char* code : {"a): Start EndCase End MSGOutputName = \"/x\"", "a; b", "x // rest of the line",
                           "x /* hidden */", "a == \"open", "a == \"b\\\"", "a == \"b\\\\\"", "a [b]", "a = b", "x {"})
    EXPECT_THROW(DdfConditionCode(code, "c"), platform::TextError) << code;
  // A name that DDF reads as a keyword, but AND and OR, is written "$" and the name.
  EXPECT_EQ(DdfConditionCode("end", "c"), "$end");
  EXPECT_EQ(DdfConditionCode("(Player == 1) and (f(Notes, \"Code\")) OR x", "c"),
            "($Player == 1) and (f($Notes, \"Code\")) OR x");
}

// Whether the grammar reads a player option whose condition is code between parentheses.
bool GrammarReadsCondition(const std::string& code) {
  test::TTempFolder tmp;
  platform::WriteFileBytes("t.tpl", "##NODEPROCS##");
  TDLGDef g;
  g.Scanner->SourceStream.Assign(
      "MSGOutputName = \"t.msg\" SCROutputName = \"t.ssl\" ScriptTemplate = \"t.tpl\" ScriptID = T\r\n"
      "dialogue: begin\r\nN1: StartNum=200; begin NPC: \"a\";\r\n"
      "Player [int=4] [reaction=NEUTRAL] condition: (" + code + "): \"b\", Goto=>N1;\r\nend\r\nend\r\n");
  g.Execute();
  return g.Errors.empty();
}

// The fault names the token where the grammar's reading of the term stops, and there is a fault
// exactly when the grammar stores an error. Code that DdfConditionCode refuses is left to it.
TEST(DdfConditionTermFault, FindsWhatTheGrammarRefusesInATerm) {
  for (const char* code : {"dude_is_male", "local_var(LVAR_met) != 0", "f(a, 1, \"s\") >= -2", "x == +5",
                           "x <= \"a b\"", "a) and (b", "a) or (f(1) == c"}) {
    EXPECT_EQ(DdfConditionTermFault(code), "") << code;
    EXPECT_TRUE(GrammarReadsCondition(code)) << code;
  }
  struct Case {
    std::string code;
    std::string fault;
  } cases[] = {
      {"", "it is empty"},
      {"1 == x", "\"1\" stands where a name must"},
      {"get_critter_stat(dude_obj, ) > 4", "\")\" stands where an argument (a name, an integer or a string) must"},
      {"f(g(x))", "\"(\" stands where \",\" or \")\" must"},
      {"a b", "\"b\" stands where a comparison or the end of the condition must"},
      {"a == 1 and b", "\"and\" stands where the end of the condition must"},
      {"x + 1", "\"+\" stands where a comparison or the end of the condition must"},
      {"x > 1.5", "\"1.5\" stands where a value to compare with (a name, an integer or a string) must"},
      {"x >", "it ends where a value to compare with (a name, an integer or a string) must follow"},
      {"a)", "it ends where AND or OR must follow"},
      {"a) and b", "\"b\" stands where \"(\" must"},
      {"a " + std::string(50, 'b'),
       "\"" + std::string(40, 'b') + "...\" stands where a comparison or the end of the condition must"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DdfConditionTermFault(c.code), c.fault) << c.code;
    EXPECT_FALSE(GrammarReadsCondition(c.code)) << c.code;
  }
  for (const char* code : {"x /* comment */", "a; b", "a == \"open"}) {
    EXPECT_THROW(DdfConditionCode(code, "c"), platform::TextError) << code;
    EXPECT_EQ(DdfConditionTermFault(code), "") << code;
  }
  // Names that DDF reads as keywords are terms once written with "$".
  for (const char* code : {"Player > Code", "f(Notes) == Interval"}) {
    EXPECT_EQ(DdfConditionTermFault(code), "") << code;
    EXPECT_TRUE(GrammarReadsCondition(DdfConditionCode(code, "c"))) << code;
  }
}

TEST(EscapeSslString, WritesWhatTheScriptCompilerReads) {
  struct Case {
    const char* text;
    const char* escaped;
  } cases[] = {
      {"Halt! \"Stop\"", "Halt! \\\"Stop\\\""},
      {"C:\\games\\", "C:\\\\games\\\\"},
      {"two\r\nlines", "two\\nlines"},
      {"lone\nLF and lone\rCR", "lone\\nLF and lone\\nCR"},
      {"\\n is no line break", "\\\\n is no line break"},
      {"\");\r\nsmuggled(); //", "\\\");\\nsmuggled(); //"},
      {"100% ##NAME## {x} \t\xe4", "100% ##NAME## {x} \t\xe4"},
      {"", ""},
  };
  for (const Case& c : cases) {
    const std::string escaped = EscapeSslString(c.text);
    EXPECT_EQ(escaped, c.escaped) << c.text;
    // Between quotes, the compiler reads one string up to the closing quote: the text, with
    // its line breaks as line feeds.
    for (const char* after : {";", ");\r\n", "+x", ""}) {
      const std::string code = "\"" + escaped + "\"" + after;
      const test::TSslString read = test::ReadSslString(code, 0);
      EXPECT_EQ(read.Problem, "") << c.text;
      EXPECT_EQ(read.End, escaped.size() + 2) << c.text;
      std::string text = platform::ReplaceAll(c.text, "\r\n", "\n");
      text = platform::ReplaceAll(text, "\r", "\n");
      EXPECT_EQ(read.Text, text) << c.text;
    }
  }
}

TEST(CommentEscapes, KeepTheTextInsideItsComment) {
  EXPECT_EQ(EscapeDdfComment("a */ b"), "a * / b");
  EXPECT_EQ(EscapeDdfComment("a * / b /* c"), "a * / b /* c");
  EXPECT_EQ(EscapeSslBlockComment("x */ code"), "x * / code");
  EXPECT_EQ(EscapeSslBlockComment("x *\\\r\n/ code"), "x * \\\r\n/ code");
  EXPECT_EQ(EscapeSslLineComment("a\r\nb\nc\rd"), "a\r\n//b\r\n//c\r\n//d");
  EXPECT_EQ(EscapeSslLineComment("joins\\\r\nnext\\"), "joins\\ \r\n//next\\ ");
  EXPECT_EQ(EscapeMsgComment("a\r\n{1}{}{b}"), "a\r\n# (1)()(b)");
  EXPECT_EQ(EscapeMsgComment("said when {the player} is gone }:("), "said when (the player) is gone ):(");
  for (const char* plain : {"plain", "100% sure", "a*b/c"}) {
    EXPECT_EQ(EscapeDdfComment(plain), plain);
    EXPECT_EQ(EscapeSslBlockComment(plain), plain);
    EXPECT_EQ(EscapeSslLineComment(plain), plain);
    EXPECT_EQ(EscapeMsgComment(plain), plain);
  }
}

// The game's loader drops a message file whole for one text it cannot read: a "}" ends the text
// (it has no escape), and its buffer holds 1,023 characters besides line feeds, which it drops.
TEST(CheckMsgText, RefusesWhatTheGameCannotLoad) {
  const std::string longest(kMaxMsgTextLength, 'x');
  for (const std::string& fits : {std::string(), std::string("Press {E to pass."), longest,
                                  longest + "\n\n", std::string(1000, 'y') + std::string(500, '\n')})
    EXPECT_NO_THROW(CheckMsgText(fits, "t")) << fits.size();
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"Press {E} to pass.", "T holds a \"}\", which the game's message file cannot carry: \"Press {E} to pass.\""},
      {"}:(", "T holds a \"}\", which the game's message file cannot carry: \"}:(\""},
      {longest + "x", "T is 1024 characters long; the game's message file takes at most 1023: \"" +
                          std::string(100, 'x') + "...\""},
      {longest + "\r\n", "T is 1024 characters long; the game's message file takes at most 1023: \""},
  };
  for (const Case& c : cases) {
    try {
      CheckMsgText(c.text, "T");
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const platform::TextError& e) {
      EXPECT_EQ(std::string(e.what()).find(c.message), 0u) << e.what();
    }
  }
}

// The text is looked over in words of eight bytes: a byte that breaks the game's reading ("}",
// a 0 byte, Ctrl-Z) is found wherever it stands, and every other byte passes, the control bytes
// that the loader stores as they come (a TAB, 1, 31, 27) among them.
TEST(MsgTextFits, FindsEachRefusedByteAtEveryPlace) {
  const std::string plain = "Hello, traveller: 31 caps";
  for (size_t at = 0; at < plain.size(); ++at) {
    for (const char bad : {'}', '\x1a', '\0'}) {
      std::string text = plain;
      text[at] = bad;
      EXPECT_FALSE(MsgTextFits(text)) << at << " " << int(bad);
    }
    for (const char good : {'~', '|', ' ', '!', '\x80', '\xfd', '\xff', '\n', '\r', '\t', '\x01', '\x1f', '\x1b',
                            '\x19', '\x1c', '\x7f'}) {
      std::string text = plain;
      text[at] = good;
      EXPECT_TRUE(MsgTextFits(text)) << at << " " << int(good);
    }
  }
  // Line feeds count against nothing, wherever they stand in a word.
  std::string feeds(kMaxMsgTextLength, 'x');
  for (size_t at = 0; at < 40; at += 3) feeds.insert(at, "\n");
  EXPECT_TRUE(MsgTextFits(feeds));
  EXPECT_FALSE(MsgTextFits(feeds + "\r"));
}

// Texts are looked over in blocks, the last overlapping those before it and a short one filled
// up: a refused byte is found at every place of a text of any length.
TEST(MsgTextFits, FindsARefusedByteInATextOfAnyLength) {
  for (size_t size = 0; size <= 40; ++size) {
    EXPECT_TRUE(MsgTextFits(std::string(size, '~'))) << size;
    EXPECT_TRUE(MsgTextFits(std::string(size, '\x01'))) << size;
    for (size_t at = 0; at < size; ++at) {
      for (const char bad : {'}', '\x1a', '\0'}) {
        std::string text(size, 'a');
        text[at] = bad;
        EXPECT_FALSE(MsgTextFits(text)) << size << " " << at << " " << int(bad);
      }
    }
  }
}

TEST(CheckMsgText, SaysWhyTheByteBreaksTheReading) {
  const auto message = [](std::string_view text) {
    try {
      CheckMsgText(text, "The text");
    } catch (const platform::TextError& e) {
      return std::string(e.what());
    }
    return std::string();
  };
  EXPECT_EQ(message("Tab\there"), "");
  EXPECT_EQ(message(std::string("a\0b", 3)),
            "The text holds the control byte 0 (shown as \"?\"), which ends the game's reading of the text early: \"a?b\"");
  EXPECT_EQ(message("a\x1a\tb"),
            "The text holds the control byte 26 (shown as \"?\"), which ends the game's reading of the message file "
            "on Windows: \"a??b\"");
}

}  // namespace
}  // namespace ddf
