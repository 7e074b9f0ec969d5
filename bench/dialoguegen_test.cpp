/*
 * Checks the generators against the real parsers. A DDF text for each requested message count is
 * parsed in a temporary folder and must yield that many messages, nodes and skill checks with no
 * errors. Texts of both kinds are then compiled by zormake under a private installation, and one
 * shape must give the same bytes twice.
 */
#include "bench/dialoguegen.h"

#include <gtest/gtest.h>

#include "bench/benchpaths.h"
#include "ddf/DLGDef.h"
#include "ddf/test_support.h"
#include "platform/files.h"

namespace bench {
namespace {

// A generated text parses without errors and holds exactly the messages asked for.
TEST(DialogueGenTest, DdfTextIsValidAndHoldsTheMessagesAskedFor) {
  ddf::test::TTempFolder tmp;
  // The shape's default template name is bench.tpl, so the shipped template is copied under that
  // name before parsing.
  platform::WriteFileBytes(
      "bench.tpl", platform::ReadFileBytes(std::string(ZOR_SOURCE_DIR) +
                                           "/share/ssltemplates/basic_dialogue.tpl"));
  for (int32_t messages : {700, 4096, 8192}) {
    const TDdfShape shape = DdfShapeForMessages(messages);
    EXPECT_EQ(DdfMessageCount(shape), messages);
    platform::WriteFileBytes("bench.ddf", GenerateDdf(shape));
    ddf::TDLGDef g;
    g.SourceFileName = "bench.ddf";
    g.Execute();
    EXPECT_TRUE(g.Errors.empty()) << messages;
    EXPECT_EQ(g.Model.DdfMessageCount(), messages);
    EXPECT_EQ(g.Model.DdfNodeCount(), shape.Nodes);
    EXPECT_EQ(g.Model.DdfSkillCheckCount(), shape.SkillChecks);
    EXPECT_TRUE(platform::FileExists("bench.ssl"));
  }
}

// The program compiles generated texts of both kinds without errors; a generated dialogue holds
// the nodes asked for.
TEST(DialogueGenTest, ZormakeCompilesGeneratedInputs) {
  ddf::test::TTempFolder tmp;
  InstallZormake(tmp.Path(), ZOR_SOURCE_DIR);
  TDdfShape ddf = DdfShapeForMessages(4096);
  // InstallZormake placed the template as template.tpl in the current folder.
  ddf.ScriptTemplate = "template.tpl";
  platform::WriteFileBytes("bench.ddf", GenerateDdf(ddf));
  EXPECT_EQ(RunZormakeOn("bench.ddf"), 0);
  EXPECT_TRUE(platform::FileExists("bench.ssl"));
  for (int32_t nodes : {1, 9, 40}) {
    const TZorShape shape = ZorShapeForNodes(nodes);
    platform::WriteFileBytes("bench.zor", GenerateZor(shape));
    EXPECT_EQ(RunZormakeOn("bench.zor"), 0) << nodes;
    EXPECT_TRUE(platform::FileExists("bench.ssl"));
    EXPECT_TRUE(platform::FileExists("bench.msg"));
    // Deleting the script makes the next run's FileExists check prove that the run wrote it anew.
    platform::DeleteFile("bench.ssl");
    // The DDF text it wrote holds every node, the float nodes among them.
    ddf::TDLGDef g;
    g.SourceFileName = "bench.ddf";
    g.Execute();
    EXPECT_TRUE(g.Errors.empty());
    int32_t floats = 0;
    for (const ddf::dialoguenode& node : g.Model.DdfNodes) floats += node.IsRandomFloats ? 1 : 0;
    // Each float node becomes a DDF node of its own, so the node count is the dialogue's nodes
    // plus FloatNodes.
    EXPECT_EQ(g.Model.DdfNodeCount(), nodes + shape.FloatNodes) << nodes;
    EXPECT_EQ(floats, shape.FloatNodes) << nodes;
  }
}

TEST(DialogueGenTest, SameShapeSameBytes) {
  const TDdfShape shape = DdfShapeForMessages(500);
  EXPECT_EQ(GenerateDdf(shape), GenerateDdf(shape));
  EXPECT_EQ(GenerateZor(ZorShapeForNodes(20)), GenerateZor(ZorShapeForNodes(20)));
}

}  // namespace
}  // namespace bench
