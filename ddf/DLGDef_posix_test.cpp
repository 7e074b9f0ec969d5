// A mapped input that another program cuts short while the compile reads it: POSIX maps large
// inputs (platform::MapLargeInputFiles), and the pages that are gone read as 0 bytes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "ddf/DLGDef.h"
#include "ddf/test_support.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace ddf {
namespace {

// The errors of the zeroed rest would be those of no text: the run names the change instead,
// reports none of them and writes nothing.
TEST(DLGDefPosixTest, AnInputCutShortWhileItIsReadIsNamedAsChanged) {
  platform::MapLargeInputFiles();
  test::TTempFolder tmp;
  std::string text =
      "MSGOutputName = \"t.msg\" SCROutputName = \"t.ssl\" ScriptTemplate = \"t.tpl\" ScriptID = T\r\n"
      "dialogue: begin\r\n";
  for (int i = 0; i < 3000; ++i)
    text += "N" + std::to_string(i) + ": StartNum=" + std::to_string(200 + 10 * i) + "; begin NPC: \"text " +
            std::to_string(i) + "\"; end\r\n";
  text += "end\r\n";
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  if (text.size() % page == 0) text += "\r\n";
  platform::WriteFileBytes("big.ddf", text);
  platform::WriteFileBytes("t.tpl", "##NODEPROCS##");

  TDLGDef g;
  int reported = 0;
  g.OnError = [&reported](TCocoRGrammar*, const TCocoError&) { ++reported; };
  g.SetOnStatusUpdate([](TCocoRGrammar*, const std::string&, int32_t line) {
    if (line == 100) std::filesystem::resize_file("big.ddf", 1000);
  });
  g.SourceFileName = "big.ddf";
  try {
    g.Execute();
    ADD_FAILURE() << "no failure";
  } catch (const platform::FileError& e) {
    EXPECT_EQ(std::string(e.what()), "The file \"big.ddf\" changed while it was read.");
  }
  EXPECT_EQ(reported, 0);
  EXPECT_TRUE(g.Errors.empty());
  EXPECT_FALSE(platform::FileExists("t.msg"));
  EXPECT_FALSE(platform::FileExists("t.ssl"));
  EXPECT_FALSE(platform::FileExists(kTempCodeFile));
}

}  // namespace
}  // namespace ddf
