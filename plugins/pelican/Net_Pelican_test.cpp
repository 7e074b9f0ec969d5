// Net_Pelican as the editor loads it: its entry points, and its upload window driven by the user
// against a real FTP server on 127.0.0.1.
#include <gtest/gtest.h>

#include "plugins/pelican/ftpwnd.h"

#include <algorithm>
#include <atomic>
#include <filesystem>

#include "host/hosttest.h"
#include "platform/files.h"
#include "platform/strings.h"
#include "platform/testftpserver.h"
#include "platform/testscriptedftpserver.h"
#include "plugins/common/testhost.h"
#include "zor/SharedDLGData.h"

namespace pelican {
namespace {

using platform::FileExists;
using platform::ReadFileBytes;
using platform::TestFtpServer;
using plugins::test::TestHost;
using Strings = std::vector<std::string>;

// The description is checked against this text and against a length of 196 characters, so the two
// adjacent literals must join with exactly one space.
constexpr const char* kDescription =
    "This plugin is exclusively made for the ZOR team for uploading their dialogue files to the ftp server. It "
    "should make things less painful for those without knowledge on how to operate FTP clients.";

// Each test gets a fresh FTP server whose root already holds dialogue/npcs and dialogue/quests,
// the two upload folders that WriteSettings lists.
class NetPelicanTest : public plugins::test::PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    std::filesystem::create_directories(server_.Root() + "/dialogue/npcs");
    std::filesystem::create_directories(server_.Root() + "/dialogue/quests");
  }

  // The settings of the test's server, or of the server at port.
  void WriteSettings(const std::string& password = TestFtpServer::kPassword, const std::string& port = "") {
    // The settings file in INI form: the server's host, port, user and password, the web address
    // the URL is built from, and numbered upload folders that fill the folder box in this order.
    WriteFile("plugins/pelican.ini", "[Net_Pelican]\r\nFtpHost=127.0.0.1\r\nFtpPort=" + (port.empty() ? server_.Port() : port) +
                                         "\r\nFtpUser=" + TestFtpServer::kUser + "\r\nFtpPassword=" + password +
                                         "\r\nWebBaseAddress=http://zor.example\r\n"
                                         "[UploadFolders]\r\n1=npcs\r\n2=quests\r\n");
  }
  // The editor's dialogue, saved as fileName.
  static void OpenDialogue(const std::string& fileName) {
    // The editor's current dialogue is global, so each call replaces the snapshot that the next
    // RunPlugin reads.
    zor::CurrentDialog.FileName = fileName;
    zor::CurrentDialog.NPCName = "Bob";
    zor::CurrentDialog.Location = "Klamath";
    zor::CurrentDialog.Description = "A guard";
    zor::CurrentDialog.NodeCount = 3;
  }
  // A dialogue file of the editor's, saved in a local folder.
  std::string SavedDialogue(const std::string& bytes) { return WriteFile("dlg/bob.zor", bytes); }
  // The file's path on the test server's disk, where the test checks uploads and removals
  // directly.
  std::string Remote(const std::string& path) const { return server_.Root() + "/" + path; }

  // A missing debug log reads as empty, so a test can expect no debug lines at all.
  std::string DebugLogText() const {
    return FileExists(host::DebugLogFileName) ? ReadFileBytes(host::DebugLogFileName) : "";
  }
  // Rebuilds the debug log as the host writes it: the fixed test stamp, a colon and a space, the
  // message, then CRLF.
  static std::string Lines(const Strings& msgs) {
    std::string text;
    for (const std::string& m : msgs) text += std::string(host::test::kStamp) + ": " + m + "\r\n";
    return text;
  }

  TestFtpServer server_;
};

// The exported names must be exactly these eight in this order; each query is made twice so that
// repeated calls must give the same answers.
TEST_F(NetPelicanTest, EntryPointsAndTheirValues) {
  TestHost plugin(ZOR_PLUGIN_FILE_net_pelican);
  EXPECT_EQ(plugin.ExportedEntryPoints(),
            (Strings{"RunPlugin", "GetPluginName", "GetPluginDescription", "CanAddToMenu", "GetInterfaceVersion",
                     "SetApplicationHandle", "GetKeyShortCut", "PluginClose"}));
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(plugin.GetPluginName(), "Upload dialogue to ZOR server...");
    EXPECT_EQ(plugin.GetPluginDescription(), kDescription);
    EXPECT_EQ(plugin.GetPluginDescription().size(), 196u);
    EXPECT_EQ(plugin.GetInterfaceVersion(), "0.25");
    EXPECT_EQ(plugin.GetKeyShortCut(), "");
    EXPECT_TRUE(plugin.CanAddToMenu());
  }
  plugin.PluginClose();  // no window yet: nothing
  EXPECT_EQ(DebugLogText(), "");
}

// The URL is the web address, /project/dialogue/, the chosen folder, then the part of the file
// name after its last slash or backslash; a dialogue that was never saved leaves the URL ending at
// the folder.
TEST_F(NetPelicanTest, WindowShowsTheDialogueTheFolderAndTheAddress) {
  struct Case {
    const char* fileName;
    const char* url;  // with the first folder
  };
  const Case cases[] = {
      {"C:\\mods\\dlg\\bob.zor", "http://zor.example/project/dialogue/npcs/bob.zor"},
      {"/home/modder/bob.zor", "http://zor.example/project/dialogue/npcs/bob.zor"},
      {"", "http://zor.example/project/dialogue/npcs/"},  // never saved
  };
  WriteSettings();
  TestHost plugin(ZOR_PLUGIN_FILE_net_pelican);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileName);
    OpenDialogue(c.fileName);
    // The markup is compared exactly: no space after Description: and one space before each later
    // field name.
    const std::string info = std::string("<u>Information</u><br>Dialogue filename: <b>") + c.fileName +
                             "</b><br> NPC Name: <b>Bob</b><br> Location: <b>Klamath</b><br> Description:<b>A "
                             "guard</b><br> Number of nodes: <b>3</b>";
    // The window opens non-modal, owned by the editor's application handle, using its skin
    // manager, with the first folder preselected.
    user_.Inspect([&](ui::Form& f) {
           EXPECT_EQ(f.Caption, "Upload current dialogue");
           EXPECT_FALSE(f.Modal());
           EXPECT_EQ(f.OwnerHandle, TestHost::AppHandle());
           EXPECT_EQ(f.SkinManager, TestHost::SkinManager());
           EXPECT_EQ(f["JvMarkupLabel1"].Caption, info);
           EXPECT_EQ(f["Label1"].Caption, "");
           EXPECT_EQ(f["Label2"].Caption, "Folder to upload the file to:");
           EXPECT_TRUE(f["Label2"].Bold);
           EXPECT_EQ(f["Label3"].Caption, "URL:");
           EXPECT_TRUE(f["Label3"].Bold);
           EXPECT_EQ(f["ComboBox1"].Items, (Strings{"npcs", "quests"}));
           EXPECT_EQ(f["ComboBox1"].ItemIndex, 0);
           EXPECT_EQ(f["ComboBox1"].Text, "npcs");
           EXPECT_EQ(f["Memo1"].Text, c.url);
           EXPECT_EQ(f["Button2"].Caption, "Upload");
           EXPECT_EQ(f["Button3"].Caption, "Remove File");
           EXPECT_EQ(f["Button1"].Caption, "Close");
           EXPECT_EQ(f["ProgressBar1"].Kind, ui::ControlKind::ProgressBar);
           // Host, user name and password are nowhere in the window.
           for (const ui::Control& control : f.Controls())
             for (const std::string* text : {&control.Caption, &control.Text, &control.Label})
               for (const char* secret : {"127.0.0.1", TestFtpServer::kUser, TestFtpServer::kPassword})
                 EXPECT_EQ(text->find(secret), std::string::npos) << control.Name;
         })
        .Select("ComboBox1", 1)
        .Inspect([&](ui::Form& f) {
          // Picking another folder changes only the folder part of the URL.
          EXPECT_EQ(f["Memo1"].Text, platform::ReplaceFirst(c.url, "/npcs/", "/quests/"));
          EXPECT_EQ(f["JvMarkupLabel1"].Caption, info);  // the same snapshot
        })
        .Click("Button1");
    // The steps queued on user_ are played against the window that this call opens.
    plugin.RunPlugin(basepath_);
  }
}

TEST_F(NetPelicanTest, UploadSendsTheFileIntoThePickedFolder) {
  WriteSettings();
  // The bytes hold CR, LF, a zero byte and 0xff, and the explicit length 12 keeps the zero byte in
  // the string, so the upload must copy the file byte for byte.
  const std::string bytes("Bob\r\n\0\xff end\n", 12);
  OpenDialogue(SavedDialogue(bytes));
  TestHost plugin(ZOR_PLUGIN_FILE_net_pelican);
  user_.Click("Button2")
      .Inspect([&](ui::Form& f) {
        EXPECT_EQ(ReadFileBytes(Remote("dialogue/npcs/bob.zor")), bytes) << f["Label1"].Caption;
        // The status names the file and its size, and the progress bar's maximum and position both
        // end at 12.
        EXPECT_EQ(f["Label1"].Caption, "Uploaded: the server holds the new bob.zor (12 bytes).");
        EXPECT_EQ(f["ProgressBar1"].Max, 12);
        EXPECT_EQ(f["ProgressBar1"].Position, 12);
      })
      .Select("ComboBox1", 1)
      .Click("Button2")
      .Click("Button1");
  // The second upload goes into quests; each upload connects on its own, which gives two
  // connection lines before the destroy line.
  plugin.RunPlugin(basepath_);
  EXPECT_EQ(ReadFileBytes(Remote("dialogue/quests/bob.zor")), bytes);
  EXPECT_EQ(DebugLogText(), Lines({"Successfully connected to 127.0.0.1", "Successfully connected to 127.0.0.1",
                                   "Form destroys!"}));
  // One run: the window is shown once and hidden once.
  EXPECT_EQ(user_.Log, (Strings{"show form1", "hide form1"}));
}

TEST_F(NetPelicanTest, RemoveDeletesOnlyTheDialogueFileInThePickedFolder) {
  WriteSettings();
  OpenDialogue(basepath_ + "/dlg/bob.zor");  // need not exist locally
  platform::WriteFileBytes(Remote("dialogue/npcs/bob.zor"), "npcs");
  platform::WriteFileBytes(Remote("dialogue/quests/bob.zor"), "quests");
  platform::WriteFileBytes(Remote("dialogue/quests/other.zor"), "other");
  TestHost plugin(ZOR_PLUGIN_FILE_net_pelican);
  // After the removal the status shows the server's last reply, the goodbye that ends the session.
  user_.Select("ComboBox1", 1)
      .Click("Button3")
      .Inspect([](ui::Form& f) { EXPECT_EQ(f["Label1"].Caption, "< 221 Goodbye."); })
      .Close();  // the close box
  plugin.RunPlugin(basepath_);
  // Only the dialogue's own file in the chosen folder goes; another file beside it and the same
  // name in the other folder stay.
  EXPECT_FALSE(FileExists(Remote("dialogue/quests/bob.zor")));
  EXPECT_TRUE(FileExists(Remote("dialogue/quests/other.zor")));
  EXPECT_EQ(ReadFileBytes(Remote("dialogue/npcs/bob.zor")), "npcs");
}

// With a wrong password, a removal shows the raw 530 reply, and an upload reports that PASS was
// refused and stops before the bar gets a maximum; the password text never reaches the debug log.
TEST_F(NetPelicanTest, ErrorTextsReachTheStatusLineFromTheFirstUploadOnAndThePasswordNever) {
  const std::string wrong = "not-the-Pw";
  WriteSettings(wrong);
  OpenDialogue(SavedDialogue("bob"));
  TestHost plugin(ZOR_PLUGIN_FILE_net_pelican);
  user_.Click("Button3")
      .Inspect([](ui::Form& f) { EXPECT_EQ(f["Label1"].Caption.rfind("< 530 ", 0), 0u) << f["Label1"].Caption; })
      .Click("Button2")
      .Inspect([](ui::Form& f) {
        EXPECT_EQ(f["Label1"].Caption.rfind("The server refused PASS: 530 ", 0), 0u) << f["Label1"].Caption;
        EXPECT_EQ(f["ProgressBar1"].Max, 0);  // stopped after the login
      })
      .Click("Button1");
  plugin.RunPlugin(basepath_);
  EXPECT_FALSE(FileExists(Remote("dialogue/npcs/bob.zor")));
  EXPECT_EQ(DebugLogText().find(wrong), std::string::npos);
}

// A second run builds its window anew: the folder box is back at npcs and the information and URL
// show the second dialogue.
TEST_F(NetPelicanTest, EachRunHasAFreshWindowAndSnapshot) {
  WriteSettings();
  TestHost plugin(ZOR_PLUGIN_FILE_net_pelican);
  OpenDialogue("C:\\dlg\\first.zor");
  user_.Select("ComboBox1", 1).Click("Button1");
  plugin.RunPlugin(basepath_);
  OpenDialogue("C:\\dlg\\second.zor");
  user_.Inspect([](ui::Form& f) {
         EXPECT_EQ(f["ComboBox1"].Text, "npcs");
         EXPECT_EQ(f["Memo1"].Text, "http://zor.example/project/dialogue/npcs/second.zor");
         EXPECT_NE(f["JvMarkupLabel1"].Caption.find("C:\\dlg\\second.zor"), std::string::npos);
       })
      .Inspect([&](ui::Form& f) {
        plugin.PluginClose();  // the editor closes: the window stays
        EXPECT_TRUE(f.Visible());
      })
      .Click("Button1");
  plugin.RunPlugin(basepath_);
  plugin.PluginClose();  // the window is gone: nothing
  // One show and one hide per run, and one destroy line per run.
  EXPECT_EQ(user_.Log, (Strings{"show form1", "hide form1", "show form1", "hide form1"}));
  EXPECT_EQ(DebugLogText(), Lines({"Form destroys!", "Form destroys!"}));
}

// Without a settings file the folder box is empty, so the URL has neither web address nor folder,
// and the upload fails on looking up an empty host with the default port 21.
TEST_F(NetPelicanTest, WithoutSettingsTheWindowOpensAndAnUploadReportsWhyItFailed) {
  OpenDialogue(SavedDialogue("bob"));
  TestHost plugin(ZOR_PLUGIN_FILE_net_pelican);
  user_.Inspect([](ui::Form& f) {
         EXPECT_EQ(f["ComboBox1"].Items, Strings{});
         EXPECT_EQ(f["Memo1"].Text, "/project/dialogue//bob.zor");
       })
      .Click("Button2")
      .Inspect([](ui::Form& f) {
        EXPECT_EQ(f["Label1"].Caption.rfind("Cannot find host \"\" port \"21\"", 0), 0u) << f["Label1"].Caption;
      })
      .Click("Button1");
  plugin.RunPlugin(basepath_);
  EXPECT_EQ(DebugLogText(), Lines({"Form destroys!"}));
}

// A scripted server answers DELE slowly and takes STOR data slowly, to check that the window keeps
// answering while its client waits and that clicks made meanwhile open no session of their own.
TEST_F(NetPelicanTest, TheWindowIsServedWhileTheClientWaits) {
  using Peer = platform::ScriptedFtpServer::Peer;
  std::atomic<int> deletes{0}, stores{0};
  platform::ScriptedFtpServer::Script script;
  // The removal takes a second of preliminary replies; the file is taken 16 KB every 40 ms.
  script.answers["DELE"] = [&](Peer& p, const std::string&) {
    ++deletes;
    for (int i = 0; i < 10; ++i)
      if (!p.Send("150 deleting\r\n") || !p.Pause(100)) return false;
    return p.Send("250 deleted\r\n");
  };
  // The STOR answer needs the server it belongs to, which exists only after the script is moved
  // into it, so it reaches the server through this pointer, set once the server is built.
  platform::ScriptedFtpServer* self = nullptr;
  script.answers["STOR"] = [&](Peer& p, const std::string& name) {
    ++stores;
    std::string got;
    if (!p.Send("150 send it\r\n") || !p.ReceiveData(got, 16 * 1024, 40)) return false;
    // The received bytes are kept under the name STOR gave, and the 226 reply reports how many
    // there were.
    self->PutFile(name, got);
    return p.Send("226 stored " + std::to_string(got.size()) + "\r\n");
  };
  platform::ScriptedFtpServer rude(std::move(script));
  self = &rude;
  WriteSettings(TestFtpServer::kPassword, rude.Port());
  // 600 KB at 16 KB per 40 ms takes 38 steps, about 1.5 seconds, long enough for the repeated
  // looks to catch the bar part way.
  const int size = 600 * 1024;
  OpenDialogue(SavedDialogue(std::string(size, 'b')));
  TestHost plugin(ZOR_PLUGIN_FILE_net_pelican);
  std::vector<int> positions;
  // Clicks while the removal waits are refused: no session of their own.
  user_.Click("Button3")
      .Meanwhile()
      .Click("Button2")
      .Meanwhile()
      .Click("Button3")
      .Inspect([&](ui::Form& f) {
        // Only the first removal ran: one connection so far, and the status shows the 221 reply
        // that ended its session.
        EXPECT_EQ(ui::ShownText(f, "Label1"), "< 221 bye");
        EXPECT_EQ(rude.Connections(), 1);
      })
      .Click("Button2");
  // The progress bar, looked at again and again during the upload.
  for (int i = 0; i < 400; ++i)
    user_.Meanwhile().Inspect([&](ui::Form& f) { positions.push_back(std::stoi(ui::ShownText(f, "ProgressBar1"))); });
  // After the upload the status names the full 614400 bytes and the bar shows the whole size.
  user_.Inspect([&](ui::Form& f) {
         EXPECT_EQ(ui::ShownText(f, "Label1"), "Uploaded: the server holds the new bob.zor (614400 bytes).");
         EXPECT_EQ(ui::ShownText(f, "ProgressBar1"), std::to_string(size));
       })
      .Click("Button1");
  plugin.RunPlugin(basepath_);
  // The upload opened the second and last connection; the refused clicks opened none.
  EXPECT_EQ(rude.Connections(), 2);
  EXPECT_EQ(DebugLogText(), Lines({"Successfully connected to 127.0.0.1", "Successfully connected to 127.0.0.1",
                                   "Form destroys!"}));
  EXPECT_EQ(deletes, 1);
  EXPECT_EQ(stores, 1);
  // The positions read during the upload never go back, and at least one lies strictly between 0
  // and the size, so the bar moved while the transfer ran.
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
  EXPECT_TRUE(std::any_of(positions.begin(), positions.end(), [&](int p) { return p > 0 && p < size; }))
      << positions.size() << " looks";
}

// The window can be built from default settings alone, and its information label renders markup.
TEST(UploadWindow, EveryControlHasItsOwnPlace) {
  Tform1 window(PelicanSettings{});
  EXPECT_EQ(ui::LayoutProblems(window), std::vector<std::string>{});
  EXPECT_TRUE(window["JvMarkupLabel1"].Markup);
}

}  // namespace
}  // namespace pelican
