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

TEST(DialogueGenTest, SameShapeSameBytes) {
  const TDdfShape shape = DdfShapeForMessages(500);
  EXPECT_EQ(GenerateDdf(shape), GenerateDdf(shape));
}

}  // namespace
}  // namespace bench
