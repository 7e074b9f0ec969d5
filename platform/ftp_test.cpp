/*
 * Tests the FTP client from the bottom up. First the reply reader is fed bytes whole, one at a
 * time or in read-sized pieces, to check where replies end and where its bounds refuse them; then
 * reply quoting and argument checks. Next a full session runs against TestFtpServer, whose Root()
 * holds what the server stores and whose LocalFolder() holds the files to send, with a Recorder
 * catching every event. Then ScriptedFtpServer scripts misbehave against a RudeClient with a
 * one-second time-out, and a last group connects where no server listens.
 */
#include "platform/ftp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/testftpserver.h"
#include "platform/testscriptedftpserver.h"

namespace platform {
namespace {

// --- replies --------------------------------------------------------------------------------

struct ReplyCase {
  const char* bytes;
  int code;
  // The expected lines, each without its line end.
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
  // Each case is read twice: once fed whole, once fed byte by byte.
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
    // Next must say false for every proper prefix. For "200\r\n" (5 bytes) it says true only at i
    // == 4, after the LF; the reply stays in reply for the check after the loop.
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
  // The "22" after the second reply ends no line, so it stays pending: 2 bytes.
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

// A reply as the client reads it, in pieces of what one read takes: true when it completed, with
// the reader never holding more than the bound between reads.
bool FeedInPieces(FtpReplyReader& reader, const std::string& bytes, FtpReply& reply) {
  constexpr size_t kPiece = 4096;
  for (size_t at = 0; at < bytes.size(); at += kPiece) {
    reader.Feed(std::string_view(bytes).substr(at, kPiece));
    if (reader.Next(reply)) return true;
    // Each piece that completes no reply must leave the reader within its bound; otherwise Next
    // should have raised NetError.
    EXPECT_LE(reader.Held(), kFtpMaxReplyBytes);
  }
  return false;
}

// The last line is appended as given, so a caller adds its line end or leaves it off for a reply
// that never ends. Lines("a", "b", 2, "c\r\n") is "a\r\nb\r\nb\r\nc\r\n".
std::string Lines(const std::string& first, const std::string& inner, size_t count, const std::string& last) {
  std::string bytes = first + "\r\n";
  for (size_t i = 0; i < count; ++i) bytes += inner + "\r\n";
  return bytes + last;
}

TEST(FtpReplyReader, RefusesAReplyBeyondItsBounds) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* error;  // the start of the error text
  };
  const std::string longLine(1000, 'x');
  const Case cases[] = {
      {"one endless line", "530 " + std::string(1 << 20, 'x'),
       "The server's reply is too long (more than 64 KB): 530 xxxx"},
      {"long lines", Lines("530-go away", "530-" + longLine, 100000, "530 end\r\n"),
       "The server's reply is too long (more than 64 KB): 530-go away 530-xxxx"},
      {"short lines", Lines("530-go away", " no", 100000, "530 end\r\n"),
       "The server's reply is too long (more than 100 lines): 530-go away  no  no..."},
      {"one line too many", Lines("220-hello", " a line", 99, "220 end\r\n"),
       "The server's reply is too long (more than 100 lines): 220-hello  a line  a line..."},
      {"bytes past the bound", Lines("220-hello", std::string(kFtpMaxReplyBytes - 20, 'y'), 1, "220 end\r\n"),
       "The server's reply is too long (more than 64 KB): 220-hello yyyy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FtpReplyReader reader;
    FtpReply reply;
    try {
      FeedInPieces(reader, c.bytes, reply);
      // Reached only when the reader took the reply, or when the bytes ran out without a reply.
      ADD_FAILURE() << "taken: " << reply.Quote();
    } catch (const NetError& e) {
      const std::string why = e.what();
      // rfind(prefix, 0) == 0 checks that the error text starts with the expected text.
      EXPECT_EQ(why.rfind(c.error, 0), 0u) << why;
      // The error quotes the reply's start, short enough for a status line.
      EXPECT_LE(why.size(), 80 + kFtpQuotedReplyChars) << why;
    }
  }
}

TEST(FtpReplyReader, TakesAReplyUpToItsBounds) {
  struct Case {
    const char* what;
    std::string bytes;
    size_t lines;
  };
  // The last line of the largest reply fills it to the byte.
  const std::string start = "211-features\r\n";
  const std::string last = "211 end\r\n";
  const Case cases[] = {
      {"the most lines", Lines("211-features", " a line", kFtpMaxReplyLines - 2, last), kFtpMaxReplyLines},
      {"the most bytes",
       start + "211-" + std::string(kFtpMaxReplyBytes - start.size() - last.size() - 6, 'z') + "\r\n" + last, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FtpReplyReader reader;
    FtpReply reply;
    ASSERT_TRUE(FeedInPieces(reader, c.bytes, reply));
    EXPECT_EQ(reply.code, 211);
    EXPECT_EQ(reply.lines.size(), c.lines);
    // Once a reply is taken, the reader holds none of its bytes.
    EXPECT_EQ(reader.Held(), 0u);
  }
  EXPECT_EQ(cases[1].bytes.size(), kFtpMaxReplyBytes);
}

TEST(FtpReply, QuoteIsTheStartOfTheReply) {
  struct Case {
    std::vector<std::string> lines;
    std::string quote;
  };
  const std::string wide(300, 'w');
  // The quote's wrapping follows the table below.
  const Case cases[] = {
      {{"530 Login incorrect."}, "530 Login incorrect."},
      {{"530-Sorry,", " not today.", "530 Bye"}, "530-Sorry,  not today. 530 Bye"},
      {{"530-one", " two", " three", "530 four"}, "530-one  two  three..."},
      {{"530 " + wide}, "530 " + wide.substr(0, kFtpQuotedReplyChars - 4) + "..."},
      {{"530-" + wide, "530 end"}, "530-" + wide.substr(0, kFtpQuotedReplyChars - 4) + "..."},
  };
  for (const Case& c : cases) {
    FtpReply reply;
    reply.code = 530;
    reply.lines = c.lines;
    EXPECT_EQ(reply.Quote(), c.quote);
  }
}

TEST(FtpArguments, LineBreaksAndNulAreUnsafe) {
  EXPECT_TRUE(IsSafeFtpArgument("bob.zor"));
  EXPECT_TRUE(IsSafeFtpArgument("name with blanks.zor"));
  // An empty argument holds no forbidden character, so it counts as safe.
  EXPECT_TRUE(IsSafeFtpArgument(""));
  // The NUL case is built with an explicit length of 3, because a C string would end at the NUL.
  for (const std::string& bad : {std::string("a\r\nDELE b"), std::string("a\nb"), std::string("a\r"),
                                 std::string("a\0b", 3)})
    EXPECT_FALSE(IsSafeFtpArgument(bad));
}

// --- against a real server ------------------------------------------------------------------

// Records every event of a client.
struct Recorder {
  // order records events by kind, so tests can check the sequence of connected, ready and
  // progress.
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
      // Only the first progress call enters order; later counts go to progress alone.
      if (progress.empty()) order.push_back("progress");
      progress.push_back(n);
    };
  }
  bool Shown(const std::string& text) const {
    for (const std::string& d : display)
      if (d.find(text) != std::string::npos) return true;
    return false;
  }
  // Display lines, then error texts, one per line, to print beside a failed assertion.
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
    // The test server picks its port; the client takes it as text.
    client.port = server.Port();
    client.userName = TestFtpServer::kUser;
    client.password = TestFtpServer::kPassword;
    recorder.Attach(client);
  }
  std::string Local(const std::string& name, const std::string& bytes) {
    // Files to send live in the server's local folder, apart from Root(), where uploads land.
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
  // 300 rounds of 256 byte values plus 4 line-end bytes: 76804 bytes.
  for (int round = 0; round < 300; ++round)
    for (int c = 0; c < 256; ++c) bytes += static_cast<char>(c);
  return bytes + "\r\n\n\r";
}

TEST_F(FtpClientTest, UploadsAFileByteForByte) {
  // The target folder must exist before Cwd, which uses an absolute path.
  std::filesystem::create_directories(server.Root() + "/dialogue/npcs");
  std::string bytes = AllBytes();
  client.localFileName = Local("bob.zor", bytes);
  client.hostFileName = "bob.zor";
  client.hostDirName = "/dialogue/npcs";

  ASSERT_TRUE(client.Connect()) << recorder.All();
  EXPECT_TRUE(client.Connected());
  EXPECT_TRUE(client.Pwd());
  // Right after login the working folder is the server root.
  EXPECT_EQ(client.DirResult(), "/");
  EXPECT_TRUE(client.TypeSet());
  EXPECT_TRUE(client.Cwd());
  EXPECT_TRUE(client.Put()) << recorder.All();
  EXPECT_TRUE(client.Size());
  // SIZE asked after STOR must report every byte sent.
  EXPECT_EQ(client.SizeResult(), static_cast<int64_t>(bytes.size()));
  EXPECT_TRUE(client.Quit());
  EXPECT_FALSE(client.Connected());

  EXPECT_EQ(ReadFileBytes(server.Root() + "/dialogue/npcs/bob.zor"), bytes);
  // One entry per kind, in the order they first came: login, then readiness, then the first
  // progress.
  EXPECT_EQ(recorder.order, (std::vector<std::string>{"connected", "ready", "progress"}));
  ASSERT_FALSE(recorder.progress.empty());
  // The last progress report covers the whole file.
  EXPECT_EQ(recorder.progress.back(), static_cast<int64_t>(bytes.size()));
  EXPECT_TRUE(recorder.errors.empty()) << recorder.All();
  EXPECT_TRUE(recorder.Shown("> STOR bob.zor"));
  EXPECT_TRUE(recorder.Shown("< 220 zor test server ready"));
}

TEST_F(FtpClientTest, ReplacesAndDeletes) {
  // The old contents are longer than the new ones, so a leftover tail would show in the file's
  // contents.
  WriteFileBytes(server.Root() + "/bob.zor", "old contents that are longer than the new");
  client.localFileName = Local("bob.zor", "new");
  client.hostFileName = "bob.zor";
  ASSERT_TRUE(client.Connect());
  EXPECT_TRUE(client.TypeSet());
  EXPECT_TRUE(client.Put());
  // STOR replaced the file outright rather than overwriting its start.
  EXPECT_EQ(ReadFileBytes(server.Root() + "/bob.zor"), "new");
  EXPECT_TRUE(client.Dele());
  EXPECT_FALSE(FileExists(server.Root() + "/bob.zor"));
  // A second delete is refused with the server's reply, and the session goes on.
  EXPECT_FALSE(client.Dele());
  // The refusal keeps the server's reply, and the control connection stays open.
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
  // A refused login closes the connection, as Connected() shows above.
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
  // Both a login that succeeds and one that fails must mask the password.
  for (const char* password : {TestFtpServer::kPassword, "wrong-password"}) {
    client.password = password;
    client.Connect();
    client.Quit();
    EXPECT_TRUE(recorder.Shown("> PASS ********"));
    // Neither the display nor the error texts may hold the password itself.
    EXPECT_EQ(recorder.All().find(password), std::string::npos) << recorder.All();
  }
}

TEST_F(FtpClientTest, ValuesWithLineBreaksAreNeverSent) {
  WriteFileBytes(server.Root() + "/keep.zor", "keep");
  client.localFileName = Local("x.zor", "x");
  ASSERT_TRUE(client.Connect());
  // A CR LF here would let "DELE keep.zor" travel as a command of its own.
  client.hostFileName = "x.zor\r\nDELE keep.zor";
  EXPECT_FALSE(client.Put());
  EXPECT_EQ(client.ErrorText(), "Refused to send STOR: the remote file name holds a CR, LF or NUL character");
  // Dele and Size use the same remote name and refuse it the same way.
  EXPECT_FALSE(client.Dele());
  EXPECT_FALSE(client.Size());
  client.hostDirName = "/\nDELE keep.zor";
  EXPECT_FALSE(client.Cwd());
  EXPECT_EQ(client.ErrorText(), "Refused to send CWD: the folder name holds a CR, LF or NUL character");
  // A refused argument sends nothing, so the session goes on.
  EXPECT_TRUE(client.Connected());
  EXPECT_TRUE(client.Quit());
  // The injected DELE never reached the server.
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
  // Neither refused login opened a connection.
  EXPECT_EQ(recorder.connected, 1);
}

TEST_F(FtpClientTest, AMissingLocalFileLeavesTheRemoteFileAlone) {
  WriteFileBytes(server.Root() + "/bob.zor", "remote");
  // The file is never created, so opening it fails before STOR goes out.
  client.localFileName = server.LocalFolder() + "/missing.zor";
  client.hostFileName = "bob.zor";
  ASSERT_TRUE(client.Connect());
  EXPECT_FALSE(client.Put());
  EXPECT_EQ(client.ErrorText().rfind("Cannot open the local file \"" + client.localFileName + "\": ", 0), 0u);
  EXPECT_FALSE(recorder.Shown("> STOR"));
  EXPECT_TRUE(client.Quit());
  // The remote file keeps its contents because no STOR was sent.
  EXPECT_EQ(ReadFileBytes(server.Root() + "/bob.zor"), "remote");
}

TEST_F(FtpClientTest, AMissingFolderIsRefusedAndTheSessionGoesOn) {
  // A relative name that does not exist under the root.
  client.hostDirName = "dialogue/none";
  ASSERT_TRUE(client.Connect());
  EXPECT_FALSE(client.Cwd());
  EXPECT_EQ(client.LastReply().code, 550);
  // The session survives the refusal and answers PWD.
  EXPECT_TRUE(client.Pwd());
  EXPECT_TRUE(client.Quit());
}

// A greeting sent one byte at a time, a byte every 200 ms, that never ends; after 30 bytes the
// server closes the connection.
ScriptedFtpServer::Script DribblingGreeting() {
  ScriptedFtpServer::Script script;
  script.greeting = [](ScriptedFtpServer::Peer& peer) {
    const std::string greeting = "220-Welcome, this greeting never ends";
    // At 200 ms a byte, 30 bytes take about 6 seconds, far longer than a one-second time-out.
    for (size_t i = 0; i < 30; ++i)
      if (!peer.Send(greeting.substr(i % greeting.size(), 1)) || !peer.Pause(200)) break;
    return false;
  };
  return script;
}

// A client of the scripted server, logged in unless the script's greeting is at fault.
struct RudeClient {
  // Every wait runs for one second, so each misbehaving script ends quickly.
  explicit RudeClient(const ScriptedFtpServer& server) {
    recorder.Attach(client);
    client.hostName = "127.0.0.1";
    client.port = server.Port();
    client.userName = "u";
    client.password = "p";
    client.timeoutSeconds = 1;
  }
  FtpClient client;
  Recorder recorder;
};

TEST(FtpClientSlowServer, TheTimeOutBoundsTheWholeReply) {
  ScriptedFtpServer server(DribblingGreeting());
  RudeClient rude(server);
  FtpClient& client = rude.client;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(client.Connect());
  const auto took = std::chrono::steady_clock::now() - start;
  // Although bytes keep arriving, the whole greeting has one second. 2.5 s leaves room for the
  // connection and the close, but not for the 6 s of dribbling.
  EXPECT_LT(took, std::chrono::milliseconds(2500));
  EXPECT_FALSE(client.Connected());
  EXPECT_EQ(client.ErrorText(), "No complete reply within 1 second");
  // This failure has no reply line to show, so the error text itself is the last display line.
  EXPECT_EQ(rude.recorder.display.back(), client.ErrorText());
}

// --- against servers that misbehave -----------------------------------------------------------

using Peer = ScriptedFtpServer::Peer;
using Clock = std::chrono::steady_clock;

// Sends line (with its line end) every pauseMs milliseconds until the client goes.
bool SendForEver(Peer& peer, const std::string& line, int pauseMs) {
  // Stops only when a send or a pause fails, as when the client has closed; the script then
  // reports false.
  while (peer.Send(line + "\r\n") && peer.Pause(pauseMs)) {
  }
  return false;
}

TEST(FtpClientRudeServer, EachWaitEndsWithAClearError) {
  using Step = bool (*)(FtpClient&);
  struct Case {
    const char* what;
    ScriptedFtpServer::Script script;
    // nullptr means the failure must come during Connect itself.
    Step step;          // what the client does after the login
    const char* error;  // the start of the error text
  };
  auto greeting = [](std::function<bool(Peer&)> send) {
    ScriptedFtpServer::Script script;
    script.greeting = std::move(send);
    return script;
  };
  auto answer = [](const std::string& verb, ScriptedFtpServer::Answer send) {
    ScriptedFtpServer::Script script;
    script.answers[verb] = std::move(send);
    return script;
  };
  const std::string longLine(1000, 'x');
  // 60000 bytes with no line end, sent again and again after "530 go away ".
  const std::string block(60000, 'x');
  Case cases[] = {
      {"a greeting that never ends", DribblingGreeting(), nullptr, "No complete reply within 1 second"},
      {"endless preliminary lines as the greeting",
       greeting([](Peer& p) { return SendForEver(p, "120 wait a moment", 20); }), nullptr,
       "No final reply within 1 second (the server sent only preliminary replies)"},
      {"a huge refusing greeting of long lines",
       greeting([&](Peer& p) { return p.Send("530-go away\r\n") && SendForEver(p, "530-" + longLine, 0); }), nullptr,
       "The server's reply is too long (more than 64 KB): 530-go away 530-xxx"},
      {"a huge refusing greeting on one line",
       greeting([&](Peer& p) {
         if (p.Send("530 go away "))
           while (p.Send(block)) {
           }
         return false;
       }),
       nullptr,
       "The server's reply is too long (more than 64 KB): 530 go away xxx"},
      {"a refusing greeting of too many lines",
       greeting([](Peer& p) { return p.Send("530-go away\r\n") && SendForEver(p, " and stay away", 0); }), nullptr,
       "The server's reply is too long (more than 100 lines): 530-go away  and stay away  and stay away..."},
      {"endless preliminary lines for DELE",
       answer("DELE", [](Peer& p, const std::string&) { return SendForEver(p, "150 deleting slowly", 20); }),
       [](FtpClient& c) { return c.Dele(); },
       "No final reply within 1 second (the server sent only preliminary replies)"},
      {"endless preliminary lines after the file of STOR",
       answer("STOR",
              [](Peer& p, const std::string&) {
                std::string bytes;
                // The file is taken, then only 110 lines follow, so the final reply never comes.
                return p.Send("150 send it\r\n") && p.ReceiveData(bytes) && SendForEver(p, "110 still storing", 20);
              }),
       [](FtpClient& c) { return c.Put(); },
       "No final reply within 1 second (the server sent only preliminary replies)"},
      {"a huge refusal of PWD",
       answer("PWD", [&](Peer& p, const std::string&) { return p.Send("550-no\r\n") && SendForEver(p, "550-" + longLine, 0); }),
       [](FtpClient& c) { return c.Pwd(); }, "The server's reply is too long (more than 64 KB): 550-no 550-xxx"},
  };
  // Not const: each script is moved into its server.
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedFtpServer server(std::move(c.script));
    RudeClient rude(server);
    FtpClient& client = rude.client;
    client.hostFileName = "bob.zor";
    // Every case writes the file so that Put has one to send.
    client.localFileName = (std::filesystem::temp_directory_path() / "zorftp-rude-test.zor").string();
    WriteFileBytes(client.localFileName, "bob");
    const auto start = Clock::now();
    bool ok = client.Connect();
    if (c.step) {
      // The login must succeed here, so that the failure can only come from the step.
      ASSERT_TRUE(ok) << rude.recorder.All();
      ok = c.step(client);
    }
    const auto took = Clock::now() - start;
    EXPECT_FALSE(ok);
    // The longest wait is a one-second time-out, so 10 seconds is ample.
    EXPECT_LT(took, std::chrono::seconds(10));
    // Every failure here closes the control connection.
    EXPECT_FALSE(client.Connected());
    EXPECT_EQ(client.ErrorText().rfind(c.error, 0), 0u) << client.ErrorText();
    EXPECT_LE(client.ErrorText().size(), 80 + kFtpQuotedReplyChars);
    EXPECT_EQ(rude.recorder.display.back(), client.ErrorText());
    // The client stopped reading at the bound: what the server got out is what the sockets' buffers
    // hold besides.
    EXPECT_LT(server.BytesSent(), 32 << 20);
    std::filesystem::remove(client.localFileName);
  }
}

TEST(FtpClientRudeServer, ARefusalWithinTheBoundsIsQuotedShort) {
  ScriptedFtpServer::Script script;
  script.answers["PASS"] = [](Peer& p, const std::string&) {
    std::string reply = "530-Login incorrect.\r\n";
    // 1 + 90 + 1 = 92 lines, 22 + 90 × 602 + 9 = 54211 bytes: within both bounds, so the reply is
    // taken whole.
    for (int i = 0; i < 90; ++i) reply += " " + std::string(600, 'r') + "\r\n";
    return p.Send(reply + "530 Bye\r\n");
  };
  ScriptedFtpServer server(std::move(script));
  RudeClient rude(server);
  EXPECT_FALSE(rude.client.Connect());
  EXPECT_EQ(rude.client.LastReply().lines.size(), 92u);
  // "530-Login incorrect." and two blanks make 22 characters; 138 'r' fill the 160, then "...".
  EXPECT_EQ(rude.client.ErrorText(), "The server refused PASS: 530-Login incorrect.  " +
                                         std::string(kFtpQuotedReplyChars - 22, 'r') + "...");
  // The display shows the reply as it came.
  EXPECT_EQ(rude.recorder.display.back(), "< 530 Bye");
}

TEST(FtpClientRudeServer, ASlowButMovingUploadFinishes) {
  // The server takes 16 KB every 40 ms: the file takes longer than the time-out, each wait less.
  // The time-out leaves room for a loaded machine (the Windows suite runs under wine, many test
  // programs at once), where a reader's pause can stretch well past its 40 ms.
  std::string bytes;
  // Numbers with CR LF until past 2,000,000 bytes.
  for (int i = 0; bytes.size() < 2000000; ++i) bytes += std::to_string(i * 7919) + "\r\n";
  ScriptedFtpServer::Script script;
  script.answers["STOR"] = [](Peer& p, const std::string&) {
    std::string got;
    // At 16 KB every 40 ms, about 2,000,000 bytes take some 122 pieces, or roughly 4.9 s: more
    // than twice the 2 s time-out.
    if (!p.Send("150 send it\r\n") || !p.ReceiveData(got, 16 * 1024, 40)) return false;
    std::string reply = "226 stored " + std::to_string(got.size()) + " bytes\r\n";
    return p.Send(reply);
  };
  ScriptedFtpServer server(std::move(script));
  RudeClient rude(server);
  rude.client.timeoutSeconds = 2;
  rude.client.hostFileName = "bob.zor";
  rude.client.localFileName = (std::filesystem::temp_directory_path() / "zorftp-slow-test.zor").string();
  WriteFileBytes(rude.client.localFileName, bytes);
  ASSERT_TRUE(rude.client.Connect()) << rude.recorder.All();
  const auto start = Clock::now();
  EXPECT_TRUE(rude.client.Put()) << rude.recorder.All();
  const auto took = Clock::now() - start;
  // More than 3 s shows that the time-out restarted while the bytes moved, rather than ending the
  // wait.
  EXPECT_GT(took, std::chrono::milliseconds(3000));
  EXPECT_EQ(rude.client.LastReply().Text(), "226 stored " + std::to_string(bytes.size()) + " bytes");
  // A slow transfer must report progress several times, not only at the end.
  EXPECT_GT(rude.recorder.progress.size(), 4u);
  EXPECT_EQ(rude.recorder.progress.back(), static_cast<int64_t>(bytes.size()));
  EXPECT_TRUE(rude.client.Quit());
  std::filesystem::remove(rude.client.localFileName);
}

TEST(FtpClientRudeServer, TheIdleEventRunsWhileRepliesPourIn) {
  // Replies that come without a pause never let the socket wait; the caller's windows must still
  // be served.
  ScriptedFtpServer::Script script;
  // Preliminary replies with no pause keep data always ready to read.
  script.greeting = [](Peer& p) { return SendForEver(p, "120 wait", 0); };
  ScriptedFtpServer server(std::move(script));
  RudeClient rude(server);
  int idles = 0;
  rude.client.events.idle = [&] { ++idles; };
  // Unset, so the flood of reply lines is not recorded.
  rude.client.events.display = nullptr;
  EXPECT_FALSE(rude.client.Connect());
  // Over one second of steady replies, the idle event must still run many times.
  EXPECT_GT(idles, 20);
}

TEST(FtpClientNoServer, ARefusedConnectionIsReportedAtOnce) {
  FtpClient client;
  Recorder recorder;
  recorder.Attach(client);
  client.hostName = "127.0.0.1";
  // A port where nothing listens, so the connection is refused.
  client.port = TestFtpServer::UnusedPort();
  client.userName = "u";
  client.password = "p";
  EXPECT_FALSE(client.Connect());
  EXPECT_FALSE(client.Connected());
  // The platform's own wording for a refused connection.
  const std::string why = testing::ConnectionRefusedReason();
  EXPECT_EQ(client.ErrorText(), "Cannot connect to 127.0.0.1 port " + client.port + ": " + why);
  EXPECT_EQ(recorder.display.back(), client.ErrorText());
  // sessionConnected never fires for a connection that did not open.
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
    // The port is the default "21", quoted as text.
    EXPECT_EQ(client.ErrorText().rfind("Cannot find host \"" + host + "\" port \"21\": ", 0), 0u)
        << client.ErrorText();
    EXPECT_EQ(recorder.connected, 0);
  }
}

}  // namespace
}  // namespace platform
