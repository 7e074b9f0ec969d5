#include "platform/ftp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/testftpserver.h"

namespace platform {
namespace {

// --- replies --------------------------------------------------------------------------------

struct ReplyCase {
  const char* bytes;
  int code;
  std::vector<std::string> lines;
};

TEST(FtpReplyReader, ReadsSingleAndMultiLineReplies) {
  const ReplyCase cases[] = {
      {"220 ready\r\n", 220, {"220 ready"}},
      {"200\r\n", 200, {"200"}},
      {"230 ok\n", 230, {"230 ok"}},
      {"211-Features:\r\n MDTM\r\n SIZE\r\n211 End\r\n", 211, {"211-Features:", " MDTM", " SIZE", "211 End"}},
      // Inner lines may start with digits, even another code or the same code with a dash.
      {"250-first\r\n226 not the end\r\n250-still\r\n250 done\r\n", 250,
       {"250-first", "226 not the end", "250-still", "250 done"}},
  };
  for (const ReplyCase& c : cases) {
    SCOPED_TRACE(c.bytes);
    FtpReplyReader whole;
    whole.Feed(c.bytes);
    FtpReply reply;
    ASSERT_TRUE(whole.Next(reply));
    EXPECT_EQ(reply.code, c.code);
    EXPECT_EQ(reply.lines, c.lines);
    EXPECT_FALSE(whole.Next(reply));

    // Byte by byte, the reply completes only with its last line end.
    FtpReplyReader pieces;
    std::string bytes = c.bytes;
    for (size_t i = 0; i < bytes.size(); ++i) {
      pieces.Feed(bytes.substr(i, 1));
      EXPECT_EQ(pieces.Next(reply), i + 1 == bytes.size());
    }
    EXPECT_EQ(reply.lines, c.lines);
  }
}

TEST(FtpReplyReader, KeepsWhatFollowsAReply) {
  FtpReplyReader reader;
  reader.Feed("150 go\r\n226 done\r\n22");
  FtpReply reply;
  ASSERT_TRUE(reader.Next(reply));
  EXPECT_EQ(reply.code, 150);
  ASSERT_TRUE(reader.Next(reply));
  EXPECT_EQ(reply.Text(), "226 done");
  EXPECT_FALSE(reader.Next(reply));
  EXPECT_EQ(reader.Pending(), 2u);
}

TEST(FtpReplyReader, RefusesWhatIsNoReply) {
  // A code starts with 1 to 5: "029" is no preliminary reply, "600" no reply at all.
  for (const char* bytes : {"hello\r\n", "22 short\r\n", "2200 long\r\n", "220x\r\n", "029 odd\r\n",
                            "000 zero\r\n", "600 six\r\n", "999 nine\r\n"}) {
    SCOPED_TRACE(bytes);
    FtpReplyReader reader;
    reader.Feed(bytes);
    FtpReply reply;
    EXPECT_THROW(reader.Next(reply), NetError);
  }
}

TEST(FtpArguments, LineBreaksAndNulAreUnsafe) {
  EXPECT_TRUE(IsSafeFtpArgument("bob.zor"));
  EXPECT_TRUE(IsSafeFtpArgument("name with blanks.zor"));
  EXPECT_TRUE(IsSafeFtpArgument(""));
  for (const std::string& bad : {std::string("a\r\nDELE b"), std::string("a\nb"), std::string("a\r"),
                                 std::string("a\0b", 3)})
    EXPECT_FALSE(IsSafeFtpArgument(bad));
}

// --- against a real server ------------------------------------------------------------------

// Records every event of a client.
struct Recorder {
  std::vector<std::string> display, errors, order;
  std::vector<int64_t> progress;
  int connected = 0;

  void Attach(FtpClient& client) {
    client.events.display = [this](const std::string& t) { display.push_back(t); };
    client.events.error = [this](const std::string& t) { errors.push_back(t); };
    client.events.sessionConnected = [this] {
      ++connected;
      order.push_back("connected");
    };
    client.events.readyToTransmit = [this] { order.push_back("ready"); };
    client.events.progress = [this](int64_t n) {
      if (progress.empty()) order.push_back("progress");
      progress.push_back(n);
    };
  }
  bool Shown(const std::string& text) const {
    for (const std::string& d : display)
      if (d.find(text) != std::string::npos) return true;
    return false;
  }
  std::string All() const {
    std::string all;
    for (const auto* list : {&display, &errors})
      for (const std::string& t : *list) all += t + "\n";
    return all;
  }
};

class FtpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    client.hostName = "127.0.0.1";
    client.port = server.Port();
    client.userName = TestFtpServer::kUser;
    client.password = TestFtpServer::kPassword;
    recorder.Attach(client);
  }
  std::string Local(const std::string& name, const std::string& bytes) {
    std::string path = server.LocalFolder() + "/" + name;
    WriteFileBytes(path, bytes);
    return path;
  }

  TestFtpServer server;
  FtpClient client;
  Recorder recorder;
};

// Every byte value, CR LF and lone LF included: a text-mode transfer would change them.
std::string AllBytes() {
  std::string bytes;
  for (int round = 0; round < 300; ++round)
    for (int c = 0; c < 256; ++c) bytes += static_cast<char>(c);
  return bytes + "\r\n\n\r";
}

TEST_F(FtpClientTest, UploadsAFileByteForByte) {
  std::filesystem::create_directories(server.Root() + "/dialogue/npcs");
  std::string bytes = AllBytes();
  client.localFileName = Local("bob.zor", bytes);
  client.hostFileName = "bob.zor";
  client.hostDirName = "/dialogue/npcs";

  ASSERT_TRUE(client.Connect()) << recorder.All();
  EXPECT_TRUE(client.Connected());
  EXPECT_TRUE(client.Pwd());
  EXPECT_EQ(client.DirResult(), "/");
  EXPECT_TRUE(client.TypeSet());
  EXPECT_TRUE(client.Cwd());
  EXPECT_TRUE(client.Put()) << recorder.All();
  EXPECT_TRUE(client.Size());
  EXPECT_EQ(client.SizeResult(), static_cast<int64_t>(bytes.size()));
  EXPECT_TRUE(client.Quit());
  EXPECT_FALSE(client.Connected());

  EXPECT_EQ(ReadFileBytes(server.Root() + "/dialogue/npcs/bob.zor"), bytes);
  EXPECT_EQ(recorder.order, (std::vector<std::string>{"connected", "ready", "progress"}));
  ASSERT_FALSE(recorder.progress.empty());
  EXPECT_EQ(recorder.progress.back(), static_cast<int64_t>(bytes.size()));
  EXPECT_TRUE(recorder.errors.empty()) << recorder.All();
  EXPECT_TRUE(recorder.Shown("> STOR bob.zor"));
  EXPECT_TRUE(recorder.Shown("< 220 zor test server ready"));
}

TEST_F(FtpClientTest, ReplacesAndDeletes) {
  WriteFileBytes(server.Root() + "/bob.zor", "old contents that are longer than the new");
  client.localFileName = Local("bob.zor", "new");
  client.hostFileName = "bob.zor";
  ASSERT_TRUE(client.Connect());
  EXPECT_TRUE(client.TypeSet());
  EXPECT_TRUE(client.Put());
  EXPECT_EQ(ReadFileBytes(server.Root() + "/bob.zor"), "new");
  EXPECT_TRUE(client.Dele());
  EXPECT_FALSE(FileExists(server.Root() + "/bob.zor"));
  // A second delete is refused with the server's reply, and the session goes on.
  EXPECT_FALSE(client.Dele());
  EXPECT_EQ(client.LastReply().code, 550);
  EXPECT_EQ(client.ErrorText().rfind("The server refused DELE: 550 ", 0), 0u) << client.ErrorText();
  EXPECT_TRUE(client.Connected());
  EXPECT_TRUE(client.Quit());
}

TEST_F(FtpClientTest, AWrongPasswordEndsTheSessionWithTheServersReason) {
  client.password = "wrong-password";
  EXPECT_FALSE(client.Connect());
  EXPECT_FALSE(client.Connected());
  EXPECT_EQ(client.LastReply().code, 530);
  EXPECT_EQ(client.ErrorText().rfind("The server refused PASS: 530 ", 0), 0u) << client.ErrorText();
  EXPECT_EQ(recorder.display.back().rfind("< 530 ", 0), 0u);
  // Later calls do nothing and leave the reason as the last text shown.
  size_t shown = recorder.display.size();
  EXPECT_FALSE(client.Pwd());
  EXPECT_FALSE(client.Quit());
  EXPECT_EQ(client.ErrorText(), "Not connected");
  EXPECT_EQ(recorder.display.size(), shown);
}

TEST_F(FtpClientTest, ThePasswordIsNeverShown) {
  for (const char* password : {TestFtpServer::kPassword, "wrong-password"}) {
    client.password = password;
    client.Connect();
    client.Quit();
    EXPECT_TRUE(recorder.Shown("> PASS ********"));
    EXPECT_EQ(recorder.All().find(password), std::string::npos) << recorder.All();
  }
}

TEST_F(FtpClientTest, ValuesWithLineBreaksAreNeverSent) {
  WriteFileBytes(server.Root() + "/keep.zor", "keep");
  client.localFileName = Local("x.zor", "x");
  ASSERT_TRUE(client.Connect());
  client.hostFileName = "x.zor\r\nDELE keep.zor";
  EXPECT_FALSE(client.Put());
  EXPECT_EQ(client.ErrorText(), "Refused to send STOR: the remote file name holds a CR, LF or NUL character");
  EXPECT_FALSE(client.Dele());
  EXPECT_FALSE(client.Size());
  client.hostDirName = "/\nDELE keep.zor";
  EXPECT_FALSE(client.Cwd());
  EXPECT_EQ(client.ErrorText(), "Refused to send CWD: the folder name holds a CR, LF or NUL character");
  EXPECT_TRUE(client.Connected());
  EXPECT_TRUE(client.Quit());
  EXPECT_TRUE(FileExists(server.Root() + "/keep.zor"));
  EXPECT_FALSE(recorder.Shown("> STOR"));
  EXPECT_FALSE(recorder.Shown("> DELE"));
  EXPECT_FALSE(recorder.Shown("> CWD"));

  // A user name or password with a line break stops the login before any connection.
  client.userName = std::string("zortest\r\nSITE x");
  EXPECT_FALSE(client.Connect());
  EXPECT_EQ(client.ErrorText(), "Refused to send USER: the user name holds a CR, LF or NUL character");
  client.userName = TestFtpServer::kUser;
  client.password = std::string("pw\nSITE x");
  EXPECT_FALSE(client.Connect());
  EXPECT_EQ(client.ErrorText(), "Refused to send PASS: the password holds a CR, LF or NUL character");
  EXPECT_EQ(recorder.connected, 1);
}

TEST_F(FtpClientTest, AMissingLocalFileLeavesTheRemoteFileAlone) {
  WriteFileBytes(server.Root() + "/bob.zor", "remote");
  client.localFileName = server.LocalFolder() + "/missing.zor";
  client.hostFileName = "bob.zor";
  ASSERT_TRUE(client.Connect());
  EXPECT_FALSE(client.Put());
  EXPECT_EQ(client.ErrorText().rfind("Cannot open the local file \"" + client.localFileName + "\": ", 0), 0u);
  EXPECT_FALSE(recorder.Shown("> STOR"));
  EXPECT_TRUE(client.Quit());
  EXPECT_EQ(ReadFileBytes(server.Root() + "/bob.zor"), "remote");
}

TEST_F(FtpClientTest, AMissingFolderIsRefusedAndTheSessionGoesOn) {
  client.hostDirName = "dialogue/none";
  ASSERT_TRUE(client.Connect());
  EXPECT_FALSE(client.Cwd());
  EXPECT_EQ(client.LastReply().code, 550);
  EXPECT_TRUE(client.Pwd());
  EXPECT_TRUE(client.Quit());
}

// A server on 127.0.0.1 that sends its greeting one byte at a time, a byte every 200 ms, and
// never ends it; after 6 seconds it closes the connection.
class DribblingServer {
 public:
  DribblingServer() {
    thread_ = std::thread([this] {
      testing::Socket peer = testing::kNoSocket;
      while (!stop_ && peer == testing::kNoSocket) peer = listener_.Accept(50);
      if (peer == testing::kNoSocket) return;
      const std::string greeting = "220-Welcome, this greeting never ends";
      for (size_t i = 0; !stop_ && i < 30; ++i) {
        if (::send(peer, &greeting[i % greeting.size()], 1, testing::kSendFlags) != 1) break;
        for (int slice = 0; slice < 4 && !stop_; ++slice) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      testing::CloseSocket(peer);
    });
  }
  ~DribblingServer() {
    stop_ = true;
    thread_.join();
  }
  const std::string& Port() const { return listener_.Port(); }

 private:
  LoopbackSocket listener_{true};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST(FtpClientSlowServer, TheTimeOutBoundsTheWholeReply) {
  DribblingServer server;
  FtpClient client;
  Recorder recorder;
  recorder.Attach(client);
  client.hostName = "127.0.0.1";
  client.port = server.Port();
  client.userName = "u";
  client.password = "p";
  client.timeoutSeconds = 1;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(client.Connect());
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::milliseconds(2500));
  EXPECT_FALSE(client.Connected());
  EXPECT_EQ(client.ErrorText(), "No complete reply within 1 second");
  EXPECT_EQ(recorder.display.back(), client.ErrorText());
}

TEST(FtpClientNoServer, ARefusedConnectionIsReportedAtOnce) {
  FtpClient client;
  Recorder recorder;
  recorder.Attach(client);
  client.hostName = "127.0.0.1";
  client.port = TestFtpServer::UnusedPort();
  client.userName = "u";
  client.password = "p";
  EXPECT_FALSE(client.Connect());
  EXPECT_FALSE(client.Connected());
  const std::string why = testing::ConnectionRefusedReason();
  EXPECT_EQ(client.ErrorText(), "Cannot connect to 127.0.0.1 port " + client.port + ": " + why);
  EXPECT_EQ(recorder.display.back(), client.ErrorText());
  EXPECT_EQ(recorder.connected, 0);
}

TEST(FtpClientNoServer, AnUnknownHostIsNamed) {
  // An unset host is no host either, though Windows would take it for this machine.
  for (const std::string host : {"no-such-host.invalid", ""}) {
    SCOPED_TRACE(host);
    FtpClient client;
    Recorder recorder;
    recorder.Attach(client);
    client.hostName = host;
    EXPECT_FALSE(client.Connect());
    EXPECT_EQ(client.ErrorText().rfind("Cannot find host \"" + host + "\" port \"21\": ", 0), 0u)
        << client.ErrorText();
    EXPECT_EQ(recorder.connected, 0);
  }
}

}  // namespace
}  // namespace platform
