/*
 * Drives the older-dialect grammar end to end: each case parses a DDF text on its own model inside
 * a temporary folder, then checks the stored errors, the message table, the node and option
 * fields, and the files written. TParse wraps one parse, and the Dialogue, Node and Option helpers
 * build the section text. The expected error columns depend on the exact strings these helpers
 * produce. Golden tests compile fixture files and compare the message file, the script and the
 * listing byte for byte.
 */
#include "plugins/export/DLGDef.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "ddf/DdfWriter.h"
#include "ddf/test_support.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/strings.h"

namespace osprey {
namespace {

using ddf::test::TTempFolder;

// Reads a fixture from the source tree, so it works after a test has switched to its temporary
// folder.
std::string Fixture(const std::string& name) {
  return platform::ReadFileBytes(std::string(ZOR_SOURCE_DIR) + "/plugins/export/testdata/" + name);
}

// A header whose output files and template lie in the current (temporary) folder.
const std::string kHeader =
    "MSGOutputName = \"t.msg\" SCROutputName = \"t.ssl\" ScriptTemplate = \"t.tpl\" "
    "ScriptID = T\r\n";

// One parse of a DDF text on a model of its own, in a fresh temporary folder, with a template of
// the node procedures.
class TParse {
 public:
  // The members are built in declaration order. The folder comes first, so the relative file names
  // below resolve inside it, and model comes before g because g keeps a reference to it.
  TTempFolder tmp;
  TDdfModel model;
  TDLGDef g{model};
  bool fileError = false;

  explicit TParse(const std::string& source) { Run(source); }
  void Run(const std::string& source) {
    // The header in kHeader names t.tpl as its template, so the template is written again before
    // each run; a second Run on the same object finds it as well.
    platform::WriteFileBytes("t.tpl", "##NODEPROCS##");
    g.Scanner->SourceStream.Assign(source);
    try {
      g.Execute();
    } catch (const platform::FileError&) {
      // A missing or unwritable file is recorded rather than thrown, so a case can assert that its
      // errors led to no file access.
      fileError = true;
    }
  }
  // Entries read as code@line:col. A token at the start of a line shows column 2 here: "variable
  // a;" right after the header gives 71@2:2.
  std::vector<std::string> Errors() const { return ddf::test::ErrorPositions(g); }
  // The message table as "number:text" entries.
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const msgdata& m : model.DdfMessages())
      out.push_back(std::to_string(m.Number) + ":" + std::string(m.Text));
    return out;
  }
  // Reads the script named in kHeader; this file exists only after a parse that stored no error.
  std::string Script() const { return platform::ReadFileBytes("t.ssl"); }
};

std::string Dialogue(const std::string& nodes) { return "dialogue: begin\r\n" + nodes + "end\r\n"; }

// The StartNum value becomes the first message number of the node, which the numbering tests rely
// on.
std::string Node(const std::string& name, int startNum, const std::string& body) {
  return name + ": StartNum=" + std::to_string(startNum) + "; begin " + body + " end\r\n";
}

// Changing this text shifts the columns of every expectation built with it.
std::string Option(const std::string& text, const std::string& more = "") {
  return " Player [int=4] [reaction=GOOD]" + more + ": " + text + ", Goto=>N;";
}

TEST(OldDLGDefTest, SyntaxErrors) {
  struct Case {
    const char* name;
    std::string body;  // after the header line
    std::vector<std::string> errors;
  };
  const Case cases[] = {
      {"clean", Dialogue(Node("N", 200, "NPC: \"a\";")), {}},
      {"keywords in any case",
       "DiAlOgUe: bEgIn n: startnum=1; BEGIN npc: \"a\"; player [INT=1] "
       "[Reaction=good]: \"b\", goto=>n; End END",
       {}},
      {"a term in parentheses", Dialogue(Node("N", 1, "NPC: \"a\";" + Option("\"b\"", " condition: (x)"))),
       {"1@3:75"}},
      {"reaction word", Dialogue(Node("N", 1, "NPC: \"a\"; Player [int=1] [reaction=ANGRY]: \"b\", Goto=>N;")),
       {"57@3:58"}},
      {"float after INT =", Dialogue(Node("N", 1, "NPC: \"a\"; Player [int=1.5] [reaction=GOOD]: \"b\", Goto=>N;")),
       {"2@3:45"}},
      {"body neither NPC nor RANDOMFLOATS", Dialogue(Node("N", 1, "Say: \"a\";")), {"62@3:23", "48@3:28"}},
      {"first item of a message text", Dialogue(Node("N", 1, "NPC: 12;")), {"59@3:28"}},
      {"item after a plus", Dialogue(Node("N", 1, "NPC: \"a\" + 12;")), {"60@3:34"}},
      {"argument in a condition", Dialogue(Node("N", 1, "NPC: \"a\";" + Option("\"b\"", " condition: f(1.5)"))),
       {"61@3:77"}},
      {"compared value", Dialogue(Node("N", 1, "NPC: \"a\";" + Option("\"b\"", " condition: x == 1.5"))),
       {"58@3:80"}},
      {"default entry then a case", "StartNodes begin DefaultNode: N Case x: N EndCase end", {"20@2:34"}},
      {"empty start nodes", "StartNodes begin end", {"63@2:19"}},
      {"a section of the current dialect is text after the last section", "variable a;", {"71@2:2"}},
      {"braces are no tokens", "StartNodes { }", {"15@2:13"}},
      {"a CR inside a string", Dialogue(Node("N", 1, "NPC: \"a\rb\";")), {"59@3:28"}},
      {"skipped line", "# StartNodes\r\n" + Dialogue(Node("N", 1, "NPC: \"a\";")), {}},
      {"text after the last section", Dialogue(Node("N", 1, "NPC: \"a\";")) + "end end", {"71@5:2"}},
  };
  for (const Case& c : cases) {
    TParse p(kHeader + c.body);
    EXPECT_EQ(p.Errors(), c.errors) << c.name;
    EXPECT_FALSE(p.fileError) << c.name;
  }
}

// A text whose parse stops before its end (a typing mistake in a section word, a stray
// character, a letter that identifiers do not take) stores an error where it stops and writes
// nothing; a message text with a control byte is refused before anything is written.
TEST(OldDLGDefTest, BrokenTextsReplaceNoOutput) {
  // Each case edits one valid text, so any failure comes from the single edit.
  const std::string good = kHeader + Dialogue(Node("N", 1, "NPC: \"a\";"));
  const auto edit = [&good](const std::string& from, const std::string& to) {
    return platform::ReplaceAll(good, from, to);
  };
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> errors;
    std::string message;  // of the error, or of the refusal
  };
  const Case cases[] = {
      {"typo in a section word", edit("dialogue:", "dialog:"), {"71@2:2"}, "end of text or a section expected: dialog"},
      {"stray character", edit("dialogue:", "@ dialogue:"), {"71@2:2"}, "end of text or a section expected: @"},
      {"letter above 127 in the script ID", edit("ScriptID = T", "ScriptID = T\xe9"), {"71@1:87"},
       "end of text or a section expected: \xe9"},
      {"control byte in a text", edit("\"a\"", "\"a\x01" "b\""), {},
       "The text of message 1 of node N holds the control byte 1 (shown as \"?\"), which the game's message file "
       "cannot carry: \"a?b\""},
      // A 0 or Ctrl-Z byte ends the text only where nothing but blanks and such bytes follow it.
      {"Ctrl-Z between sections", edit("dialogue:", "\x1a\r\ndialogue:"), {"71@2:2"},
       "end of text or a section expected: a Ctrl-Z byte with text after it"},
      {"0 byte in a line comment", edit("dialogue:", std::string("// x\0\r\ndialogue:", 17)), {"71@2:6"},
       "end of text or a section expected: a 0 byte with text after it"},
      {"block comment open at the end", good + "/* rest", {"72@5:2"}, "comment not closed"},
      // A text with errors replaces no output, wherever its parse stopped.
      {"missing END before a Ctrl-Z", edit(" end\r\nend\r\n", "\x1a"), {"20@3:32"}, "\"END\" expected"},
      {"bad header line", edit("SCROutputName = \"t.ssl\"", "SCROutputName = t.ssl"), {"4@1:42"},
       "string constant expected"},
  };
  // The earlier output files are written first so the test can prove that neither is replaced when
  // the parse stops or is refused.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTempFolder tmp;
    TDdfModel model;
    TDLGDef g{model};
    platform::WriteFileBytes("t.tpl", "##NODEPROCS##");
    platform::WriteFileBytes("t.msg", "earlier msg");
    platform::WriteFileBytes("t.ssl", "earlier ssl");
    g.Scanner->SourceStream.Assign(c.text);
    std::string refused;
    try {
      g.Execute();
    } catch (const platform::TextError& e) {
      refused = e.what();
    }
    EXPECT_EQ(ddf::test::ErrorPositions(g), c.errors);
    // When no error was stored, the expected message is the refusal's exception text instead.
    EXPECT_EQ(g.Errors.empty() ? refused : g.ErrorMessage(g.Errors[0].ErrorCode, g.Errors[0].Data), c.message);
    EXPECT_EQ(platform::ReadFileBytes("t.msg"), "earlier msg");
    EXPECT_EQ(platform::ReadFileBytes("t.ssl"), "earlier ssl");
    // The temporary code file must not remain after a stop or a refusal.
    EXPECT_FALSE(platform::FileExists(ddf::kTempCodeFile));
  }
}

TEST(OldDLGDefTest, ErrorTexts) {
  TDdfModel model;
  TDLGDef g(model);
  struct Case {
    int32_t code;
    std::string data, text;
  };
  // Codes 0 to 56 print the token name followed by " expected"; 59 and 60 share one text. Unknown
  // codes give "Error: n", adding the data in parentheses only when it is not blank.
  const Case cases[] = {
      {0, "", "EOF expected"},
      {1, "", "identifier expected"},
      {2, "", "integer value expected"},
      {3, "", "_float expected"},
      {4, "", "string constant expected"},
      {5, "", "HexLiteral expected"},
      {16, "", "\";\" expected"},
      {23, "", "\"+\" expected"},
      {45, "", "\"=>\" expected"},
      {46, "", "\"USE_ACTION\" expected"},
      {55, "", "\"DEFAULTNODE\" expected"},
      {56, "", "not expected"},
      {57, "", "invalid PlayerOpt"},
      {58, "", "invalid Data"},
      {59, "", "invalid Stringdata"},
      {60, "", "invalid Stringdata"},
      {61, "", "invalid condsdata"},
      {62, "", "invalid Nodes"},
      {63, "", "invalid StartNodes"},
      {64, "", "invalid Main"},
      {65, "", "integer value out of range"},
      {66, "", "too many messages (at most 2601)"},
      {67, "", "too many nodes (at most 271)"},
      {68, "", "too many player options in one node (at most 41)"},
      {69, "", "too many start nodes (at most 21)"},
      {70, "", "message number out of range"},
      {71, "", "end of text or a section expected"},
      {71, "x", "end of text or a section expected: x"},
      {72, "", "comment not closed"},
      {73, "", "Error: 73"},
      {99, " \t", "Error: 99"},
      {99, " x ", "Error: 99 ( x )"},
      {-1, "", "Error: -1"},
  };
  for (const Case& c : cases) EXPECT_EQ(g.ErrorMessage(c.code, c.data), c.text) << c.code;
  // The custom handler is asked only for codes the grammar does not know: 99 uses it, while 64
  // keeps "invalid Main".
  g.OnCustomError = [](ddf::TCocoRGrammar*, int32_t code, const std::string& data) {
    return "custom " + std::to_string(code) + data;
  };
  EXPECT_EQ(g.ErrorMessage(99, "!"), "custom 99!");
  EXPECT_EQ(g.ErrorMessage(64, "!"), "invalid Main");
}

TEST(OldDLGDefTest, Version) {
  TDdfModel model;
  TDLGDef g(model);
  EXPECT_EQ(g.GetVersion(), "Version: 1.0 Release 0 Build 290");
  // Writing a version is accepted and ignored.
  g.SetVersion("x");
  EXPECT_EQ(g.GetVersion(), "Version: 1.0 Release 0 Build 290");
}

TEST(OldDLGDefTest, EmptyTextStoresInvalidMainAndWritesNothing) {
  // An empty text stores "invalid Main" at its first position. Because the writer looks for no
  // file names after errors, no FileError is raised.
  TParse p("");
  EXPECT_EQ(p.Errors(), std::vector<std::string>{"64@1:2"});
  // A text with errors replaces no output: the writer looks for no message file name.
  EXPECT_FALSE(p.fileError);
}

TEST(OldDLGDefTest, IntegerBeyond32BitsIsAnError) {
  // The refused start number counts as 0, so "b" in the second dialogue takes number 0 after "a"
  // took 1.
  TParse p(kHeader + Dialogue(Node("N", 1, "NPC: \"a\";")) + "dialogue: begin M: StartNum=99999999999; begin NPC: \"b\"; end end");
  EXPECT_EQ(p.Errors(), std::vector<std::string>{"65@5:30"});
  EXPECT_EQ(p.Messages(), (std::vector<std::string>{"1:a", "0:b"}));
}

// A long line of errors: the run stores MaxStoredErrors of them, stops at the next one, and the
// listing shows each error with an echo of its line bounded around the error's column.
TEST(OldDLGDefTest, ManyErrorsOnOneLongLineStopTheCompileAtTheLimit) {
  std::string nodes;
  // Every node on this single line stores an out-of-range error, giving far more than the run may
  // store.
  for (int i = 0; i < 2000; ++i) nodes += "M" + std::to_string(i) + ": StartNum=99999999999; begin NPC: \"b\"; end ";
  const std::string source = kHeader + Dialogue(nodes + "\r\n");
  TParse p(source);
  EXPECT_EQ(p.g.Errors.size(), ddf::MaxStoredErrors);
  EXPECT_TRUE(p.g.ErrorLimitReached);
  EXPECT_EQ(p.g.ErrorLimitPosition.Line, 3);
  EXPECT_EQ(p.Errors().back(), "65@3:" + std::to_string(p.g.Errors.back().Col));
  const std::string& listing = p.g.ListStream.Bytes;
  EXPECT_NE(listing.find("^ too many errors (more than 100): compile stopped\r\n"), std::string::npos);
  EXPECT_NE(listing.find("\r\n  100 errors\r\n"), std::string::npos);
  // The numbered lines, then for each error an echo and a caret line of about MaxEchoChars each.
  EXPECT_LT(listing.size(), source.size() + 101 * (2 * ddf::MaxEchoChars + 100));
}

// Every string item takes a number in this dialect, a repeated one too: the item that would
// take a number past 2147483647 is an error.
TEST(OldDLGDefTest, MessageNumbersPastTheRangeAreErrors) {
  // Every string item takes the next number even when its text repeats. So "a" gets 2147483646,
  // "b" gets 2147483647, and the repeated "a" would need 2147483648, storing error 70 at its own
  // column.
  TParse p(kHeader + Dialogue(Node("N", 2147483646, "NPC: \"a\" + \"b\" + \"a\";")));
  EXPECT_EQ(p.Errors(), std::vector<std::string>{"70@3:49"});
  EXPECT_EQ(p.Messages(), (std::vector<std::string>{"2147483646:a", "2147483647:b"}));
}

TEST(OldDLGDefTest, MessageNumbering) {
  struct Case {
    const char* name;
    std::string body;                   // the nodes
    std::vector<std::string> messages;  // number:text
    std::string npc;                    // the last node's NPC expression
    std::string option;                 // the last node's first option expression
    int32_t counter;                    // MessageCounter afterwards
  };
  // A repeated text reuses the earlier number but still uses up its own. In the first case, NPC
  // "a" takes 200, option "a" finds 200 and uses up 201, and "b" takes 202, which leaves
  // MessageCounter at 203.
  const Case cases[] = {
      {"equal NPC and option texts", Node("N", 200, "NPC: \"a\";" + Option("\"a\"") + Option("\"b\"")),
       {"200:a", "202:b"}, "200", "200", 203},
      {"string, identifier, string", Node("N", 300, "NPC: \"a\" + name + \"b\";"),
       {"300:a", "301:b"}, "mstr(300)+name+mstr(301)", "", 302},
      {"identifier first", Node("N", 300, "NPC: name + \"a\";"), {"300:a"}, "name+mstr(300)", "", 301},
      {"single identifier", Node("N", 300, "NPC: name;"), {}, "name", "", 300},
      {"option text registered in an earlier node",
       Node("M", 150, "NPC: \"x\";") + Node("N", 300, "NPC: \"a\";" + Option("\"x\"")),
       {"150:x", "300:a"}, "300", "150", 302},
      {"ranges of two nodes overlap", Node("N", 200, "NPC: \"a\";") + Node("M", 200, "NPC: \"b\";"),
       {"200:a", "200:b"}, "200", "", 201},
      {"negative start number", Node("N", -5, "NPC: \"a\";"), {"-5:a"}, "-5", "", -4},
      {"escapes resolved", Node("N", 1, "NPC: \"a\\nb \\\"c\\\"\";"), {"1:a\r\nb \"c\""}, "1", "", 2},
  };
  // Only the last node's fields are checked; when option is empty, that node has no option to
  // check.
  for (const Case& c : cases) {
    TParse p(kHeader + Dialogue(c.body));
    EXPECT_EQ(p.Errors(), std::vector<std::string>{}) << c.name;
    EXPECT_EQ(p.Messages(), c.messages) << c.name;
    const dialoguenode& last = p.model.DdfNode(p.model.DdfNodeCount() - 1);
    EXPECT_EQ(last.NPCMessage, c.npc) << c.name;
    if (!c.option.empty()) {
      EXPECT_EQ(last.Options.at(0).Message, c.option) << c.name;
    }
    EXPECT_EQ(p.model.MessageCounter, c.counter) << c.name;
  }
}

TEST(OldDLGDefTest, DescriptionTexts) {
  // The description texts are numbered from 100: "a" gets 100, the repeated "a" finds 100, and "c"
  // gets 102, where MessageCounter then stays.
  TParse p(kHeader + "descproc begin; unknown = \"a\" known = \"a\" detailed = \"c\" end;");
  EXPECT_EQ(p.Messages(), (std::vector<std::string>{"100:a", "102:c"}));
  EXPECT_EQ(p.model.MessageCounter, 102);
}

TEST(OldDLGDefTest, NodeComments) {
  struct Case {
    const char* name;
    std::string nodes;
    std::vector<std::string> comments;  // of the table entries 0, 1, 2
  };
  // Each node's "Node i [name]" comment, or its parenthesised remark, waits for the next newly
  // stored text. A later node's comment replaces one still waiting, and a comment with no new text
  // after it sits at the next table index.
  const Case cases[] = {
      {"index and name", Node("A", 1, "NPC: \"a\";") + Node("B", 5, "NPC: \"b\";"),
       {"Node 0 [A]", "Node 1 [B]", ""}},
      {"remark", "A: (\"The gate\") StartNum=1; begin NPC: \"a\"; end\r\n", {"The gate", "", ""}},
      {"line without a new text: the next new text takes the comment",
       Node("A", 1, "NPC: \"a\";") + Node("B", 5, "NPC: \"a\";" + Option("\"o\"")),
       {"Node 0 [A]", "Node 1 [B]", ""}},
      {"a later node comment replaces it",
       Node("A", 1, "NPC: \"a\";") + Node("B", 5, "NPC: name;") + Node("C", 9, "NPC: \"c\";"),
       {"Node 0 [A]", "Node 2 [C]", ""}},
      {"no new text follows: the comment lies beyond the messages",
       Node("A", 1, "NPC: \"a\";") + Node("B", 5, "NPC: \"a\";"), {"Node 0 [A]", "Node 1 [B]", ""}},
      {"random floats", Node("F", 500, "RandomFloats(\"x\", \"y\", \"z\")"), {"Node 0 [F]", "", ""}},
  };
  for (const Case& c : cases) {
    TParse p(kHeader + Dialogue(c.nodes));
    EXPECT_EQ(p.Errors(), std::vector<std::string>{}) << c.name;
    std::vector<std::string> comments;
    // Index 2 is read even where fewer messages exist, to show that no comment lands there.
    for (int32_t i = 0; i < 3; ++i) comments.emplace_back(p.model.MessageComment(i));
    EXPECT_EQ(comments, c.comments) << c.name;
  }
}

TEST(OldDLGDefTest, RandomFloatRange) {
  // "y" already holds 100, so in F it reuses 100 while using up 501; "x" takes 500 and "z" takes
  // 502.
  TParse p(kHeader + Dialogue(Node("Z", 100, "NPC: \"y\";") +
                              Node("F", 500, "RandomFloats(\"x\", \"y\", name, \"z\")")));
  const dialoguenode& node = p.model.DdfNode(1);
  EXPECT_TRUE(node.IsRandomFloats);
  EXPECT_EQ(node.FirstFloatMsg, 500);
  EXPECT_EQ(node.LastFloatMsg, 502);  // the identifier advances nothing
  EXPECT_EQ(p.Messages(), (std::vector<std::string>{"100:y", "500:x", "502:z"}));
}

TEST(OldDLGDefTest, Conditions) {
  struct Case {
    std::string conds, text;
  };
  // Each term is wrapped in parentheses and the terms are joined by "  and " or "  or " with two
  // spaces. Inside a call, string arguments lose their quotes; a compared string keeps them.
  const Case cases[] = {
      {"dude_is_female", "(dude_is_female)"},
      {"a and f(x, \"s\", 3) == \"v\"", "(a)  and  (f(x,s,3)==\"v\")"},
      {"a or b >= 2", "(a)  or  (b>=2)"},
      {"x != y and z < 1 or w <= 0", "(x!=y)  and  (z<1)  or  (w<=0)"},
  };
  for (const Case& c : cases) {
    TParse p(kHeader + "StartNodes begin Case " + c.conds + ": N EndCase end");
    EXPECT_EQ(p.Errors(), std::vector<std::string>{}) << c.conds;
    ASSERT_EQ(p.model.DdfStartNodeCount(), 1) << c.conds;
    EXPECT_EQ(p.model.DdfStartNodes()[0].ConditionText, c.text) << c.conds;
  }
}

TEST(OldDLGDefTest, OptionFields) {
  TParse p(kHeader + Dialogue(Node("N", 1, "NPC: \"a\"; Player [int=7] [reaction=BAD] condition: x: "
                                           "\"b\", Goto=>Node999 use_action Act notes \"n\";"
                                           "Player [int=2] [reaction=ANGRY]: \"c\", Goto=>N;")));
  const dialoguenode& node = p.model.DdfNode(0);
  ASSERT_EQ(node.OptionCount(), 2);
  const poption& o = node.Options[0];
  EXPECT_EQ(o.Intelligence, 7);
  EXPECT_EQ(o.Reaction, 3);
  EXPECT_EQ(o.ConditionText, "(x)");
  // The node's NPC text takes 1, so the option text "b" takes 2.
  EXPECT_EQ(o.Message, "2");
  EXPECT_EQ(o.LinkTo, "Node999");
  EXPECT_EQ(o.Notes, "n");
  // An unknown reaction word stores "invalid PlayerOpt" and leaves the reaction at 0, so the
  // option is still kept.
  EXPECT_EQ(node.Options[1].Reaction, 0);  // after "invalid PlayerOpt"
}

TEST(OldDLGDefTest, HeaderAndStartEntriesCarryOverTwoExportsInOneModel) {
  TParse p(kHeader + "NPCName = \"Bert\" Description = \"d\" Location = \"l\"\r\n" +
           "StartNodes begin DefaultNode: A end\r\n" + Dialogue(Node("A", 200, "NPC: \"first\";")));
  EXPECT_EQ(p.Errors(), std::vector<std::string>{});
  // The second text has neither header nor start section: both are the first one's.
  p.Run(Dialogue(Node("B", 300, "NPC: \"second\";")));
  EXPECT_EQ(p.Errors(), std::vector<std::string>{});
  EXPECT_EQ(p.Messages(), std::vector<std::string>{"300:second"});
  EXPECT_EQ(p.model.DdfNodeCount(), 1);
  EXPECT_EQ(p.model.DdfNPCName, "Bert");
  EXPECT_EQ(p.g.Writer.TalkProcText, "call A;\r\n");
  const std::string msg = platform::ReadFileBytes("t.msg");
  EXPECT_EQ(msg.find("first"), std::string::npos);
  EXPECT_NE(msg.find("{300}{}{second}"), std::string::npos);
}

TEST(OldDLGDefTest, FullTablesRefuseTheExcessOnceEach) {
  std::string nodes;
  // This is one node more than the table holds; the start numbers i*10 keep the texts' numbers
  // apart.
  for (int i = 0; i < kMaxNodes + 1; ++i)
    nodes += Node("N" + std::to_string(i), i * 10, "NPC: \"t" + std::to_string(i) + "\";");
  std::string options;
  for (int i = 0; i < kMaxOptions + 2; ++i) options += Option("\"o" + std::to_string(i) + "\"");
  std::string cases;
  for (int i = 0; i < kMaxStartNodes + 1; ++i) cases += "Case x: N EndCase ";
  TParse p(kHeader + "StartNodes begin " + cases + "end\r\n" + Dialogue(nodes) +
           Dialogue(Node("Opts", 5000, "NPC: \"a\";" + options)));
  const std::vector<std::string> errors = p.Errors();
  // Each full table stores its error once per parse, in text order: the start section comes first,
  // then the nodes, then the options of the node in the second dialogue.
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0].substr(0, 3), "69@");
  EXPECT_EQ(errors[1].substr(0, 3), "67@");
  EXPECT_EQ(errors[2].substr(0, 3), "68@");
  EXPECT_EQ(p.model.DdfStartNodeCount(), kMaxStartNodes);
  EXPECT_EQ(p.model.DdfNodeCount(), kMaxNodes);
  // The last kept node is the 271st, N270, which matches "at most 271".
  EXPECT_EQ(p.model.DdfNode(kMaxNodes - 1).Name, "N270");
  EXPECT_FALSE(p.fileError);
}

TEST(OldDLGDefTest, FullMessageTableRefusesNewTexts) {
  std::string items = "\"m0\"";
  // This is kMaxMessages + 3 distinct texts in one node, which overflows the message table within
  // a single RandomFloats.
  for (int i = 1; i < kMaxMessages + 3; ++i) items += ", \"m" + std::to_string(i) + "\"";
  TParse p(kHeader + Dialogue(Node("F", 1, "RandomFloats(" + items + ")") +
                              Node("G", 9000, "NPC: \"m5\";")));
  ASSERT_EQ(p.Errors().size(), 1u);
  EXPECT_EQ(p.Errors()[0].substr(0, 3), "66@");
  EXPECT_EQ(p.model.DdfMessageCount(), kMaxMessages);
  // "m5" was stored as number 6 (F starts at 1 and "m0" is 1), so node G finds that number even
  // though the table is full.
  EXPECT_EQ(p.model.DdfNode(1).NPCMessage, "6");  // an equal text still finds its number
  EXPECT_FALSE(p.fileError);
}

class GoldenTest : public ::testing::Test {
 protected:
  void Compare(const std::string& actual, const std::string& fixture) {
    EXPECT_EQ(ddf::test::KeepGoldenOutput(actual, fixture), Fixture(fixture)) << fixture;
  }
  void CompareFile(const std::string& path, const std::string& fixture) {
    Compare(platform::ReadFileBytes(path), fixture);
  }
  void CopyFixture(const std::string& name) { platform::WriteFileBytes(name, Fixture(name)); }

 private:
  ddf::test::TFixedClock clock_;
};

TEST_F(GoldenTest, FullDialogue) {
  TTempFolder tmp;
  CopyFixture("full.ddf");
  CopyFixture("template.tpl");
  // The fixture's header writes its script under scripts/, which must exist before the compile.
  std::filesystem::create_directory("scripts");
  TDdfModel model;
  TDLGDef g(model);
  g.SourceFileName = "full.ddf";
  g.Execute();
  EXPECT_TRUE(g.Successful());
  // A compile without errors leaves the listing empty.
  EXPECT_EQ(g.ListStream.Bytes, "");
  CompareFile("full.msg", "full.msg");
  CompareFile("scripts/full.ssl", "full.ssl");
  EXPECT_FALSE(platform::FileExists(ddf::kTempCodeFile));
  EXPECT_FALSE(platform::FileExists(ddf::kTempProcNamesFile));
}

TEST_F(GoldenTest, DialogueWithErrorsThroughThePluginCall) {
  TTempFolder tmp;
  CopyFixture("errors.ddf");
  CopyFixture("template.tpl");
  // Goes through the plug-in's entry point, which compiles on the shared model and returns the
  // listing instead of writing the log file.
  const TCompileResult result = CompileDdfFile("errors.ddf");
  EXPECT_FALSE(result.Successful);
  Compare(result.Listing, "errors.log");
  // A text with errors replaces no output.
  EXPECT_FALSE(platform::FileExists("errors.msg"));
  EXPECT_FALSE(platform::FileExists("errors.ssl"));
  EXPECT_EQ(std::string(kErrorLogFile), "error.log");
}

TEST_F(GoldenTest, MissingSourceRaises) {
  TTempFolder tmp;
  // A missing source file is raised as FileError, not stored as a syntax error.
  EXPECT_THROW(CompileDdfFile("none.ddf"), platform::FileError);
}

}  // namespace
}  // namespace osprey
