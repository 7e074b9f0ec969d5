#include "compiler/zormake_run.h"

#include <gtest/gtest.h>

#include <sstream>

#include "compiler/ddf_output.h"
#include "platform/ini.h"
#include "platform/testsupport.h"

namespace compiler {
namespace {

// The template resolution seen from inside; the process tests cover what it prints in a run.
class InitTemplatesTest : public ::testing::Test {
 protected:
  void SetUp() override { DdfOutputSettings = TDdfOutputSettings{}; }
  void TearDown() override { DdfOutputSettings = TDdfOutputSettings{}; }

  std::ostringstream out_, err_;
  ddf::TScriptCompiler compiler_{out_};
  TZormake program_{out_, err_, compiler_};
};

TEST_F(InitTemplatesTest, QuotesAreRemovedAfterThePrintedLine) {
  // A folder that does not exist reads as empty ini files.
  program_.TemplateName = "";
  program_.InitTemplates("/no/such \"install\"");
  // Joined with the system's separator.
  const std::string sep = platform::testing::Sep();
  EXPECT_EQ(out_.str(), "INIT: Template=/no/such \"install\"" + sep + "\n");
  EXPECT_EQ(DdfOutputSettings.ScriptTemplatePath, "/no/such install" + sep);
  ASSERT_TRUE(DdfOutputSettings.TemplatesCfg.has_value());
  EXPECT_EQ(DdfOutputSettings.TemplatesCfg->FileName(),
            "/no/such \"install\"" + sep + "ssltemplates" + sep + "templates.cfg");
}

TEST_F(InitTemplatesTest, DefaultFoldersAreCutTo255Characters) {
  platform::IniFile ini = platform::IniFile::FromText(
      "[Global Config]\r\nDefaultSSLPath=" + std::string(300, 's') + "\r\nDefaultMSGPath=m/\r\n");
  DdfOutputSettings.ToolIni = ini;
  program_.InitTemplates("/none");
  EXPECT_EQ(DdfOutputSettings.DefaultSSLPath, std::string(255, 's'));
  EXPECT_EQ(DdfOutputSettings.DefaultMSGPath, "m/");
}

}  // namespace
}  // namespace compiler
