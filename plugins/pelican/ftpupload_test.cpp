#include "plugins/pelican/ftpupload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <vector>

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
  EXPECT_TRUE(status.Shown("< 221 Goodbye."));
  EXPECT_EQ(status.statuses.back(), "Uploaded: the server holds the new bob.zor (14 bytes).");
  EXPECT_FALSE(uploader.Client().Connected());
  // The file went to a temporary name and was renamed onto its own once the server had it whole.
  EXPECT_TRUE(status.Shown("> RNFR bob.upload-")) << status.All();
  EXPECT_TRUE(status.Shown("> RNTO bob.zor"));
  EXPECT_FALSE(status.Shown("> DELE"));

  // A picked folder lies below the login folder; uploading again replaces the file.
  uploader.PickFolder("quests");
  uploader.Upload();
  WriteFileBytes(uploader.Client().localFileName, "shorter");
  uploader.Upload();
  EXPECT_EQ(ReadFileBytes(Remote("dialogue/quests/bob.zor")), "shorter");
  EXPECT_EQ(ReadFileBytes(Remote("dialogue/npcs/bob.zor")), bytes);
  EXPECT_EQ(status.statuses.back(), "Uploaded: the server holds the new bob.zor (7 bytes).");
  // No temporary is left behind.
  for (const char* folder : {"dialogue/npcs", "dialogue/quests"})
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Remote(folder)), std::filesystem::directory_iterator()), 1)
        << folder;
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
  // The new file's SIZE failing is no failure.
  EXPECT_EQ(status.statuses.back(), "Uploaded: the server holds the new bob.zor (3 bytes).");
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
  EXPECT_EQ(status.statuses.back().rfind("Upload failed: the server's bob.zor, if it had one, is unchanged. "
                                         "The server refused CWD: 550 ", 0), 0u)
      << status.All();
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
  EXPECT_EQ(status.statuses.back().rfind(
                "Upload failed: the server holds the earlier bob.zor unchanged. Cannot open the local file ", 0),
            0u)
      << status.All();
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
  EXPECT_EQ(status.statuses.back(), "Uploaded: the server holds the new bob.zor (3 bytes).");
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
using platform::ScriptedFtpServer;

TEST(FtpUploaderBigFile, TwentyMegabytesArriveWholeAndTheSendBufferIsTheSystems) {
  // The server lets the file wait before it reads: what the client has handed over meanwhile is
  // what the connection holds, far more than a send buffer held at a few dozen KB would.
  const std::string bytes = platform::NumberedBytes(20 << 20);
  std::atomic<bool> reading{false};
  platform::ScriptedFtpServer* self = nullptr;
  platform::ScriptedFtpServer::Script script;
  script.answers["STOR"] = [&](Peer& p, const std::string& name) {
    std::string got;
    if (!p.Send("150 send it\r\n")) return false;
    const auto data = p.TakeData(16 * 1024);
    if (!p.Pause(500)) return false;
    reading = true;
    const bool whole = p.ReadData(data, got) == Peer::DataEnd::Closed;
    self->PutFile(name, got);
    self->Store(std::move(got));
    return p.Send(whole ? "226 stored\r\n" : "426 aborted\r\n");
  };
  platform::ScriptedFtpServer server(std::move(script));
  self = &server;
  const std::string local = (std::filesystem::temp_directory_path() / "zorftp-big-test.zor").string();
  WriteFileBytes(local, bytes);
  RecordingStatus status;
  int64_t handedBeforeReading = 0, acknowledgedBeforeReading = 0;
  FtpUploader uploader(Settings(server.Port(), "pw"), status);
  status.onIdle = [&] {
    if (!reading) handedBeforeReading = uploader.Client().LastPut().handed;
  };
  status.onProgress = [&](int64_t count) {
    if (!reading) acknowledgedBeforeReading = count;
  };
  uploader.OpenDialogue(local, "npcs");
  uploader.Upload();
  std::filesystem::remove(local);
  EXPECT_TRUE(server.Stored() == bytes) << status.All();
  EXPECT_TRUE(server.Files() == (std::map<std::string, std::string>{{"zorftp-big-test.zor", bytes}}));
  EXPECT_EQ(status.statuses.back(), "Uploaded: the server holds the new zorftp-big-test.zor (20971520 bytes).");
  EXPECT_EQ(status.positions.back(), static_cast<int64_t>(bytes.size()));
  EXPECT_GT(handedBeforeReading, 192 * 1024) << status.All();
  // The progress bar shows what the server took, not what the system holds for it: where the
  // system tells (Linux, Windows with TCP counters), no more than its buffers' worth before the
  // server read a byte.
  if (uploader.Client().LastPut().acknowledgedKnown) {
    EXPECT_LT(acknowledgedBeforeReading, handedBeforeReading);
  }
}

// --- an upload that fails never costs the server its file -----------------------------------

// A scripted server of one folder that holds the earlier bob.zor, and an uploader of a new one
// with a time-out of timeout seconds.
struct ReplaceCase {
  explicit ReplaceCase(platform::ScriptedFtpServer::Script script, size_t size = 3 << 20, int timeout = 1)
      : server(std::move(script)), fresh(platform::NumberedBytes(size)) {
    server.PutFile("bob.zor", kEarlier);
    std::filesystem::create_directories(std::filesystem::path(local).parent_path());
    platform::WriteFileBytes(local, fresh);
    uploader.Client().timeoutSeconds = timeout;
    uploader.OpenDialogue(local, "npcs");
  }
  ~ReplaceCase() { std::filesystem::remove_all(std::filesystem::path(local).parent_path()); }
  // What the server holds besides bob.zor.
  std::vector<std::string> Others() const {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : server.Files())
      if (name != "bob.zor") names.push_back(name);
    return names;
  }
  // True when the text was in the conversation, on the status line or in the debug log.
  bool Said(const std::string& text) const { return status.Shown(text) || status.All().find(text) != std::string::npos; }

  static constexpr const char* kEarlier = "the earlier copy\r\n";
  platform::ScriptedFtpServer server;
  const std::string fresh;
  // A folder of each test's own: the tests may run at once.
  const std::string local = (std::filesystem::temp_directory_path() /
                             (std::string("zorftp-") + ::testing::UnitTest::GetInstance()->current_test_info()->name()) /
                             "bob.zor")
                                .string();
  RecordingStatus status;
  FtpUploader uploader{Settings(server.Port(), "pw"), status};
};

// Reads the data connection; after stallAfter bytes nothing more until the client resets it.
// What came is kept under the name when keepPart, or when the client ended the normal way.
ScriptedFtpServer::Answer StallingStore(platform::ScriptedFtpServer*& self, size_t stallAfter, bool keepPart,
                                        const char* replyToReset) {
  return [&self, stallAfter, keepPart, replyToReset](Peer& p, const std::string& name) {
    std::string got;
    if (!p.Send("150 send it\r\n")) return false;
    const Peer::DataEnd end = p.ReadData(p.TakeData(), got, 64 * 1024, 0, stallAfter);
    if (end == Peer::DataEnd::Closed || keepPart) self->PutFile(name, got);
    return p.Send(end == Peer::DataEnd::Closed ? "226 Transfer complete\r\n" : replyToReset);
  };
}

TEST(FtpUploaderReplace, AStalledUploadKeepsTheEarlierCopy) {
  // The server takes 64 KB and then nothing: the client gives up after its time-out and resets the
  // data connection. Whatever the server makes of the part, only the temporary holds it, and it
  // is removed; the earlier bob.zor stays as it was.
  struct Case {
    const char* what;
    bool keepPart;
    const char* reply;
  };
  for (const Case c : {Case{"a server that marks the part aborted", false, "426 Connection reset; transfer aborted\r\n"},
                       Case{"a server that keeps the part and says aborted (vsftpd)", true, "426 Failure reading network stream.\r\n"},
                       Case{"a server that takes a reset for the end of the file", true, "226 Transfer complete\r\n"}}) {
    SCOPED_TRACE(c.what);
    platform::ScriptedFtpServer* self = nullptr;
    platform::ScriptedFtpServer::Script script;
    script.answers["STOR"] = StallingStore(self, 64 * 1024, c.keepPart, c.reply);
    ReplaceCase r(std::move(script));
    self = &r.server;
    const auto start = std::chrono::steady_clock::now();
    r.uploader.Upload();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(8));
    EXPECT_EQ(r.server.Files().at("bob.zor"), ReplaceCase::kEarlier) << r.status.All();
    EXPECT_EQ(r.Others(), std::vector<std::string>{}) << r.status.All();
    EXPECT_FALSE(r.Said("> DELE bob.zor"));
    EXPECT_TRUE(r.Said("> DELE bob.upload-")) << r.status.All();
    EXPECT_FALSE(r.Said("> RNFR"));
    EXPECT_TRUE(r.status.Shown("Sending the file failed: Sending failed: the peer took nothing for 1 second"));
    const std::string& last = r.status.statuses.back();
    const std::string prefix = "Upload failed: the server holds the earlier bob.zor unchanged. The line stalled with ";
    ASSERT_EQ(last.rfind(prefix, 0), 0u) << r.status.All();
    // What the server acknowledged: what it read and what its system took into its buffers, not
    // the megabytes handed to this side's system.
    const int64_t acknowledged = std::stoll(last.substr(prefix.size()));
    EXPECT_GE(acknowledged, 64 * 1024);
    EXPECT_LT(acknowledged, 3 << 20);
    EXPECT_NE(last.find(" of 3145728 bytes "), std::string::npos) << last;
    EXPECT_LE(r.status.positions.empty() ? 0 : *std::max_element(r.status.positions.begin(), r.status.positions.end()),
              acknowledged);
    EXPECT_EQ(r.status.Repeated(), "") << r.status.All();
    EXPECT_TRUE(r.status.Logged("< 221 bye") || r.status.Shown("< 221 bye"));
  }
}

TEST(FtpUploaderReplace, AServerThatPausesWithTheTailInItsBufferGetsTheWholeFile) {
  // The whole file sits in the server's buffer while its disk lags: the server reads it only after
  // the client's time-out, then stores it and says so. The complete upload replaces the earlier
  // copy; it is neither deleted nor taken for a part.
  platform::ScriptedFtpServer* self = nullptr;
  platform::ScriptedFtpServer::Script script;
  script.answers["STOR"] = [&](Peer& p, const std::string& name) {
    std::string got;
    if (!p.Send("150 send it\r\n")) return false;
    const auto data = p.TakeData();
    if (!p.Pause(3000)) return false;
    if (p.ReadData(data, got) != Peer::DataEnd::Closed) return p.Send("426 aborted\r\n");
    self->PutFile(name, got);
    return p.Send("226 Transfer complete\r\n");
  };
  ReplaceCase r(std::move(script), 32 * 1024, 2);
  self = &r.server;
  r.uploader.Upload();
  const std::string held = r.server.Files().at("bob.zor");
  EXPECT_TRUE(held == ReplaceCase::kEarlier || held == r.fresh) << r.status.All();
  if (r.uploader.Client().LastPut().acknowledgedKnown) {
    // Where the system tells that the server acknowledged every byte, the client waits for it.
    EXPECT_TRUE(held == r.fresh);
    EXPECT_EQ(r.status.statuses.back(), "Uploaded: the server holds the new bob.zor (32768 bytes).");
    EXPECT_EQ(r.Others(), std::vector<std::string>{});
  } else {
    EXPECT_EQ(r.status.statuses.back().rfind("Upload failed: the server holds the earlier bob.zor unchanged.", 0), 0u)
        << r.status.All();
  }
  EXPECT_FALSE(r.Said("> DELE bob.zor"));
}

TEST(FtpUploaderReplace, AServerThatRenamesClashingUploadsKeepsTheEarlierCopyUntilTheNewIsWhole) {
  // Like pure-ftpd's autorename: an upload to a name that exists is stored as NAME.1, NAME.2...
  // The temporary never clashes, and the rename puts the whole file in place.
  for (const bool stall : {false, true}) {
    SCOPED_TRACE(stall ? "a stalled upload" : "a normal upload");
    platform::ScriptedFtpServer* self = nullptr;
    platform::ScriptedFtpServer::Script script;
    script.answers["STOR"] = [&self, stall](Peer& p, const std::string& requested) {
      std::string name = requested;
      for (int i = 1; self->FileSize(name) >= 0; ++i) name = requested + "." + std::to_string(i);
      std::string got;
      if (!p.Send("150 Accepted data connection\r\n")) return false;
      const Peer::DataEnd end = p.ReadData(p.TakeData(), got, 64 * 1024, 0, stall ? 64 * 1024 : SIZE_MAX);
      self->PutFile(name, got);  // the part stays, as pure-ftpd keeps it
      return p.Send(end == Peer::DataEnd::Closed ? "226 File successfully transferred\r\n" : "451 Transfer aborted\r\n");
    };
    ReplaceCase r(std::move(script));
    self = &r.server;
    r.uploader.Upload();
    EXPECT_EQ(r.server.Files().at("bob.zor"), stall ? ReplaceCase::kEarlier : r.fresh) << r.status.All();
    EXPECT_EQ(r.Others(), std::vector<std::string>{}) << r.status.All();
    EXPECT_FALSE(r.Said("> DELE bob.zor"));
    EXPECT_EQ(r.status.statuses.back().rfind(stall ? "Upload failed: the server holds the earlier bob.zor unchanged. "
                                                     "The line stalled with "
                                                   : "Uploaded: the server holds the new bob.zor (3145728 bytes).",
                                             0),
              0u)
        << r.status.All();
  }
}

TEST(FtpUploaderReplace, AServerThatRefusesTheTemporaryWayGetsAPlainStore) {
  // A server that takes no RNFR, or no name but the dialogue's: the file is sent under its own
  // name, as a plain upload does, and the window says so; a temporary that was stored goes.
  struct Case {
    const char* what;
    const char* verb;
    const char* refusal;
    const char* shown;
  };
  for (const Case c : {Case{"RNFR refused", "RNFR", "502 RNFR not allowed here\r\n",
                            "The server refused RNFR: 502 RNFR not allowed here; sending bob.zor under its own name"},
                       Case{"RNTO refused", "RNTO", "553 Rename not allowed\r\n",
                            "The server refused RNTO: 553 Rename not allowed; sending bob.zor under its own name"},
                       Case{"the temporary name refused", "STOR", "553 Prohibited file name\r\n",
                            "The server refused the temporary name bob.upload-"}}) {
    SCOPED_TRACE(c.what);
    platform::ScriptedFtpServer* self = nullptr;
    platform::ScriptedFtpServer::Script script;
    const std::string verb = c.verb;
    const std::string refusal = c.refusal;
    script.answers[c.verb] = [&self, verb, refusal](Peer& p, const std::string& name) {
      if (verb != "STOR") return p.Send(refusal);
      if (name != "bob.zor") return p.Send(refusal);
      std::string got;
      if (!p.Send("150 send it\r\n") || !p.ReceiveData(got)) return false;
      self->PutFile(name, got);
      return p.Send("226 stored\r\n");
    };
    ReplaceCase r(std::move(script), 100 * 1024);
    self = &r.server;
    r.uploader.Upload();
    EXPECT_TRUE(r.server.Files().at("bob.zor") == r.fresh) << r.status.All();
    EXPECT_EQ(r.Others(), std::vector<std::string>{}) << r.status.All();
    EXPECT_TRUE(r.status.Shown(c.shown)) << r.status.All();
    EXPECT_EQ(r.status.statuses.back(),
              "Uploaded under its own name, without a temporary: the server holds the new bob.zor (102400 bytes).");
    EXPECT_FALSE(r.Said("> DELE bob.zor"));
  }
}

TEST(FtpUploaderReplace, AServerThatStoresOnlyAPartUnderTheTemporaryKeepsTheEarlierCopy) {
  // The server says "226" but holds less than the file: the size of the temporary decides.
  platform::ScriptedFtpServer* self = nullptr;
  platform::ScriptedFtpServer::Script script;
  script.answers["STOR"] = [&](Peer& p, const std::string& name) {
    std::string got;
    if (!p.Send("150 send it\r\n") || !p.ReceiveData(got)) return false;
    self->PutFile(name, got.substr(0, got.size() / 2));
    return p.Send("226 stored\r\n");
  };
  ReplaceCase r(std::move(script), 1000);
  self = &r.server;
  r.uploader.Upload();
  EXPECT_EQ(r.server.Files().at("bob.zor"), ReplaceCase::kEarlier);
  EXPECT_EQ(r.Others(), std::vector<std::string>{}) << r.status.All();
  EXPECT_EQ(r.status.statuses.back(), "Upload failed: the server holds the earlier bob.zor unchanged. The server "
                                      "holds 500 of the 1000 bytes under the temporary name.")
      << r.status.All();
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
