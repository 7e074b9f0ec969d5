#include "compiler/ddf_model_builder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/dialoguegen.h"
#include "compiler/DisplayObj.h"
#include "compiler/ddf_model_testcompare.h"
#include "compiler/ddf_output.h"
#include "ddf/DLGDef.h"
#include "ddf/DLGDefScanner.h"
#include "platform/files.h"
#include "platform/strings.h"
#include "platform/testsupport.h"
#include "zor/SharedDLGData.h"
#include "zor/ZOR.h"
#include "zor/condcheck.h"
#include "zor/testdialog.h"

namespace compiler {
namespace {

namespace fs = std::filesystem;

// The model the converter makes while it writes the DDF text against the model that the DDF
// grammar makes of that text, and the outputs the writer makes of each: for every dialogue
// fixture of the repository and for generated ones.
class ModelOfTheText : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "zormodel.XXXXXX").string();
    folder_ = platform::testing::MakeTempFolder(pattern.data());
    start_ = fs::current_path();
    fs::current_path(folder_);
    const fs::path source = ZOR_SOURCE_DIR;
    // The install that a user has: the shipped template and conditions.
    fs::copy_file(source / "share/ssltemplates/basic_dialogue.tpl", "template.tpl");
    // For dialogues whose names that template has for itself.
    fs::copy_file(source / "ddf/testdata/template.tpl", "plain.tpl");
    fs::copy_file(source / "compiler/testdata/hello.tpl", "hello.tpl");
    fs::copy_file(source / "share/conditions.ini", "conditions.ini");
    savedConditions_ = zor::ConditionsIni;
    zor::OpenConditionsIni(fs::current_path().string());
    savedSettings_ = DdfOutputSettings;
    DdfOutputSettings = TDdfOutputSettings{};
    DdfOutputSettings.DefaultSSLPath = ".";
    DdfOutputSettings.DefaultMSGPath = ".";
    DdfOutputSettings.ScriptTemplatePath = "template.tpl";
    DdfOutputSettings.HeaderListFolder = (source / "share").string();
  }
  void TearDown() override {
    zor::ReleaseRecords();
    fs::current_path(start_);
    fs::remove_all(folder_);
    zor::ConditionsIni = savedConditions_;
    DdfOutputSettings = savedSettings_;
  }

  // With message references the writer of a ".zor" run, which leaves the names to the converter;
  // without, a writer that checks them again (from the names used that the model notes).
  void Configure(ddf::TDLGDef& grammar, bool writeRefs) const {
    grammar.Writer.HeadersPath = headersPath_;
    grammar.Writer.WriteMsgRefs = writeRefs;
    grammar.Writer.DebugNodes = writeRefs;
    grammar.Writer.DebugSkillChecks = writeRefs;
    grammar.Writer.DebugLocalVars = writeRefs;
    grammar.Writer.NamesChecked = writeRefs;
    grammar.Writer.HeaderListFolder = DdfOutputSettings.HeaderListFolder;
  }
  // The outputs the grammar's run wrote, and its listing.
  static std::string Outputs(const ddf::TDLGDef& grammar) {
    std::string all;
    for (const std::string& name : {grammar.Model.DdfMSGOutputName, grammar.Model.DdfSCROutputName})
      all += "== " + name + "\n" + (platform::FileExists(name) ? platform::ReadFileBytes(name) : "(none)") + "\n";
    all += "== listing\n" + grammar.ListStream.Bytes + "\n";
    for (const ddf::TCocoError& e : grammar.Errors)
      all += "error " + std::to_string(e.ErrorCode) + " at " + std::to_string(e.Line) + ":" + std::to_string(e.Col) + "\n";
    return all;
  }
  static std::string Stamped(std::string text) {
    // The script says when it was written.
    const size_t at = text.find("written by zormake on ");
    if (at != std::string::npos) text.erase(at, text.find('\n', at) - at);
    return text;
  }

  // Reads the dialogue, converts it with and without message references, and compares; false when
  // the dialogue is not converted at all (its reader or the converter refuses it).
  bool Check(const std::string& zorText, bool expectExact = true) {
    for (const bool writeRefs : {false, true}) {
      SCOPED_TRACE(writeRefs ? "with message references" : "without message references");
      platform::WriteFileBytes("input.zor", zorText);
      zor::ReleaseRecords();
      zor::TZOR reader;
      reader.CheckDdfFit = true;
      reader.SourceFileName = "input.zor";
      reader.Execute();
      if (!reader.Successful()) {
        for (const ddf::TCocoError& e : reader.Errors)
          std::cerr << "reader: " << reader.ErrorMessage(e.ErrorCode, e.Data) << " at " << e.Line << ":" << e.Col << "\n";
        return false;
      }
      zor::CurrentDialog.FileName = zor::CountedText("input.zor");
      const int32_t compared = Compare(zor::CurrentDialog, writeRefs, expectExact);
      zor::ReleaseRecords();
      if (compared < 0) return false;
    }
    return true;
  }

  // Converts the dialogue and compares; -1 when the converter refuses it.
  int32_t Compare(const zor::TDialog& dialogue, bool writeRefs, bool expectExact = true) {
    ddf::TDLGDef direct;
    Configure(direct, writeRefs);
    direct.BeginModel();
    bool exact = false;
    std::ostringstream console;
    std::string ddfName;
    try {
      ddfName = ConvertDialogToDdf(dialogue, console, direct.Model, exact);
    } catch (const platform::TextError&) {
      return -1;
    }
    // The same text as the converter writes without a model.
    const std::string text = platform::ReadFileBytes(ddfName);
    ConvertDialogToDdf(dialogue, console);
    EXPECT_EQ(platform::ReadFileBytes(ddfName), text);

    ddf::TDLGDef parsed;
    Configure(parsed, writeRefs);
    // What a run shows of its errors, with their source lines.
    std::ostringstream parsedShown, directShown;
    TDisplayObj parsedDisplay(parsed, parsedShown), directDisplay(direct, directShown);
    parsedDisplay.WireTo(parsed);
    directDisplay.WireTo(direct);
    parsed.SourceFileName = ddfName;
    parsed.Execute();
    EXPECT_EQ(exact, expectExact);
    if (!exact) {
      EXPECT_FALSE(parsed.Successful());
      return 0;
    }
    writerErrors_ += parsed.Errors.size();
    EXPECT_EQ(testing::FirstModelDifference(parsed.Model, direct.Model), "");
    const std::string viaParse = Stamped(Outputs(parsed));
    for (const std::string& name : {parsed.Model.DdfMSGOutputName, parsed.Model.DdfSCROutputName})
      fs::remove(name);
    direct.SourceFileName = ddfName;
    direct.ExecutePrepared();
    EXPECT_EQ(Stamped(Outputs(direct)), viaParse);
    EXPECT_EQ(directShown.str(), parsedShown.str());
    return 1;
  }

  size_t writerErrors_ = 0;   // errors that the writers of the compares stored
  std::string headersPath_;  // the writer's HeadersPath
  fs::path folder_, start_;
  std::optional<platform::IniFile> savedConditions_;
  TDdfOutputSettings savedSettings_;
};

TEST_F(ModelOfTheText, EveryDialogueFixture) {
  const fs::path source = ZOR_SOURCE_DIR;
  std::vector<fs::path> files;
  for (const char* folder : {"zor/testdata", "compiler/testdata", "examples"})
    for (const fs::directory_entry& e : fs::directory_iterator(source / folder))
      if (e.path().extension() == ".zor") files.push_back(e.path());
  ASSERT_GE(files.size(), 4u);
  int32_t converted = 0;
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    const std::string text = platform::ReadFileBytes(file.string());
    // A dialogue without nodes gives a DDF text that the compile reports: that one is parsed.
    zor::TZOR probe;
    probe.SourceFileName = file.string();
    probe.Execute();
    const bool hasNodes = probe.Successful() && zor::CurrentDialog.NodeCount > 0;
    zor::ReleaseRecords();
    if (!probe.Successful()) continue;
    for (const char* tpl : {"template.tpl", "plain.tpl", "hello.tpl"}) {
      DdfOutputSettings.ScriptTemplatePath = tpl;
      if (Check(text, hasNodes)) {
        ++converted;
        break;
      }
    }
  }
  EXPECT_GE(converted, 4);
}

TEST_F(ModelOfTheText, GeneratedDialogues) {
  std::vector<bench::TZorShape> shapes;
  shapes.push_back(bench::TZorShape{});
  shapes.push_back(bench::ZorShapeForNodes(120));
  bench::TZorShape options = bench::ZorShapeForNodes(20);
  options.OptionsPerNode = 150;  // the options-heavy shape, scaled down
  shapes.push_back(options);
  bench::TZorShape bare;
  bare.Nodes = 3;
  bare.OptionsPerNode = 1;
  bare.ConditionEvery = 0;
  bare.Variables = 0;
  bare.FloatNodes = 0;
  bare.TimedEvents = 0;
  bare.CustomProcs = 0;
  bare.StartConditions = 0;
  shapes.push_back(bare);
  for (size_t i = 0; i < shapes.size(); ++i) {
    SCOPED_TRACE("shape " + std::to_string(i));
    EXPECT_TRUE(Check(bench::GenerateZor(shapes[i])));
  }
}

// Errors that the writer finds are told at their places in the text, with its lines, and listed:
// a run without a parse reads the text for them.
TEST_F(ModelOfTheText, WriterErrorsShowTheTextsLines) {
  const fs::path source = ZOR_SOURCE_DIR;
  DdfOutputSettings.ScriptTemplatePath = "hello.tpl";
  // The writer knows every macro of the template's headers: a name that none defines is an error.
  headersPath_ = (source / "compiler/testdata/headers").string();
  std::string text = platform::ReadFileBytes((source / "compiler/testdata/hello.zor").string());
  text = platform::ReplaceAll(text, "LOCAL_VARIABLE LVAR_met == 0", "GLOBAL_VARIABLE GVAR_NOWHERE");
  ASSERT_TRUE(Check(text));
  EXPECT_GT(writerErrors_, 0u);
}

// Line breaks inside texts, code and conditions move the places of everything after them on the
// line; a condition that the grammar does not read (terms without AND or OR between them) makes
// the program parse the text, which reports it.
TEST_F(ModelOfTheText, LineBreaksInsideLines) {
  zor::HeldDialogBuilder b;
  zor::TDialog& d = b.Dialog();
  d.FileName = "input.zor";
  d.NPCName = "Ann\nLee";
  d.UnknownDesc = "one\ntwo";
  zor::TNode& a = b.Node("A", "Hi\nthere ${v}\n|x", "Lady\n${v}");
  zor::TNode& c = b.Node("C", "${v}");
  auto& option = zor::HeldDialogBuilder::Option(a, "go\non ${v}.", "C", 1, 2, "a\nnote");
  zor::HeldDialogBuilder::Condition(option, "dude_iq\n>\r\n3", 2);
  zor::HeldDialogBuilder::Condition(option, "global_var(\n5) == \"a\nb\"", 1);
  zor::HeldDialogBuilder::Option(c, "back", "A");
  b.Start("A", {{"dude_iq\n> 1", 0}});
  zor::TVariable& v = b.Variable("v", 0, 0);
  v.Value.SetText("x\ny");
  for (const bool writeRefs : {false, true}) EXPECT_EQ(Compare(d, writeRefs), 1);
  zor::HeldDialogBuilder::Condition(option, "dude_is_male", 0);
  zor::HeldDialogBuilder::Condition(option, "dude_iq > 2", 0);
  EXPECT_EQ(Compare(d, false, false), 0);
}

// The places of the tokens as the DDF scanner counts them, over comments and strings with line
// ends of every kind in them.
TEST(DdfTextOut, PlacesAreTheScannersOnes) {
  struct TPiece {
    std::string Text;
    bool Token;
  };
  const std::vector<TPiece> pieces = {
      {"/* a\r\nb\nc\r * */", false}, {" ", false},   {"x", true},     {"\r\n", false}, {"\"s\nt\"", true},
      {" \n", false},             {"y", true},    {"\r", false},   {"\r\n\n", false}, {"z", true},
      {"\r\n", false}};
  std::string written;
  TDdfTextOut out([&written](std::string_view piece) { written += piece; });
  std::vector<ddf::TSourcePos> places;
  for (const TPiece& piece : pieces) {
    if (piece.Token) places.push_back(out.Pos());
    out.Append(piece.Text);
  }
  out.Flush();
  std::string joined;
  for (const TPiece& piece : pieces) joined += piece.Text;
  ASSERT_EQ(written, joined);
  ddf::TDLGDefScanner scanner;
  scanner.SourceStream.Assign(std::string(written));
  scanner.Reset();
  std::vector<ddf::TSourcePos> scanned;
  for (int32_t sym = -1; sym != ddf::tkEOF;) {
    scanner.ScanToken(sym);
    if (sym != ddf::tkEOF) scanned.push_back({scanner.NextSymbol.Line, scanner.NextSymbol.Col});
  }
  ASSERT_EQ(scanned.size(), places.size());
  for (size_t i = 0; i < places.size(); ++i) {
    EXPECT_EQ(places[i].Line, scanned[i].Line) << i;
    EXPECT_EQ(places[i].Col, scanned[i].Col) << i;
  }
}

}  // namespace
}  // namespace compiler
