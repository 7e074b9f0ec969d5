/*
 * Tests the host exports against zor::CurrentDialog and the module state, using the HostTest
 * fixture's Log(), LogOf and boxes_ to check logged lines and shown boxes. AddNode and
 * FillTwoByTwo build a dialogue in the model, and the dialogue tests then read what GetDLG and
 * GetDLGNew hand out. RecordingControl and RecordingEngine take the place of a plug-in's memo and
 * the editor's script engine and write into the test's own locals. Any test that installs one must
 * therefore remove it before those locals go. BrokenEngine throws, to show an export turning the
 * failure into a box.
 */
#include "host/zormain.h"

#include <gtest/gtest.h>

#include "host/hosttest.h"

namespace host {
namespace {

using test::HostTest;

// Adds a node with the given options (player text and link each) to CurrentDialog.
zor::TNode* AddNode(const std::string& name, const std::vector<std::pair<std::string, std::string>>& options) {
  zor::TDialog& d = zor::CurrentDialog;
  // The entry is made at the current count and counted by CountRecord only after it is filled.
  zor::TNode* node = zor::NewRecordAt(d.Nodes, d.NodeCount);
  node->Name = name;
  node->NPCText = name + " says";
  node->NPCFemaleText = name + " to her";
  node->Notes = name + " notes";
  node->IsWTG = true;
  node->CustomCode = "custom";
  for (const auto& [text, link] : options) {
    zor::TOption* option = zor::NewRecordAt(node->Options, node->OptionCount);
    option->PlayerText = text;
    option->LinkTo = link;
    // Set so the old-format test can see that Reserved comes out 0.
    option->Reserved = 77;  // the old layout must not carry this over
    option->Reaction = 2;
    option->Gender = 1;
    // Taken before the option is counted, so the options of a node get different values that the
    // test matches against their sources.
    option->Intelligence = 4 + node->OptionCount;
    option->Notes = text + " notes";
    option->LinkIsSkillCheck = true;
    zor::CountRecord(node->Options, node->OptionCount);
  }
  zor::CountRecord(d.Nodes, d.NodeCount);
  return node;
}

void FillTwoByTwo() {
  zor::CurrentDialog.NPCName = "Harold";
  zor::CurrentDialog.FileName = "harold.zor";
  zor::CurrentDialog.DetailedDesc = "a ghoul";
  // The two nodes' first options link to each other; Location and the other descriptions stay
  // empty, which the old-format test checks.
  AddNode("Node001", {{"Hello", "Node002"}, {"Bye", "done"}});
  AddNode("Node002", {{"What?", "Node001"}, {"Fight", "combat"}});
}

class ZorMainTest : public HostTest {};

TEST_F(ZorMainTest, OldFormatCopyOfTwoNodesWithTwoOptionsEach) {
  FillTwoByTwo();
  zor::dialog_oldformat* dlg = GetDLG();
  // GetDLG logs exactly these two lines, in this order, around the conversion.
  EXPECT_EQ(Log(), LogOf({"Sending dialogue to plugin...", "Done.."}));
  EXPECT_EQ(dlg->NPCName, "Harold");
  EXPECT_EQ(dlg->FileName, "harold.zor");
  EXPECT_EQ(dlg->DetailedDesc, "a ghoul");
  EXPECT_EQ(dlg->Location, "");
  ASSERT_EQ(dlg->NodeCount, 2);
  for (int i = 0; i < 2; ++i) {
    const zor::TNode& source = *zor::CurrentDialog.Nodes[i];
    const zor::dlgnode_oldformat* node = dlg->Nodes[i];
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Name, source.Name);
    EXPECT_EQ(node->NPCText, source.NPCText);
    EXPECT_EQ(node->NPCFemaleText, source.NPCFemaleText);
    EXPECT_EQ(node->Notes, source.Notes);
    ASSERT_EQ(node->OptionCount, 2);
    for (int j = 0; j < 2; ++j) {
      const zor::TOption& from = *source.Options[j];
      const zor::option_oldformat* option = node->Options[j];
      ASSERT_NE(option, nullptr);
      EXPECT_EQ(option->PlayerText, from.PlayerText);
      EXPECT_EQ(option->LinkTo, from.LinkTo);
      // 0 even though AddNode set 77.
      EXPECT_EQ(option->Reserved, 0);
      EXPECT_EQ(option->Reaction, 2);
      EXPECT_EQ(option->Gender, 1);
      EXPECT_EQ(option->Intelligence, from.Intelligence);
      EXPECT_EQ(option->Notes, from.Notes);
    }
    // Entries past the used count stay null, in each node and, below, in the dialogue.
    for (int j = 2; j < zor::MaxOptions; ++j) EXPECT_EQ(node->Options[j], nullptr) << j;
  }
  for (int i = 2; i < zor::MaxNodes; ++i) EXPECT_EQ(dlg->Nodes[i], nullptr) << i;
  // Texts are shared, not copied.
  EXPECT_EQ(dlg->Nodes[0]->Name.Data(), zor::CurrentDialog.Nodes[0]->Name.Data());
}

TEST_F(ZorMainTest, EveryCallHandsOutFreshRecords) {
  FillTwoByTwo();
  zor::dialog_oldformat* first = GetDLG();
  zor::dialog_oldformat* second = GetDLG();
  // Each level (dialogue, node and option) is a new allocation on each call.
  EXPECT_NE(first, second);
  EXPECT_NE(first->Nodes[0], second->Nodes[0]);
  EXPECT_NE(first->Nodes[0]->Options[0], second->Nodes[0]->Options[0]);
}

TEST_F(ZorMainTest, EmptyDialogueBeforeAnyIsLoaded) {
  zor::dialog_oldformat* dlg = GetDLG();
  EXPECT_EQ(dlg->NodeCount, 0);
  // With no nodes the node array starts with null.
  EXPECT_EQ(dlg->Nodes[0], nullptr);
  zor::dialog* copy = GetDLGNew();
  EXPECT_EQ(copy->NodeCount, 0);
  EXPECT_EQ(copy->VariableCount, 0);
}

TEST_F(ZorMainTest, NewFormatCopiesShareTheRecords) {
  FillTwoByTwo();
  zor::CurrentDialog.DefaultEvent = 3;
  zor::CurrentDialog.DefaultStartCondition = -1;
  // One custom proc, made and counted like the nodes, to check that both copies point at the same
  // record.
  zor::custom_proc* proc = zor::NewRecordAt(zor::CurrentDialog.CustomProcs, zor::CurrentDialog.CustomProcCount);
  zor::CountRecord(zor::CurrentDialog.CustomProcs, zor::CurrentDialog.CustomProcCount);

  zor::dialog* first = GetDLGNew();
  zor::dialog* second = GetDLGNew();
  EXPECT_NE(first, second);
  // The copies share their records, made once in the plug-ins' layout from the model's.
  for (zor::dialog* copy : {first, second}) {
    EXPECT_EQ(copy->NodeCount, 2);
    ASSERT_NE(copy->Nodes[0], nullptr);
    // Comparing each copy with first's pointers shows the node records are shared, not remade per
    // call.
    EXPECT_EQ(copy->Nodes[0], first->Nodes[0]);
    EXPECT_EQ(copy->Nodes[1], first->Nodes[1]);
    EXPECT_EQ(copy->Nodes[1]->Name.Data(), zor::CurrentDialog.Nodes[1]->Name.Data());
    EXPECT_EQ(copy->Nodes[0]->Options[1]->LinkTo.Data(), zor::CurrentDialog.Nodes[0]->Options[1]->LinkTo.Data());
    EXPECT_EQ(copy->Nodes[0]->OptionCount, 2);
    EXPECT_EQ(copy->CustomProcCount, 1);
    EXPECT_EQ(copy->CustomProcs[0], proc);
    EXPECT_EQ(copy->DefaultEvent, 3);
    EXPECT_EQ(copy->DefaultStartCondition, -1);
    EXPECT_EQ(copy->NPCName.Data(), zor::CurrentDialog.NPCName.Data());
  }
  // The model, the plug-ins' layout of it and the two copies.
  EXPECT_EQ(zor::CurrentDialog.NPCName.RefCount(), 4);
  // A node added later is in the next copy, and the earlier ones keep theirs.
  zor::dlgnode* kept = first->Nodes[0];
  // Added to the model after two copies already exist.
  AddNode("Node003", {});
  zor::dialog* third = GetDLGNew();
  EXPECT_EQ(third->NodeCount, 3);
  // The third copy holds the same node record as the first.
  EXPECT_EQ(third->Nodes[0], kept);
  EXPECT_EQ(third->Nodes[2]->Name, "Node003");
}

TEST_F(ZorMainTest, LengthPrefixedResultsAreCutTo255) {
  struct Case {
    std::string text;
    std::string stored;
  };
  const std::string long255(255, 'x');
  // The cases are empty, short, exactly 255 characters, and 300 characters that must be cut to
  // 255.
  for (const Case& c : {Case{"", ""}, Case{"abc", "abc"}, Case{long255, long255},
                        Case{std::string(300, 'y'), std::string(255, 'y')}}) {
    uint8_t buffer[256];
    // Prefilled with 0xAA so a length byte or character left unwritten shows as a mismatch.
    std::fill(std::begin(buffer), std::end(buffer), 0xAA);
    StoreShortString(buffer, c.text);
    EXPECT_EQ(buffer[0], c.stored.size());
    EXPECT_EQ(ShortStringText(buffer), c.stored);
  }
}

TEST_F(ZorMainTest, ProgramVersion) {
  uint8_t buffer[256];
  GetProgramVer(buffer);
  // 11 is the length of "0.26.0-beta".
  EXPECT_EQ(buffer[0], 11);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer + 1), 11), "0.26.0-beta");
}

TEST_F(ZorMainTest, CurrentNodeOnlyWhileADialogueIsLoaded) {
  FillTwoByTwo();
  // The duplicate becomes index 2; setting "Node001" later must pick index 0.
  AddNode("Node001", {});  // a second node of the same name: the first one is found
  uint8_t buffer[256];
  auto setNode = [](const std::string& name) {
    uint8_t arg[256];
    StoreShortString(arg, name);
    SetCurrentNode(arg);
  };

  setNode("Node002");  // no dialogue loaded, as in zormake
  // The set was ignored, so the index keeps its starting 0.
  EXPECT_EQ(CurrentNodeIndex, 0);
  GetCurrentNode(buffer);
  EXPECT_EQ(ShortStringText(buffer), "");

  // With a dialogue loaded, index 0 reads back as Node001.
  DialogueLoaded = true;
  GetCurrentNode(buffer);
  EXPECT_EQ(ShortStringText(buffer), "Node001");
  setNode("Node002");
  EXPECT_EQ(CurrentNodeIndex, 1);
  // A name differing only in case is not found and leaves index 1.
  setNode("node001");  // names compare exactly
  EXPECT_EQ(CurrentNodeIndex, 1);
  setNode("Node001");
  EXPECT_EQ(CurrentNodeIndex, 0);
  GetCurrentNode(buffer);
  EXPECT_EQ(ShortStringText(buffer), "Node001");
}

TEST_F(ZorMainTest, EditorStateThatZormakeLacks) {
  const char* name = nullptr;
  GetCurrentDLGName(&name);
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(GetMainForm(), nullptr);
  EXPECT_NO_THROW(HelpSystemDeInit());
  // None of these calls logs.
  EXPECT_EQ(Log(), "");
}

TEST_F(ZorMainTest, PlayerIsANewEmptyRecordWithoutAPlayerAndACopyWithOne) {
  zor::PlayerChar* first = GetPlayer();
  zor::PlayerChar* second = GetPlayer();
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(first->Name, "");
  EXPECT_EQ(first->Attributes[9], 0);
  EXPECT_EQ(first->Skills[17].Value, 0);

  zor::PlayerChar player;
  player.Name = "Chosen One";
  player.Attributes[9] = 500;
  player.Skills[3].Name = "Lockpick";
  player.Skills[3].Value = 40;
  // CurrentPlayer points at a local here; GetPlayer must return a copy, not this address.
  zor::CurrentPlayer = &player;
  zor::PlayerChar* copy = GetPlayer();
  EXPECT_NE(copy, &player);
  EXPECT_EQ(copy->Name, "Chosen One");
  EXPECT_EQ(copy->Attributes[9], 500);
  EXPECT_EQ(copy->Skills[3].Name, "Lockpick");
  EXPECT_EQ(copy->Skills[3].Value, 40);
}

TEST_F(ZorMainTest, DefaultPathsComeFromTheEditorIniElseZormakesOwn) {
  const platform::IniFile own = platform::IniFile::FromText(
      "[Global Config]\r\nDefaultSSLPath=C:\\own\\ssl\r\nDefaultMSGPath=C:\\own\\msg\r\n");
  // The section and key are lower case and the test expects them to be found. This ini has no
  // DefaultMSGPath, so the third case shows a key the editor's ini lacks reading as empty rather
  // than as the own value.
  const platform::IniFile editor = platform::IniFile::FromText("[global config]\r\ndefaultsslpath=C:\\ed\\ssl\r\n");
  struct Case {
    const platform::IniFile* program;
    const platform::IniFile* editor;
    std::string ssl, msg;
  };
  for (const Case& c : {Case{nullptr, nullptr, "", ""}, Case{&own, nullptr, "C:\\own\\ssl", "C:\\own\\msg"},
                        Case{&own, &editor, "C:\\ed\\ssl", ""}}) {
    // ProgramIni holds its own copy, while EditorIni only points at the test's local.
    if (c.program) ProgramIni = *c.program; else ProgramIni.reset();
    EditorIni = c.editor;
    uint8_t buffer[256];
    GetSSLPath(buffer);
    EXPECT_EQ(ShortStringText(buffer), c.ssl);
    GetMSGPath(buffer);
    EXPECT_EQ(ShortStringText(buffer), c.msg);
  }
}

// A memo that records its lines and tells when it was deleted.
class RecordingControl : public OutputControlIntf {
 public:
  // Holds references into the test's locals; deletion is seen through deleted.
  RecordingControl(std::vector<std::string>& lines, bool& deleted) : lines_(lines), deleted_(deleted) {}
  ~RecordingControl() override { deleted_ = true; }
  std::string Name() const override { return "Memo1"; }
  void AddLine(const std::string& text) override { lines_.push_back(text); }

 private:
  std::vector<std::string>& lines_;
  bool& deleted_;
};

TEST_F(ZorMainTest, OutputControlIsOwnedByTheHostFromSetToUnset) {
  std::vector<std::string> lines;
  bool deleted = false;
  // Without a control the write is dropped.
  WriteToOutputControl("nowhere");  // no control: nothing happens
  SetOutputControl(new RecordingControl(lines, deleted));
  // The source literal holds a, backslash, n, b, backslash, backslash, n, c. Each backslash-n pair
  // becomes CR LF, and b's extra backslash is left before it.
  WriteToOutputControl("a\\nb\\\\nc");
  EXPECT_EQ(lines, std::vector<std::string>{"a\r\nb\\\r\nc"});
  EXPECT_FALSE(deleted);
  UnsetOutputControl();
  EXPECT_TRUE(deleted);
  EXPECT_EQ(OutputControl, nullptr);
  // A second Unset finds nothing to delete but logs again.
  UnsetOutputControl();
  EXPECT_EQ(Log(), LogOf({"Getting output control, name == Memo1", "Releasing output control.",
                          "Releasing output control."}));
}

TEST_F(ZorMainTest, WithoutAScriptEngineEachLineIsNamedAsNotRun) {
  testing::internal::CaptureStdout();
  // Goes through MainForm, which is null here.
  RunScriptLines("set_global_var(1, 2);");
  // The blank and whitespace-only lines in the middle print nothing.
  ExecuteScriptLines("display_msg(\"a\");\r\n\r\n  \ngive_exp(5);");
  // Empty text prints no line at all.
  RunScriptLines(nullptr, "");
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed,
            "Script line not run (zormake has no script engine): set_global_var(1, 2);\n"
            "Script line not run (zormake has no script engine): display_msg(\"a\");\n"
            "Script line not run (zormake has no script engine): give_exp(5);\n");
  // Without an engine no box is shown either.
  EXPECT_TRUE(boxes_.empty());
}

// An engine that records what it compiled and answers with the messages it was given.
class RecordingEngine : public ScriptEngine {
 public:
  class Program : public ScriptProgram {
   public:
    Program(RecordingEngine& engine, std::string text) : engine_(engine), text_(std::move(text)) {}
    // Counts deletions, so a test can see that RunScriptLines releases the compiled program.
    ~Program() override { ++engine_.freed; }
    void Execute() override { engine_.executed.push_back(text_); }
    // Every program returns the engine's current messages, whatever its text.
    std::vector<std::string> Messages() const override { return engine_.messages; }

   private:
    RecordingEngine& engine_;
    std::string text_;
  };
  std::unique_ptr<ScriptProgram> Compile(const std::string& text) override {
    return std::make_unique<Program>(*this, text);
  }
  std::vector<std::string> messages;
  std::vector<std::string> executed;
  int freed = 0;
};

TEST_F(ZorMainTest, ScriptWithoutMessagesRunsQuietly) {
  RecordingEngine engine;
  TMainForm form{&engine};
  MainForm = &form;
  ExecuteScriptLines("a := 1;");
  EXPECT_EQ(engine.executed, std::vector<std::string>{"a := 1;"});
  // One program was compiled, run and released.
  EXPECT_EQ(engine.freed, 1);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(ZorMainTest, ScriptMessagesGoToAMessageBoxWithoutOutputControl) {
  RecordingEngine engine;
  // Two messages, to show each starting its own CR LF line in the box.
  engine.messages = {"Syntax Error: Unknown name \"x\" [line: 1, column: 1]", "second"};
  TMainForm form{&engine};
  MainForm = &form;
  RunScriptLines("x;");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text,
            "[ExecuteScriptConsole]\r\nScript data has errors:\r\n"
            "Syntax Error: Unknown name \"x\" [line: 1, column: 1]\r\nsecond\r\n"
            "Source line was:\r\nx;");
  EXPECT_EQ(boxes_[0].icon, platform::MsgIcon::Error);
  EXPECT_EQ(boxes_[0].buttons, platform::MsgButtons::Ok);
  EXPECT_EQ(engine.freed, 1);
}

TEST_F(ZorMainTest, ScriptMessagesGoToTheOutputControlWhenSet) {
  RecordingEngine engine;
  engine.messages = {"bad\\nthing"};
  // MainForm is null, which shows that the form argument, not the global, supplies the engine.
  MainForm = nullptr;
  TMainForm form{&engine};
  std::vector<std::string> lines;
  bool deleted = false;
  SetOutputControl(new RecordingControl(lines, deleted));
  RunScriptLines(&form, "y;");
  // The message's backslash-n is split into CR LF, and the box header is absent.
  EXPECT_EQ(lines, std::vector<std::string>{"Error executing command: \r\nbad\r\nthing"});
  EXPECT_TRUE(boxes_.empty());
  // The control records into this test's locals: it must go before they do.
  UnsetOutputControl();
  EXPECT_TRUE(deleted);
}

// In a console program nobody drives the user: once a help window exists, a box still goes to the
// console, and a registration still stores its plug-in.
TEST_F(ZorMainTest, OutsideTestsBoxesAfterAHelpWindowGoToTheConsole) {
  // Points help at a test data folder holding page_one.rtf, so the page loads and no box is
  // expected.
  HelpFolderName = std::string(ZOR_SOURCE_DIR) + "/host/testdata/helpdata/";
  platform::SetMessageBoxResponder(ui::UserBoxResponder);  // as the window support installs it
  // With the test's user removed, the responder acts as it would in a console program.
  ui::TheUser().Uninstall();
  ::testing::internal::CaptureStderr();
  HelpSystem(nullptr, "page_one.rtf", "Help");
  uint8_t name[256];
  StoreShortString(name, "Demo plugin");
  DoExternalRegister("a.dll", "Demo", "extra", name);
  const std::string printed = ::testing::internal::GetCapturedStderr();
  // Cleared before the checks, so a failing ASSERT cannot skip it.
  ui::TheUser().Clear();
  ASSERT_EQ(RegisteredPluginCount, 1);
  EXPECT_EQ(RegisteredPlugins[0]->ModuleName, "a.dll");
  // Only the registration line reaches stderr, which shows the help call raised no box.
  EXPECT_EQ(printed, "[zormake] Plugin \"a.dll\" (Demo) registered.\n");
}

// A failure inside an export reaches the plug-in as a box, never as an exception.
class BrokenEngine : public ScriptEngine {
 public:
  // Throws where Compile is documented as never failing this way; the throw must stop at
  // ExecuteScriptLines' boundary.
  std::unique_ptr<ScriptProgram> Compile(const std::string&) override { throw std::runtime_error("engine broke"); }
};

TEST_F(ZorMainTest, AFailureInsideAnExportIsReportedNotThrown) {
  BrokenEngine engine;
  TMainForm form{&engine};
  MainForm = &form;
  EXPECT_NO_THROW(ExecuteScriptLines("x;"));
  // Reset before the asserts, because the form and engine are locals and a failing ASSERT returns
  // at once.
  MainForm = nullptr;
  ASSERT_EQ(boxes_.size(), 1u);
  // The box takes kBoundaryCaption as its caption and the exception's what() as its text.
  EXPECT_EQ(boxes_[0].caption, "zormake");
  EXPECT_EQ(boxes_[0].text, "engine broke");
  EXPECT_EQ(boxes_[0].icon, platform::MsgIcon::Error);
}

TEST_F(ZorMainTest, PluginLinesAndRegistrationLines) {
  SendDebugMSG("from a plugin");
  uint8_t name[256];
  StoreShortString(name, "Demo plugin");
  DoExternalRegister("a.dll", "Demo", "extra", name);
  // The plug-in's line comes first; the last two lines are logged by the registration after the
  // export's own line.
  EXPECT_EQ(Log(), LogOf({"from a plugin", "Received external reg!",
                          "Starting external register process received from a.dll",
                          "Registered a.dll as a non-visible plugin."}));
  ASSERT_EQ(RegisteredPluginCount, 1);
  EXPECT_EQ(RegisteredPlugins[0]->PluginName, "Demo plugin");
  EXPECT_EQ(RegisteredPlugins[0]->ExtraInfo, "extra");
}

}  // namespace
}  // namespace host
