#include "compiler/zormake_run.h"

#include <gtest/gtest.h>

#include <sstream>

#include "compiler/settings.h"
#include "platform/ini.h"

namespace compiler {
namespace {

// The template resolution seen from inside; the process tests cover what it prints in a run.
class InitTemplatesTest : public ::testing::Test {
 protected:
  void SetUp() override { DdfOutput() = TDdfOutputSettings{}; }
  void TearDown() override { DdfOutput() = TDdfOutputSettings{}; }

  std::ostringstream out_, err_;
  ddf::TScriptCompiler compiler_{out_};
  TZormake program_{out_, err_, compiler_};
};

TEST_F(InitTemplatesTest, QuotesAreRemovedAfterThePrintedLine) {
  // A folder that does not exist reads as empty ini files.
  program_.TemplateName = "";
  program_.InitTemplates("/no/such \"install\"");
  EXPECT_EQ(out_.str(), "INIT: Template=/no/such \"install\"/\n");
  EXPECT_EQ(DdfOutput().ScriptTemplatePath, "/no/such install/");
  ASSERT_TRUE(DdfOutput().TemplatesCfg.has_value());
  EXPECT_EQ(DdfOutput().TemplatesCfg->FileName(), "/no/such \"install\"/ssltemplates/templates.cfg");
}

TEST_F(InitTemplatesTest, DefaultFoldersAreCutTo255Characters) {
  platform::IniFile ini = platform::IniFile::FromText(
      "[Global Config]\r\nDefaultSSLPath=" + std::string(300, 's') + "\r\nDefaultMSGPath=m/\r\n");
  DdfOutput().ToolIni = ini;
  program_.InitTemplates("/none");
  EXPECT_EQ(DdfOutput().DefaultSSLPath, std::string(255, 's'));
  EXPECT_EQ(DdfOutput().DefaultMSGPath, "m/");
}

}  // namespace
}  // namespace compiler
