/*
 * Checks the older dialect's writer on small models built in memory. It covers the talk procedure
 * chain, the node procedures and headers, the refusal of message texts the game cannot load whole,
 * the filling of template placeholders, and the handling of a missing template. The tests that
 * write files do so through TTempFolder and relative names, then read the outputs back and check
 * which files exist afterwards.
 */
#include "plugins/export/DdfWriter.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "ddf/DdfWriter.h"
#include "ddf/test_support.h"
#include "ddf/testmsgloader.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/convert.h"
#include "platform/strings.h"

namespace osprey {
namespace {

using ddf::test::TTempFolder;

std::string Dec(int32_t n) { return platform::IntToStr(n); }

// Intelligence is fixed at 4, which is the last argument of every option call in the expected
// output.
poption Option(int32_t reaction, const std::string& message, const std::string& link) {
  poption o;
  o.Reaction = reaction;
  o.Message = message;
  o.LinkTo = link;
  o.Intelligence = 4;
  return o;
}

TEST(OldDdfWriterTest, TalkProcText) {
  struct Case {
    std::vector<startnode> entries;
    std::string text;
  };
  // Every entry after the first is prefixed with "else ", and an empty condition gives a plain
  // call.
  const Case cases[] = {
      {{}, ""},
      {{{"", "A"}}, "call A;\r\n"},
      {{{"(x)", "A"}, {"", "B"}}, "if (x) then call A;\r\nelse call B;\r\n"},
      {{{"(x)", "A"}, {"(y)", "B"}, {"(z)", "C"}},
       "if (x) then call A;\r\nelse if (y) then call B;\r\nelse if (z) then call C;\r\n"},
  };
  for (const Case& c : cases) {
    // A fresh model per case, since start entries are never cleared by a reset.
    TDdfModel model;
    for (const startnode& e : c.entries) model.AddStartNode(e);
    EXPECT_EQ(TDdfWriter::BuildTalkProcText(model), c.text);
  }
}

TEST(OldDdfWriterTest, NodeProcedures) {
  TDdfModel model;
  // This reference is still used after the next two BeginNode calls.
  dialoguenode& withOptions = model.BeginNode("A");
  withOptions.Notes = "Grumpy.";
  withOptions.NPCMessage = "200";
  model.AddOption(Option(1, "201", "B"));
  // Reaction 1 comes out as NOption and 3 as BOption in the expected text.
  poption conditional = Option(3, "mstr(202)+x", "Node999");
  conditional.ConditionText = "(x)";
  conditional.Notes = "first\nsecond";  // a line feed must not leave the comment
  model.AddOption(conditional);
  dialoguenode& noOptions = model.BeginNode("B");
  noOptions.NPCMessage = "210";
  noOptions.FemaleMessage = "211";
  // A random-float node is written as one floater_rand call, so its notes never appear.
  dialoguenode& floats = model.BeginNode("F");
  floats.Notes = "never written";
  floats.IsRandomFloats = true;
  floats.FirstFloatMsg = 230;
  floats.LastFloatMsg = 232;
  // Node A has options and gets Reply, while node B has none and gets NMessage, once for each
  // gender.
  EXPECT_EQ(TDdfWriter::NodeProcsText(model),
            "\r\n"
            "procedure A\r\nbegin\r\n"
            "/* Notes: (From ZOR dialogue tool)\r\n\r\nGrumpy.\r\n\r\n*/\r\n\r\n"
            "Reply(200);\r\n"
            "NOption(201,B,4);\r\n"
            "// NOTE: first\r\n//second\r\n"
            "if (x) then \r\n"
            "BOption(mstr(202)+x,Node999,4);\r\n"
            "end\r\n\r\n"
            "procedure B\r\nbegin\r\n"
            "if (dude_is_male) then NMessage(210); else\r\n"
            "if (dude_is_female) then NMessage(211);\r\n"
            "end\r\n\r\n"
            "procedure F\r\nbegin\r\nfloater_rand(230,232);\r\nend\r\n\r\n");
  EXPECT_EQ(TDdfWriter::NodeHeadersText(model),
            "procedure A;\r\nprocedure B;\r\nprocedure F;\r\n");
}

// The older dialect's texts reach the same message file: a text the game's loader cannot read
// whole is refused with its number and node before any file is written; node comments never
// hold a brace.
TEST(OldDdfWriterTest, MessageFileHoldsOnlyWhatTheGameLoadsWhole) {
  // Builds the same model each time, with only the option text varying.
  const auto model = [](const std::string& optionText) {
    auto m = std::make_unique<TDdfModel>();
    m->DdfMSGOutputName = "t.msg";
    m->DdfSCROutputName = "t.ssl";
    m->DdfScriptTemplate = "t.tpl";
    // Registered first, so "Halt!" lands in entry 1 and StringdataMark is 1 when the node comment
    // is given.
    m->RegisterMessage(100, "You see a guard.");
    dialoguenode& node = m->BeginNode("Gate");
    node.Remark = "a {remark}";
    // The string item below is registered as 200, and the option text as 201.
    m->SetMessageCounter(200);
    m->BeginStringdata();
    m->StringdataString("Halt!");
    node.NPCMessage = m->CurrentMessageExpr;
    // The remark replaces "Node 0 [Gate]", and its braces come out as parentheses on the comment
    // line before {200}.
    m->GiveNodeComment();
    m->AddOption(Option(1, "mstr(" + Dec(m->RegisterMessage(201, optionText)) + ")+x", "Gate"));
    return m;
  };
  // A lone opening brace still loads whole, as the loaded texts show.
  const std::string good = TDdfWriter::MessageFileText(*model("Who {goes there?"));
  EXPECT_NE(good.find("\r\n# a (remark)\r\n{200}"), std::string::npos) << good;
  const ddf::test::TMsgLoad load = ddf::test::LoadMsgAsGame(good);
  ASSERT_TRUE(load.Loaded()) << load.Failure;
  EXPECT_EQ(load.Texts(), (std::map<int32_t, std::string>{{100, "You see a guard."}, {200, "Halt!"}, {201, "Who {goes there?"}}));

  TTempFolder tmp;
  platform::WriteFileBytes("t.msg", "earlier msg");
  platform::WriteFileBytes("t.tpl", "##NODEPROCS##");
  const std::string brace = " holds a \"}\", which the game's message file cannot carry: \"";
  // A closing brace is refused, and so is a text of 1024 characters.
  for (const auto& [text, message] : std::vector<std::pair<std::string, std::string>>{
           {"Who goes there? }:(", "The text of message 201 of node Gate" + brace + "Who goes there? }:(\""},
           {std::string(1024, 'w'), "The text of message 201 of node Gate is 1024 characters long"}}) {
    TDdfWriter writer;
    try {
      // The message text is built before the locks and temporary files, so the error leaves no
      // temporary file behind.
      writer.WriteScriptAndMessages(*model(text), nullptr);
      ADD_FAILURE() << "no error";
    } catch (const platform::TextError& e) {
      EXPECT_EQ(std::string(e.what()).find(message), 0u) << e.what();
    }
    // Neither output file is touched: the earlier message file stays and no script appears.
    EXPECT_EQ(platform::ReadFileBytes("t.msg"), "earlier msg");
    EXPECT_FALSE(platform::FileExists("t.ssl"));
    EXPECT_FALSE(platform::FileExists(ddf::kTempCodeFile));
  }
}

// Each text is put in where its own placeholder stands in the template; a placeholder that a
// text spells stays in it as written.
TEST(OldDdfWriterTest, TextsThatSpellPlaceholdersStayAsWritten) {
  // Spells six placeholders, ##NODEPROCS## among them, to check that text put into the template is
  // not searched again.
  const std::string spelled = "Gate ##NODEPROCS## ##NAME## ##SCRNUM## ##TALKPROCCODE## ##CREATIONDATE##";
  const std::string tpl =
      "/* ##NAME## (##LOCATION##) ##DESCRIPTION## ##CREATIONDATE## */\n##NODEHEADERS##\n"
      "talk ##TALKPROCCODE##\n##NODEPROCS##\n##SCRNUM## ##SCRNUM## ##VARIABLES##\n";
  // The two runs of one slot are compared whole, the ##CREATIONDATE## text included.
  const ddf::test::TFixedClock clock;
  // Puts text into one of six places (name, location, description, start condition, node notes,
  // option notes) and returns the written script.
  auto run = [&](int slot, const std::string& text) {
    TTempFolder tmp;
    platform::WriteFileBytes("t.tpl", tpl);
    TDdfModel model;
    model.DdfMSGOutputName = "t.msg";
    model.DdfSCROutputName = "t.ssl";
    model.DdfScriptTemplate = "t.tpl";
    model.DdfScriptID = "ANN";
    model.DdfNPCName = slot == 0 ? text : "Ann";
    model.DdfLocation = slot == 1 ? text : "Farm";
    model.DdfDescription = slot == 2 ? text : "A farmer";
    model.AddStartNode({slot == 3 ? text : "(a)", "A"});
    dialoguenode& node = model.BeginNode("A");
    node.Notes = slot == 4 ? text : "first";
    node.NPCMessage = "200";
    poption option = Option(1, "201", "A");
    option.Notes = slot == 5 ? text : "note";
    model.AddOption(option);
    TDdfWriter writer;
    writer.WriteScriptAndMessages(model, nullptr);
    return platform::ReadFileBytes("t.ssl");
  };
  for (int slot = 0; slot < 6; ++slot) {
    SCOPED_TRACE(slot);
    const std::string marked = run(slot, "@SLOT@");
    ASSERT_NE(marked.find("@SLOT@"), std::string::npos);
    // The spelled run must equal the marked run with only the marker swapped, so no placeholder
    // inside the inserted text was replaced.
    EXPECT_EQ(run(slot, spelled), platform::ReplaceAll(marked, "@SLOT@", spelled));
  }
}

// The message file is replaced together with the script: a missing template keeps both earlier
// files; the temporary files go.
TEST(OldDdfWriterTest, MissingTemplateRaisesAndKeepsTheEarlierFiles) {
  TTempFolder tmp;
  platform::WriteFileBytes("t.msg", "earlier msg");
  TDdfModel model;
  model.DdfMSGOutputName = "t.msg";
  model.DdfSCROutputName = "t.ssl";
  model.DdfScriptTemplate = "none.tpl";
  TDdfWriter writer;
  bool copied = false;
  // The template is read only after the temporary files are written, and they still must be gone
  // afterwards.
  EXPECT_THROW(writer.WriteScriptAndMessages(model, [&] { copied = true; }),
               platform::FileError);
  EXPECT_EQ(platform::ReadFileBytes("t.msg"), "earlier msg");
  EXPECT_FALSE(platform::FileExists(ddf::kTempCodeFile));
  EXPECT_FALSE(platform::FileExists(ddf::kTempProcNamesFile));
  EXPECT_FALSE(platform::FileExists("t.ssl"));
  // The failure comes before step 9, so the listing callback never runs.
  EXPECT_FALSE(copied);
}

}  // namespace
}  // namespace osprey
