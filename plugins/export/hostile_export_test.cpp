// Hostile texts in the editor's dialogue, exported by Export_Osprey in the test host: each text,
// in each slot of the dialogue, stays in its slot of the DDF text, the message file and the
// script, and the message file loads whole as the game reads it; or the export stops with a
// message box that names the trouble and writes nothing, or (for a message text that the game
// cannot read) nothing but the DDF text and the settings.
#include <gtest/gtest.h>

#include <functional>

#include "ddf/test_support.h"
#include "ddf/testmsgloader.h"
#include "host/zormain.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/strings.h"
#include "plugins/common/testhost.h"
#include "zor/testdialog.h"

namespace osprey {
namespace {

using platform::MsgResult;
using platform::ReplaceAll;
using plugins::test::TestHost;
namespace fs = std::filesystem;

struct TSlot {
  const char* name;
  bool message;  // the text becomes a message of the ".msg" file
  std::function<void(zor::TDialog&, zor::TNode&, zor::TOption&, const char*)> set;
};

const TSlot kSlots[] = {
    {"NPC name", false, [](zor::TDialog& d, zor::TNode&, zor::TOption&, const char* t) { d.NPCName = t; }},
    {"location", false, [](zor::TDialog& d, zor::TNode&, zor::TOption&, const char* t) { d.Location = t; }},
    {"description", false, [](zor::TDialog& d, zor::TNode&, zor::TOption&, const char* t) { d.Description = t; }},
    {"unknown", true, [](zor::TDialog& d, zor::TNode&, zor::TOption&, const char* t) { d.UnknownDesc = t; }},
    {"known", true, [](zor::TDialog& d, zor::TNode&, zor::TOption&, const char* t) { d.KnownDesc = t; }},
    {"detailed", true, [](zor::TDialog& d, zor::TNode&, zor::TOption&, const char* t) { d.DetailedDesc = t; }},
    {"node name", false,
     [](zor::TDialog&, zor::TNode& n, zor::TOption& o, const char* t) {
       n.Name = t;
       o.LinkTo = t;
     }},
    {"node notes", false, [](zor::TDialog&, zor::TNode& n, zor::TOption&, const char* t) { n.Notes = t; }},
    {"NPC text", true, [](zor::TDialog&, zor::TNode& n, zor::TOption&, const char* t) { n.NPCText = t; }},
    {"female text", true, [](zor::TDialog&, zor::TNode& n, zor::TOption&, const char* t) { n.NPCFemaleText = t; }},
    {"player text", true, [](zor::TDialog&, zor::TNode&, zor::TOption& o, const char* t) { o.PlayerText = t; }},
    {"option notes", false, [](zor::TDialog&, zor::TNode&, zor::TOption& o, const char* t) { o.Notes = t; }},
};

// Hostile texts; "@" stands for a folder outside the export's own output folders.
struct THostileText {
  std::string text;
  // A part of the error when the text is one of the message file, which the game's loader
  // cannot read whole.
  const char* messageRefusal = nullptr;
};

const THostileText kTexts[] = {
    {"x\"\r\nMSGOutputName = \"@/e.msg\"\r\nSCROutputName = \"@/e.ssl\"\r\nScriptID = EVIL\r\nLocation = \"y"},
    {"x\";\r\n end\r\n Evil: StartNum=900; begin NPC: \"SMUGGLED_MSG\"; end\r\n N: StartNum=1; begin NPC: \"y"},
    {"*/\r\nMSGOutputName = \"@/e.msg\"\r\n/*"},
    {"say \"hi\"; smuggled(); \""},
    {"a\\b \\\\ c \\n \\\" d\\"},
    {"a */ smuggled(); /* b"},
    {"one\r\n// two\r\nsmuggled();\r\n"},
    {"one\nsmuggled();"},
    {"one\rsmuggled();"},
    {"100% %s %0:999999s"},
    {"[DDF Exporter]\r\nProcess DDF=0"},
    {"Press {E} to pass. }:( {1}{}{SMUGGLED_MSG}", "holds a \"}\", which the game's message file cannot carry"},
    {"Press {E to pass. {{x"},
    {std::string(1023, 'L')},
    {std::string(1024, 'L'), "is 1024 characters long; the game's message file takes at most 1023"},
};

// The text as the export takes it: the fields of the output settings dialog keep 255
// characters.
std::string Kept(const TSlot& slot, const std::string& text) {
  for (const char* field : {"NPC name", "location", "description", "unknown", "known", "detailed"})
    if (slot.name == std::string(field)) return text.substr(0, 255);
  return text;
}

class HostileExportTest : public plugins::test::PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    for (const char* keep : {"scripts/.keep", "text/.keep", "dlg/.keep", "plugins/.keep", "outside/.keep"})
      WriteFile(keep, "");
    WriteFile("tpl/template.tpl", platform::ReadFileBytes(ZOR_SOURCE_DIR "/plugins/export/testdata/template.tpl"));
    editorIni_ = platform::IniFile::FromText("[Global Config]\r\nDefaultSSLPath=" + basepath_ +
                                             "/scripts\r\nDefaultMSGPath=" + basepath_ + "/text\r\n");
    host::EditorIni = &editorIni_;
  }
  std::string Path(const std::string& relative) const { return basepath_ + "/" + relative; }

  platform::IniFile editorIni_;
};

TEST_F(HostileExportTest, EveryTextStaysInItsSlot) {
  int refused = 0;
  int refusedMessages = 0;
  for (const THostileText& hostile : kTexts) {
    const std::string text = ReplaceAll(hostile.text, "@", Path("outside"));
    for (const TSlot& slot : kSlots) {
      SCOPED_TRACE(std::string(slot.name) + ": " + text);
      ddf::test::TTempFolder cwd;
      for (const char* out : {"dlg/guard.ddf", "text/guard.msg", "scripts/guard.ssl", "plugins/export.cfg"})
        platform::DeleteFile(Path(out));
      zor::HeldDialogBuilder d;
      d.Dialog().FileName = Path("dlg/guard.zor");
      d.Dialog().NPCName = "Guard";
      d.Dialog().Location = "Den";
      d.Dialog().Description = "A guard.";
      d.Dialog().UnknownDesc = "You see a guard.";
      d.Dialog().KnownDesc = "You see Bert.";
      d.Dialog().DetailedDesc = "Bert, tired.";
      zor::TNode& node = d.Node("Node001", "Halt!", "Halt, lady!", "notes");
      zor::TOption& opt = d.Option(node, "A friend.", "Node001", 1, 0, "option notes");
      d.Option(node, "Bye.", "done", 0, 0, "");
      slot.set(d.Dialog(), node, opt, text.c_str());
      zor::CurrentDialog = d.Dialog();

      TestHost plugin(ZOR_PLUGIN_FILE_export_osprey);
      user_.Clear();
      user_.Type("LMDFileOpenEdit3", Path("tpl/template.tpl")).Type("Edit4", "GUARD").Click("Button1").Answer(MsgResult::Ok);
      plugin.RunPlugin(basepath_);

      // Nothing is ever written outside, nor to the name the text smuggles in.
      EXPECT_EQ(std::distance(fs::directory_iterator(Path("outside")), fs::directory_iterator()), 1);
      ASSERT_EQ(user_.Boxes.size(), 1u);
      if (slot.message && hostile.messageRefusal && Kept(slot, text) == text) {
        // Refused as a message: the box names the text; the message file and the script are not
        // written, the DDF text stays for the user to mend.
        ++refusedMessages;
        EXPECT_EQ(user_.Boxes[0].icon, platform::MsgIcon::Error);
        EXPECT_NE(user_.Boxes[0].text.find(hostile.messageRefusal), std::string::npos) << user_.Boxes[0].text;
        EXPECT_NE(user_.Boxes[0].text.find(text.substr(0, 100)), std::string::npos) << user_.Boxes[0].text;
        EXPECT_FALSE(platform::FileExists(Path("text/guard.msg")));
        EXPECT_FALSE(platform::FileExists(Path("scripts/guard.ssl")));
        EXPECT_TRUE(platform::FileExists(Path("dlg/guard.ddf")));
        continue;
      }
      if (user_.Boxes[0].icon == platform::MsgIcon::Error) {
        // Refused: the box names the text, and no file of the export was written.
        ++refused;
        EXPECT_NE(user_.Boxes[0].text.find("cannot"), std::string::npos) << user_.Boxes[0].text;
        for (const char* out : {"dlg/guard.ddf", "text/guard.msg", "scripts/guard.ssl", "plugins/export.cfg"})
          EXPECT_FALSE(platform::FileExists(Path(out))) << out;
        continue;
      }
      EXPECT_NE(user_.Boxes[0].text.find("successfully exported!"), std::string::npos) << user_.Boxes[0].text;
      EXPECT_FALSE(platform::FileExists(cwd.Path() + "/error.log"));
      // The game loads the message file whole, every text as it was given (as the output
      // settings dialog keeps it), each number once.
      const std::string msg = platform::ReadFileBytes(Path("text/guard.msg"));
      const ddf::test::TMsgLoad load = ddf::test::LoadMsgAsGame(msg);
      ASSERT_TRUE(load.Loaded()) << load.Failure << "\n" << msg;
      EXPECT_EQ(load.RepeatedNumbers(), std::vector<int32_t>{}) << msg;
      EXPECT_EQ(load.CountText(Kept(slot, text)), slot.message ? 1u : 0u) << msg;
      EXPECT_EQ(load.Texts().count(900), 0u) << msg;
      EXPECT_EQ(load.CountText("SMUGGLED_MSG"), 0u) << msg;
      const std::string code = ddf::test::ScriptCode(platform::ReadFileBytes(Path("scripts/guard.ssl")));
      EXPECT_EQ(code.find("smuggled("), std::string::npos) << code;
      // The settings file holds its three sections, whatever the NPC is called.
      const platform::IniFile cfg(Path("plugins/export.cfg"));
      EXPECT_EQ(cfg.ReadSection("DDF Exporter").size(), 5u);
      EXPECT_EQ(cfg.ReadString("DDF Exporter", "Process DDF", ""), "1");
      const std::string npc = slot.name == std::string("NPC name") ? Kept(slot, text) : "Guard";
      EXPECT_EQ(cfg.ReadSection("DDF Descriptions - " + npc).size(), 7u);
      EXPECT_EQ(cfg.ReadSection("DDF Settings - " + npc).size(), 3u);
      EXPECT_EQ(platform::SplitLines(cfg.ToText()).size(), 3u + 5 + 7 + 3 + 3);
    }
  }
  // The lone CR cannot stand in any DDF string.
  EXPECT_GE(refused, 10);
  // The texts with a brace in every message slot, the long one in those of the nodes.
  EXPECT_EQ(refusedMessages, 6 + 3);
}

}  // namespace
}  // namespace osprey
