#include "plugins/pelican/ftpupload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>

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
  // The refusal, not the closing reply, stays on the status line; the session still ends, the
  // rest of it in the debug log.
  EXPECT_TRUE(status.Logged("< 221 Goodbye."));
  EXPECT_FALSE(status.Shown("< 221 Goodbye."));
  EXPECT_EQ(status.statuses.back().rfind("< 550 ", 0), 0u) << status.All();

  uploader.Upload();
  EXPECT_EQ(status.statuses.back(), "< 221 Goodbye.");  // the new file's SIZE failing is no failure
  uploader.Remove();
  EXPECT_EQ(status.statuses.back(), "< 221 Goodbye.");
  status.statuses.clear();
  uploader.Remove();
  EXPECT_TRUE(status.Shown("The server refused DELE: 550 ")) << status.All();
  EXPECT_EQ(status.statuses.back().rfind("The server refused DELE: 550 ", 0), 0u) << status.All();
  EXPECT_EQ(status.Repeated(), "");
  EXPECT_FALSE(FileExists(Remote("dialogue/npcs/bob.zor")));
}

TEST_F(FtpUploaderTest, AMissingFolderTouchesNoFileAndEndsTheSession) {
  // A file of the same name in the login folder is neither replaced nor deleted.
  WriteFileBytes(Remote("bob.zor"), "login folder");
  uploader.OpenDialogue(Local("bob.zor", "bob"), "nowhere");
  uploader.Upload();
  EXPECT_TRUE(status.Logged("< 221 Goodbye.")) << status.All();
  EXPECT_EQ(status.statuses.back().rfind("The server refused CWD: 550 ", 0), 0u) << status.All();
  EXPECT_EQ(status.Repeated(), "");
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
  EXPECT_EQ(status.Repeated(), "");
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

using Peer = platform::ScriptedFtpServer::Peer;

TEST(FtpUploaderBigFile, TwentyMegabytesArriveWholeAndTheSendBufferIsTheSystems) {
  // The server lets the file wait before it reads: what the client has handed over meanwhile is
  // what the connection holds, far more than a send buffer held at a few dozen KB would.
  const std::string bytes = platform::NumberedBytes(20 << 20);
  std::atomic<bool> reading{false};
  platform::ScriptedFtpServer* self = nullptr;
  platform::ScriptedFtpServer::Script script;
  script.answers["STOR"] = [&](Peer& p, const std::string&) {
    std::string got;
    if (!p.Send("150 send it\r\n")) return false;
    const auto data = p.TakeData(16 * 1024);
    if (!p.Pause(500)) return false;
    reading = true;
    const bool whole = p.ReadData(data, got) == Peer::DataEnd::Closed;
    self->Store(std::move(got));
    return p.Send(whole ? "226 stored\r\n" : "426 aborted\r\n");
  };
  platform::ScriptedFtpServer server(std::move(script));
  self = &server;
  const std::string local = (std::filesystem::temp_directory_path() / "zorftp-big-test.zor").string();
  WriteFileBytes(local, bytes);
  RecordingStatus status;
  int64_t handedBeforeReading = 0;
  status.onProgress = [&](int64_t count) {
    if (!reading) handedBeforeReading = count;
  };
  FtpUploader uploader(Settings(server.Port(), "pw"), status);
  uploader.OpenDialogue(local, "npcs");
  uploader.Upload();
  std::filesystem::remove(local);
  EXPECT_TRUE(server.Stored() == bytes) << status.All();
  EXPECT_EQ(status.statuses.back(), "< 221 bye");
  EXPECT_EQ(status.positions.back(), static_cast<int64_t>(bytes.size()));
  EXPECT_GT(handedBeforeReading, 192 * 1024) << status.All();
}

TEST(FtpUploaderRudeServer, AStalledUploadEndsWithAResetAndItsFailure) {
  // The server takes 64 KB and then nothing: the client gives up after its time-out and resets the
  // data connection, which no server takes for the end of the file; one that does all the same
  // (and says "226") has the part removed.
  struct Case {
    const char* what;
    bool takesAnyEnd;  // the server stores what came however the connection ended
  };
  for (const Case c : {Case{"a server that marks the part aborted", false},
                       Case{"a server that takes any end for the end of the file", true}}) {
    SCOPED_TRACE(c.what);
    std::atomic<int> ends[3] = {0, 0, 0};
    platform::ScriptedFtpServer* self = nullptr;
    platform::ScriptedFtpServer::Script script;
    script.answers["STOR"] = [&](Peer& p, const std::string&) {
      std::string got;
      if (!p.Send("150 send it\r\n")) return false;
      const Peer::DataEnd end = p.ReadData(p.TakeData(), got, 64 * 1024, 0, 64 * 1024);
      ++ends[static_cast<int>(end)];
      if (end == Peer::DataEnd::Closed || c.takesAnyEnd) {
        self->Store(std::move(got));
        return p.Send("226 Transfer complete\r\n");
      }
      return p.Send("426 Connection reset; transfer aborted\r\n");
    };
    script.answers["DELE"] = [&](Peer& p, const std::string& name) {
      if (name == "bob.zor") self->Store("");
      return p.Send("250 deleted\r\n");
    };
    platform::ScriptedFtpServer server(std::move(script));
    self = &server;
    const std::string local = (std::filesystem::temp_directory_path() / "bob.zor").string();
    WriteFileBytes(local, platform::NumberedBytes(3 << 20));
    RecordingStatus status;
    FtpUploader uploader(Settings(server.Port(), "pw"), status);
    uploader.Client().timeoutSeconds = 1;
    uploader.OpenDialogue(local, "npcs");
    const auto start = std::chrono::steady_clock::now();
    uploader.Upload();
    const auto took = std::chrono::steady_clock::now() - start;
    std::filesystem::remove(local);
    EXPECT_LT(took, std::chrono::seconds(8));
    EXPECT_EQ(ends[static_cast<int>(Peer::DataEnd::Reset)], 1) << status.All();
    EXPECT_EQ(ends[static_cast<int>(Peer::DataEnd::Closed)], 0);
    EXPECT_EQ(server.Stored(), "") << status.All();
    EXPECT_EQ(status.statuses.back(), "Sending the file failed: Sending failed: the peer took nothing for 1 second")
        << status.All();
    EXPECT_FALSE(status.Shown("226"));
    EXPECT_EQ(status.Repeated(), "") << status.All();
    EXPECT_EQ(status.Logged("> DELE bob.zor"), c.takesAnyEnd) << status.All();
    EXPECT_TRUE(status.Logged("< 221 bye"));
  }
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
