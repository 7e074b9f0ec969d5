#pragma once
// A small synchronous FTP client: one control connection, binary transfers over passive data
// connections, and the commands an uploader needs. Every call waits for its replies (for its final
// reply at most `timeoutSeconds` from the moment the command goes out, however many preliminary
// replies come meanwhile; the idle event running all along) and returns true when the server
// accepted the command. The conversation is reported through events; the password never appears
// in any of them.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/tcp.h"

namespace platform {

// The most one reply may hold, its lines (line ends included) together and their number: a server
// that sends more is refused and the connection closed, so that no reply fills the memory. Real
// replies (a feature list, a help text) stay far below.
inline constexpr size_t kFtpMaxReplyBytes = 64 * 1024;
inline constexpr size_t kFtpMaxReplyLines = 100;
// What an error text quotes of a reply: its first lines, cut to this many characters, so that
// the status line shows the server's reason and never a wall of text.
inline constexpr size_t kFtpQuotedReplyLines = 3;
inline constexpr size_t kFtpQuotedReplyChars = 160;
// How long a command waits for its final reply, unless the caller sets another time-out.
inline constexpr int kFtpTimeoutSeconds = 15;

// One server reply: its three-digit code and its lines as sent (a multi-line reply has several).
struct FtpReply {
  int code = 0;
  std::vector<std::string> lines;
  // The reply as one text: its lines joined by blanks.
  std::string Text() const;
  // The start of Text() for an error text: the first kFtpQuotedReplyLines lines, at most
  // kFtpQuotedReplyChars characters, with "..." where something was left out.
  std::string Quote() const;
};

// text cut to kFtpQuotedReplyChars characters, with "..." where something was left out.
std::string QuoteReplyText(const std::string& text);

// Reads replies from bytes as they arrive. A reply code is three digits, the first 1 to 5; a reply
// ends with the line that starts with its code followed by a blank (or with a lone line "ddd");
// lines end with CR LF or LF.
class FtpReplyReader {
 public:
  // Appends bytes that arrived.
  void Feed(std::string_view bytes) { pending_.append(bytes); }
  // Takes one complete reply out of what has arrived; false when none is complete yet. Raises
  // NetError for a line that no FTP server sends (no reply code where one must start) and for a
  // reply beyond kFtpMaxReplyBytes or kFtpMaxReplyLines, as soon as it goes beyond.
  bool Next(FtpReply& reply);
  // Bytes that have arrived but belong to no complete line yet.
  size_t Pending() const { return pending_.size(); }
  // Bytes held: the lines of the reply begun so far and what has arrived after them. Between a
  // Next that returned false and the next Feed, at most kFtpMaxReplyBytes.
  size_t Held() const { return partialBytes_ + pending_.size(); }

 private:
  [[noreturn]] void TooLong(const std::string& why) const;

  std::string pending_;
  FtpReply partial_;
  size_t partialBytes_ = 0;  // bytes of partial_'s lines as they arrived, line ends included
};

struct FtpEvents {
  // A line of the conversation or a status text: "> " + command sent, "< " + reply line received.
  std::function<void(const std::string&)> display;
  // Bytes of the file the server has acknowledged so far during a transfer (where the system
  // cannot tell, the bytes handed over to it).
  std::function<void(int64_t)> progress;
  // The control connection has opened (before the login).
  std::function<void()> sessionConnected;
  // The server is ready for the file's bytes; sending starts next.
  std::function<void()> readyToTransmit;
  // Why a call failed. Unset means such texts go nowhere (the display still shows the replies).
  std::function<void(const std::string&)> error;
  // Runs while a call waits.
  IdleHook idle;
};

// How the last Put went, for a caller that must tell what the server now holds under the name.
struct FtpPutReport {
  bool started = false;      // the server took STOR with a preliminary reply: it may hold bytes
  int finalCode = 0;         // STOR's final reply, also one that came after the transfer was given up; 0: none
  bool stalled = false;      // the transfer was given up because the peer took nothing for the time-out
  int64_t fileBytes = -1;    // the local file's size; -1 when it could not be opened
  int64_t handed = 0;        // bytes handed to the system
  int64_t acknowledged = 0;  // bytes the server acknowledged (handed over, where the system cannot tell)
  bool acknowledgedKnown = false;  // the system told acknowledged
  // The server said it stored the file (which is not yet that it holds all of it).
  bool Stored() const { return finalCode >= 200 && finalCode < 300; }
};

class FtpClient {
 public:
  // Settings, read by the calls.
  std::string hostName;
  std::string port = "21";
  std::string userName;
  std::string password;
  std::string localFileName;  // the file Put sends
  std::string hostDirName;    // the folder Cwd changes to
  std::string hostFileName;   // the remote name of Put, Size and Dele
  bool binary = true;         // the transfer type TypeSet asks for
  int timeoutSeconds = kFtpTimeoutSeconds;
  FtpEvents events;

  // Opens the control connection and logs in (USER, PASS). On failure the connection is closed
  // again.
  bool Connect();
  bool Pwd();      // DirResult := the working folder
  bool TypeSet();  // TYPE I (binary) or TYPE A
  bool Size();     // SizeResult := size of hostFileName, -1 when unknown
  bool Cwd();      // change to hostDirName
  // STOR localFileName as hostFileName, on the system's own send buffer. The wait for the final
  // reply counts only time in which the file's last bytes did not move, and once the server has
  // acknowledged all of them it lasts one time-out more (a server whose disk lags behind still
  // answers for the whole file). A transfer given up (nothing taken for the time-out, a broken
  // connection, a read error) ends with a reset, so that no server takes the part for the file,
  // and fails; Put never deletes anything: what the server holds afterwards is LastPut's to tell.
  bool Put();
  bool Dele();     // delete hostFileName
  // RNFR hostFileName, then RNTO newName; true when the server renamed it.
  bool Rename(const std::string& newName);
  bool Quit();     // ends the session and closes the connection
  // Closes the control connection without a word to the server.
  void Abort();

  bool Connected() const { return control_.IsOpen(); }
  // The last complete reply of the server.
  const FtpReply& LastReply() const { return lastReply_; }
  // Why the last call failed; empty after a call that succeeded.
  const std::string& ErrorText() const { return errorText_; }
  const std::string& DirResult() const { return dirResult_; }
  int64_t SizeResult() const { return sizeResult_; }
  const FtpPutReport& LastPut() const { return putReport_; }

 private:
  using Clock = std::chrono::steady_clock;
  class BusyGuard;
  // Clears the error text; false (with no event) while another call waits or when the control
  // connection is closed.
  bool Ready(const BusyGuard& guard);
  // Sends one command and reads replies up to the final one (up to the first one with
  // keepPreliminary), all within one time-out; false when the connection failed, which also
  // closes it.
  bool Command(const std::string& verb, const std::string& argument, bool keepPreliminary = false);
  // How the file's bytes on the data connection fare since the last look.
  enum class DataFlow {
    Moving,        // the peer took some
    Stalled,       // some wait and the peer took none
    Acknowledged,  // the peer's system acknowledged all of them (its program may not have read them yet)
    Unknown,       // the system cannot tell
  };
  // Reads replies up to the final one (the first one with keepPreliminary) before the deadline.
  // With dataFlow, looked at every second, the deadline starts anew whenever the bytes moved;
  // when it passes while they are stalled the call fails as a stalled send, the control
  // connection kept, and when the peer has acknowledged them all it is put off once by a
  // time-out.
  bool ReadReply(Clock::time_point deadline, bool keepPreliminary, const std::function<DataFlow()>& dataFlow = {});
  Clock::time_point Deadline() const { return Clock::now() + std::chrono::seconds(timeoutSeconds); }
  void Idle() const;
  // True when the last reply has wantCode, or any 2xx code when wantCode is 0.
  bool Expect(const std::string& verb, int wantCode);
  bool Simple(const std::string& verb, const std::string& argument, int wantCode = 0);
  bool CheckArgument(const std::string& verb, const std::string& what, const std::string& value);
  bool CheckRemoteName(const std::string& verb);
  // Records why a call failed and hands it to the error event.
  bool Fail(const std::string& why);
  // The same for failures that no reply line on the display explains.
  bool FailShown(const std::string& why);
  void Display(const std::string& text);
  bool OpenDataConnection(TcpConnection& data);
  bool SendFile(TcpConnection& data, std::FILE* file);
  // Hands the acknowledged bytes to LastPut and, when they grew, to the progress event.
  void ReportProgress(const TcpConnection& data);
  void ReportProgress(int64_t acknowledged, bool known);
  // Waits for the final reply of STOR after the file's last bytes were handed over.
  bool AwaitStored(TcpConnection& data);
  // After a transfer that was given up: resets the data connection, so that the server cannot
  // take the part it got for the whole file, and reads the final reply of STOR into LastPut.
  // Always false, the call's failure kept.
  bool GiveUpTransfer(TcpConnection& data);

  TcpConnection control_;
  FtpReplyReader reader_;
  FtpReply lastReply_;
  std::string errorText_;
  std::string dirResult_;
  int64_t sizeResult_ = -1;
  FtpPutReport putReport_;
  bool busy_ = false;
};

// True when text can travel as a command argument: it holds no CR, LF or NUL, which would end
// the command early and let the rest act as a command of its own.
bool IsSafeFtpArgument(const std::string& text);

}  // namespace platform
