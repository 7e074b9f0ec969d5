#include "plugins/pelican/ftpupload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "platform/files.h"
#include "platform/testftpserver.h"
#include "platform/testscriptedftpserver.h"
#include "plugins/pelican/testuploader.h"

namespace pelican {
namespace {

using platform::FileExists;
using platform::ReadFileBytes;
using platform::TestFtpServer;
using platform::WriteFileBytes;
using test::FtpUploaderTest;
using test::RecordingStatus;
using test::Settings;

// --- names and texts ------------------------------------------------------------------------

TEST(FtpUploaderNames, FollowTheDialogueFileAndTheFolder) {
  struct Case {
    const char* fileName;
    const char* remote;
  };
  const Case cases[] = {
      {"C:\\mods\\dlg\\bob.zor", "bob.zor"},
      {"/home/modder/dialogues/bob.zor", "bob.zor"},
      {"D:bob.zor", "bob.zor"},
      {"bob.zor", "bob.zor"},
      {"", ""},  // a dialogue never saved: the address ends in "/"
  };
  RecordingStatus status;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileName);
    FtpUploader uploader(Settings("21", "pw"), status);
    uploader.OpenDialogue(c.fileName, "npcs");
    EXPECT_EQ(uploader.RemoteFileName(), c.remote);
    EXPECT_EQ(uploader.RemoteFolder(), "/dialogue/npcs");
    EXPECT_EQ(uploader.UploadUrl(), std::string("http://zor.example/project/dialogue/npcs/") + c.remote);
    uploader.PickFolder("quests");
    EXPECT_EQ(uploader.RemoteFolder(), "dialogue/quests");
    EXPECT_EQ(uploader.UploadUrl(), std::string("http://zor.example/project/dialogue/quests/") + c.remote);
  }
  EXPECT_TRUE(status.statuses.empty());
}

TEST(FtpUploaderNames, InformationTextShowsTheFullPath) {
  EXPECT_EQ(DialogueInfoText(kInfoTemplate, "C:\\dlg\\bob.zor", "Bob", "Klamath", "A guard", 12),
            "<u>Information</u><br>Dialogue filename: <b>C:\\dlg\\bob.zor</b><br> NPC Name: "
            "<b>Bob</b><br> Location: <b>Klamath</b><br> Description:<b>A guard</b><br> Number of "
            "nodes: <b>12</b>");
}

TEST(FtpUploaderNames, SettingsComeFromTheirIniFile) {
  EXPECT_EQ(PelicanSettingsPath("C:\\zor"), "C:\\zor\\plugins\\pelican.ini");
  platform::IniFile ini = platform::IniFile::FromText(
      "[Net_Pelican]\r\nFtpHost=ftp.example\r\nFtpUser=bob\r\nFtpPassword=pw\r\n"
      "WebBaseAddress=http://zor.example\r\n[UploadFolders]\r\n1=npcs\r\n2=quests\r\n");
  PelicanSettings s = ReadPelicanSettings(ini);
  EXPECT_EQ(s.FtpHost, "ftp.example");
  EXPECT_EQ(s.FtpPort, "21");
  EXPECT_EQ(s.FtpUser, "bob");
  EXPECT_EQ(s.FtpPassword, "pw");
  EXPECT_EQ(s.WebBaseAddress, "http://zor.example");
  EXPECT_EQ(s.UploadFolders, (std::vector<std::string>{"npcs", "quests"}));
}

// --- against a real server ------------------------------------------------------------------

TEST_F(FtpUploaderTest, UploadPutsTheFileIntoTheFolder) {
  std::string bytes("Bob\r\n\0\xff\x1a end\n", 14);
  uploader.OpenDialogue(Local("bob.zor", bytes), "npcs");
  uploader.Upload();
  EXPECT_EQ(ReadFileBytes(Remote("dialogue/npcs/bob.zor")), bytes) << status.All();
  EXPECT_EQ(status.debug, (std::vector<std::string>{"Successfully connected to 127.0.0.1"}));
  EXPECT_EQ(status.maxima, (std::vector<int64_t>{14}));
  ASSERT_FALSE(status.positions.empty());
  EXPECT_EQ(status.positions.front(), 0);
  EXPECT_EQ(status.positions.back(), 14);
  EXPECT_EQ(status.statuses.back(), "< 221 Goodbye.");
  EXPECT_FALSE(uploader.Client().Connected());

  // A picked folder lies below the login folder; uploading again replaces the file.
  uploader.PickFolder("quests");
  uploader.Upload();
  WriteFileBytes(uploader.Client().localFileName, "shorter");
  uploader.Upload();
  EXPECT_EQ(ReadFileBytes(Remote("dialogue/quests/bob.zor")), "shorter");
  EXPECT_EQ(ReadFileBytes(Remote("dialogue/npcs/bob.zor")), bytes);
}

TEST_F(FtpUploaderTest, RemoveDeletesTheFileFromTheFolder) {
  WriteFileBytes(Remote("dialogue/npcs/bob.zor"), "remote");
  WriteFileBytes(Remote("dialogue/npcs/other.zor"), "other");
  uploader.OpenDialogue(server.LocalFolder() + "/bob.zor", "npcs");  // need not exist locally
  uploader.Remove();
  EXPECT_FALSE(FileExists(Remote("dialogue/npcs/bob.zor"))) << status.All();
  EXPECT_TRUE(FileExists(Remote("dialogue/npcs/other.zor")));
  EXPECT_EQ(status.statuses.back(), "< 221 Goodbye.");
}

TEST_F(FtpUploaderTest, ErrorTextsReachTheStatusLineOnlyAfterTheFirstUpload) {
  uploader.OpenDialogue(Local("bob.zor", "bob"), "npcs");
  uploader.Remove();  // nothing there to remove
  EXPECT_TRUE(status.Shown("< 550 ")) << status.All();
  EXPECT_FALSE(status.Shown("The server refused DELE")) << status.All();
  // The refusal, not the closing reply, stays on the status line.
  EXPECT_TRUE(status.Shown("< 221 Goodbye."));
  EXPECT_EQ(status.statuses.back().rfind("< 550 ", 0), 0u) << status.All();

  uploader.Upload();
  EXPECT_EQ(status.statuses.back(), "< 221 Goodbye.");  // the new file's SIZE failing is no failure
  uploader.Remove();
  EXPECT_EQ(status.statuses.back(), "< 221 Goodbye.");
  uploader.Remove();
  EXPECT_TRUE(status.Shown("The server refused DELE: 550 ")) << status.All();
  EXPECT_EQ(status.statuses.back().rfind("The server refused DELE: 550 ", 0), 0u) << status.All();
  EXPECT_FALSE(FileExists(Remote("dialogue/npcs/bob.zor")));
}

TEST_F(FtpUploaderTest, AMissingFolderTouchesNoFileAndEndsTheSession) {
  // A file of the same name in the login folder is neither replaced nor deleted.
  WriteFileBytes(Remote("bob.zor"), "login folder");
  uploader.OpenDialogue(Local("bob.zor", "bob"), "nowhere");
  uploader.Upload();
  EXPECT_TRUE(status.Shown("< 221 Goodbye.")) << status.All();
  EXPECT_EQ(status.statuses.back().rfind("The server refused CWD: 550 ", 0), 0u) << status.All();
  uploader.Remove();
  EXPECT_EQ(status.statuses.back().rfind("The server refused CWD: 550 ", 0), 0u) << status.All();
  EXPECT_FALSE(status.Shown("> STOR"));
  EXPECT_FALSE(status.Shown("> DELE"));
  EXPECT_EQ(ReadFileBytes(Remote("bob.zor")), "login folder");
}

TEST_F(FtpUploaderTest, AWrongPasswordStopsAfterTheLoginWithAClearText) {
  RecordingStatus wrongStatus;
  FtpUploader wrong(Settings(server.Port(), "not-the-password"), wrongStatus);
  wrong.OpenDialogue(Local("bob.zor", "bob"), "npcs");
  wrong.Upload();
  EXPECT_EQ(wrongStatus.statuses.back().rfind("The server refused PASS: 530 ", 0), 0u)
      << wrongStatus.All();
  EXPECT_FALSE(wrongStatus.Shown("> PWD"));
  EXPECT_TRUE(wrongStatus.maxima.empty());
  EXPECT_FALSE(FileExists(Remote("dialogue/npcs/bob.zor")));
  for (const RecordingStatus* s : {&status, &wrongStatus})
    EXPECT_EQ(s->All().find("not-the-password"), std::string::npos);
}

TEST_F(FtpUploaderTest, ThePasswordNeverReachesStatusOrLog) {
  uploader.OpenDialogue(Local("bob.zor", "bob"), "npcs");
  uploader.Upload();
  uploader.Remove();
  EXPECT_TRUE(status.Shown("> PASS ********"));
  EXPECT_EQ(status.All().find(TestFtpServer::kPassword), std::string::npos) << status.All();
}

TEST_F(FtpUploaderTest, AMissingLocalFileLeavesTheRemoteFileAlone) {
  WriteFileBytes(Remote("dialogue/npcs/bob.zor"), "remote");
  uploader.OpenDialogue(server.LocalFolder() + "/bob.zor", "npcs");
  uploader.Upload();
  EXPECT_EQ(status.statuses.back().rfind("Cannot open the local file ", 0), 0u) << status.All();
  EXPECT_EQ(ReadFileBytes(Remote("dialogue/npcs/bob.zor")), "remote");
  EXPECT_TRUE(status.maxima.empty());
}

TEST_F(FtpUploaderTest, ASecondClickDuringATransferDoesNotStartAnother) {
  uploader.OpenDialogue(Local("bob.zor", "bob"), "npcs");
  int nested = 0;
  status.onProgressMax = [&] {
    if (nested++ == 0) {
      uploader.Upload();
      uploader.Remove();
    }
  };
  uploader.Upload();
  EXPECT_EQ(std::count(status.statuses.begin(), status.statuses.end(), "A transfer is already running"), 2);
  EXPECT_EQ(ReadFileBytes(Remote("dialogue/npcs/bob.zor")), "bob") << status.All();
  EXPECT_EQ(status.statuses.back(), "< 221 Goodbye.");
}

TEST(FtpUploaderNoServer, NoServerStopsWithTheReasonOnTheStatusLine) {
  RecordingStatus status;
  std::string port = TestFtpServer::UnusedPort();
  FtpUploader uploader(Settings(port, "pw"), status);
  uploader.OpenDialogue("/tmp/bob.zor", "npcs");
  for (int i = 0; i < 2; ++i) {
    status.statuses.clear();
    i == 0 ? uploader.Remove() : uploader.Upload();
    EXPECT_EQ(status.statuses.back(),
              "Cannot connect to 127.0.0.1 port " + port + ": " + platform::testing::ConnectionRefusedReason());
  }
  EXPECT_TRUE(status.debug.empty());
}

TEST(FtpUploaderRudeServer, EndlessPreliminaryRepliesEndWithinTheTimeOut) {
  // The uploader's own time-out, 15 seconds: the server sends preliminary replies for ever.
  platform::ScriptedFtpServer::Script script;
  script.greeting = [](platform::ScriptedFtpServer::Peer& p) {
    while (p.Send("120 wait a moment\r\n") && p.Pause(100)) {
    }
    return false;
  };
  platform::ScriptedFtpServer server(std::move(script));
  RecordingStatus status;
  FtpUploader uploader(Settings(server.Port(), "pw"), status);
  uploader.OpenDialogue("/tmp/bob.zor", "npcs");
  const auto start = std::chrono::steady_clock::now();
  uploader.Upload();
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::seconds(14));
  EXPECT_LT(took, std::chrono::seconds(20));
  EXPECT_EQ(status.statuses.back(), "No final reply within 15 seconds (the server sent only preliminary replies)");
  EXPECT_TRUE(status.Shown("< 120 wait a moment"));
  // The window was served all along: the client's waits run in slices of 50 ms.
  EXPECT_GT(status.idles, 100);
  EXPECT_FALSE(uploader.Client().Connected());
}

TEST(FtpUploaderRudeServer, AHugeRefusalLeavesAShortStatus) {
  platform::ScriptedFtpServer::Script script;
  script.greeting = [](platform::ScriptedFtpServer::Peer& p) {
    const std::string line = "530-" + std::string(1000, 'n') + "\r\n";
    while (p.Send(line)) {
    }
    return false;
  };
  platform::ScriptedFtpServer server(std::move(script));
  RecordingStatus status;
  FtpUploader uploader(Settings(server.Port(), "pw"), status);
  uploader.OpenDialogue("/tmp/bob.zor", "npcs");
  uploader.Remove();
  ASSERT_FALSE(status.statuses.empty());
  EXPECT_EQ(status.statuses.back().rfind("The server's reply is too long (more than 64 KB): 530-nnn", 0), 0u)
      << status.statuses.back().substr(0, 200);
  EXPECT_LE(status.statuses.back().size(), 80 + platform::kFtpQuotedReplyChars);
  EXPECT_FALSE(uploader.Client().Connected());
}

}  // namespace
}  // namespace pelican
