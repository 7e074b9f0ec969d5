#include "platform/ftp.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <memory>

#include "platform/errors.h"
#include "platform/files.h"

namespace platform {

namespace {

// The piece of the file read and sent at a time.
constexpr size_t kChunkSize = 64 * 1024;
// What the data connection may hold unsent where the system cannot count its unsent bytes: the
// wait for the final reply of STOR then cannot tell a draining buffer from a stalled one, and this
// much drains within the time-out at about 17 KB/s (the system may double it). Where the system
// counts them, its own buffer stays, as large as it likes.
constexpr int kUncountedSendBuffer = 128 * 1024;

// Why a transfer ended before the file was there.
std::string SendFailedText(const std::string& why) { return "Sending the file failed: " + why; }

// Shown in place of the password wherever the PASS command is echoed.
constexpr const char* kMaskedPass = "PASS ********";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The code of a reply's first line, or 0 when the line does not start like one: three digits,
// the first of them 1 to 5.
int LineCode(const std::string& line) {
  if (line.size() < 3 || line[0] < '1' || line[0] > '5' || !IsDigit(line[1]) || !IsDigit(line[2])) return 0;
  if (line.size() > 3 && line[3] != ' ' && line[3] != '-') return 0;
  return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

// Reads a decimal number at text[pos]; -1 when there is none or it is out of range.
int64_t ReadNumber(const std::string& text, size_t& pos, int64_t max) {
  if (pos >= text.size() || !IsDigit(text[pos])) return -1;
  int64_t value = 0;
  while (pos < text.size() && IsDigit(text[pos])) {
    int digit = text[pos++] - '0';
    if (value > (max - digit) / 10) return -1;
    value = value * 10 + digit;
  }
  return value;
}

// The data port of a PASV reply "227 Entering Passive Mode (h1,h2,h3,h4,p1,p2)". The address
// part is not used: the data connection goes to the control connection's peer, so a reply cannot
// send the client's connection to a third host.
int PassivePort(const std::string& text) {
  size_t pos = 4;
  while (pos < text.size() && !IsDigit(text[pos])) ++pos;
  int64_t numbers[6];
  for (int i = 0; i < 6; ++i) {
    numbers[i] = ReadNumber(text, pos, 255);
    if (numbers[i] < 0) return -1;
    if (i < 5) {
      if (pos >= text.size() || text[pos] != ',') return -1;
      ++pos;
    }
  }
  return static_cast<int>(numbers[4] * 256 + numbers[5]);
}

// The data port of an EPSV reply "229 Entering Extended Passive Mode (|||port|)".
int ExtendedPassivePort(const std::string& text) {
  size_t open = text.find('(');
  if (open == std::string::npos || open + 4 > text.size()) return -1;
  char d = text[open + 1];
  if (text[open + 2] != d || text[open + 3] != d) return -1;
  size_t pos = open + 4;
  int64_t port = ReadNumber(text, pos, 65535);
  return pos < text.size() && text[pos] == d ? static_cast<int>(port) : -1;
}

// The folder of a PWD reply: the text between the first quote and its closing quote, "" inside
// standing for one quote.
std::string QuotedFolder(const std::string& text) {
  size_t pos = text.find('"');
  if (pos == std::string::npos) return "";
  std::string folder;
  for (++pos; pos < text.size(); ++pos) {
    if (text[pos] == '"') {
      if (pos + 1 < text.size() && text[pos + 1] == '"') {
        folder += '"';
        ++pos;
        continue;
      }
      break;
    }
    folder += text[pos];
  }
  return folder;
}

}  // namespace

std::string FtpReply::Text() const {
  std::string text;
  for (const std::string& line : lines) {
    if (!text.empty()) text += ' ';
    text += line;
  }
  return text;
}

std::string FtpReply::Quote() const {
  std::string text;
  for (size_t i = 0; i < lines.size() && i < kFtpQuotedReplyLines && text.size() <= kFtpQuotedReplyChars; ++i) {
    if (i > 0) text += ' ';
    text.append(lines[i], 0, kFtpQuotedReplyChars + 1);
  }
  if (lines.size() > kFtpQuotedReplyLines && text.size() <= kFtpQuotedReplyChars) return text + "...";
  return QuoteReplyText(text);
}

std::string QuoteReplyText(const std::string& text) {
  if (text.size() <= kFtpQuotedReplyChars) return text;
  return text.substr(0, kFtpQuotedReplyChars) + "...";
}

void FtpReplyReader::TooLong(const std::string& why) const {
  std::string start;
  if (!partial_.lines.empty()) {
    start = partial_.Quote();
  } else {
    start = pending_.substr(0, std::min(pending_.find('\n'), kFtpQuotedReplyChars + 1));
    if (!start.empty() && start.back() == '\r') start.pop_back();
    start = QuoteReplyText(start);
  }
  throw NetError("The server's reply is too long (more than " + why + "): " + start);
}

bool FtpReplyReader::Next(FtpReply& reply) {
  const std::string bytesBound = std::to_string(kFtpMaxReplyBytes / 1024) + " KB";
  for (;;) {
    size_t end = pending_.find('\n');
    if (end == std::string::npos) {
      if (Held() > kFtpMaxReplyBytes) TooLong(bytesBound);
      return false;
    }
    if (partialBytes_ + end + 1 > kFtpMaxReplyBytes) TooLong(bytesBound);
    if (!partial_.lines.empty() && partial_.lines.size() >= kFtpMaxReplyLines)
      TooLong(std::to_string(kFtpMaxReplyLines) + " lines");
    std::string line = pending_.substr(0, end);
    pending_.erase(0, end + 1);
    partialBytes_ += end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (partial_.lines.empty()) {
      int code = LineCode(line);
      if (code == 0) throw NetError("The server sent no FTP reply: \"" + line.substr(0, 80) + "\"");
      partial_.code = code;
      partial_.lines.push_back(line);
      if (line.size() > 3 && line[3] == '-') continue;
    } else {
      partial_.lines.push_back(line);
      bool last = LineCode(line) == partial_.code && (line.size() == 3 || line[3] == ' ');
      if (!last) continue;
    }
    reply = std::move(partial_);
    partial_ = FtpReply();
    partialBytes_ = 0;
    return true;
  }
}

bool IsSafeFtpArgument(const std::string& text) {
  return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

// Marks the client busy for one call: a call made from the idle event while another waits
// would mix two conversations on one connection.
class FtpClient::BusyGuard {
 public:
  explicit BusyGuard(FtpClient& client)
      : client_(client), entered_(!client.busy_), exceptions_(std::uncaught_exceptions()) {
    if (entered_) client_.busy_ = true;
  }
  ~BusyGuard() {
    if (!entered_) return;
    client_.busy_ = false;
    // A failure thrown through a call (by an event handler) leaves the conversation out of step.
    if (std::uncaught_exceptions() > exceptions_) client_.control_.Close();
  }
  bool Entered() const { return entered_; }

 private:
  FtpClient& client_;
  bool entered_;
  int exceptions_;
};

void FtpClient::Idle() const {
  if (events.idle) events.idle();
}

void FtpClient::Display(const std::string& text) {
  if (events.display) events.display(text);
}

bool FtpClient::Fail(const std::string& why) {
  errorText_ = why;
  if (events.error) events.error(why);
  return false;
}

bool FtpClient::FailShown(const std::string& why) {
  Display(why);
  return Fail(why);
}

bool FtpClient::Ready(const BusyGuard& guard) {
  errorText_.clear();
  if (!guard.Entered()) {
    errorText_ = "Another call is still waiting for the server";
    return false;
  }
  if (!control_.IsOpen()) {
    // The text that ended the connection stays the last one shown.
    errorText_ = "Not connected";
    return false;
  }
  return true;
}

bool FtpClient::CheckArgument(const std::string& verb, const std::string& what,
                              const std::string& value) {
  if (IsSafeFtpArgument(value)) return true;
  // The value itself is not repeated: it may be the password, and it holds a line break.
  return FailShown("Refused to send " + verb + ": the " + what + " holds a CR, LF or NUL character");
}

bool FtpClient::ReadReply(Clock::time_point deadline, bool keepPreliminary, const std::function<DataFlow()>& dataFlow) {
  // The deadline bounds the wait for the final reply, not each read nor each reply: a server that
  // sends a byte now and then, or one preliminary reply after another, must not hold the caller
  // for longer.
  bool preliminary = false;  // preliminary replies came, the final one not yet
  DataFlow flow = DataFlow::Unknown;  // how the file's bytes fared at the last look
  bool putOff = false;       // the deadline was put off for bytes the peer has acknowledged
  try {
    for (;;) {
      FtpReply reply;
      while (!reader_.Next(reply)) {
        const std::string late = preliminary ? "No final reply within " + TimeoutText(timeoutSeconds) +
                                                   " (the server sent only preliminary replies)"
                                             : "No complete reply within " + TimeoutText(timeoutSeconds);
        auto left = std::chrono::ceil<std::chrono::seconds>(deadline - Clock::now()).count();
        if (left <= 0 && flow == DataFlow::Stalled) {
          putReport_.stalled = true;
          return FailShown(SendFailedText(StalledSendText(timeoutSeconds)));
        }
        if (left <= 0 && flow == DataFlow::Acknowledged && !putOff) {
          // The whole file sits at the server, which may still be writing it out: giving up now
          // would cost a complete upload.
          putOff = true;
          deadline = Deadline();
          left = timeoutSeconds;
          Display("The server has acknowledged the whole file but not answered yet; waiting up to " +
                  TimeoutText(timeoutSeconds) + " more");
        }
        if (left <= 0) throw NetError(late);
        // While the file's bytes are on their way they are looked at every second.
        const int slice = static_cast<int>(dataFlow ? std::min<decltype(left)>(left, 1) : left);
        const Clock::time_point sliceEnd = Clock::now() + std::chrono::seconds(slice);
        char buffer[4096];
        size_t n = 0;
        bool answered = true;
        try {
          n = control_.Receive(buffer, sizeof buffer, slice, events.idle);
        } catch (const NetError&) {
          if (Clock::now() < sliceEnd) throw;
          answered = false;  // the wait ran out
        }
        if (dataFlow) {
          // The time-out counts only time in which the bytes did not move: the server has all of
          // it for its reply once they have arrived.
          flow = dataFlow();
          if (flow == DataFlow::Moving) deadline = Deadline();
        }
        if (!answered) continue;
        if (n == 0) throw NetError("The server closed the connection");
        reader_.Feed(std::string_view(buffer, n));
        // A server that sends without a pause never lets the socket wait, where the idle event
        // runs otherwise.
        Idle();
      }
      for (const std::string& line : reply.lines) Display("< " + line);
      lastReply_ = std::move(reply);
      if (keepPreliminary || lastReply_.code >= 200) return true;
      preliminary = true;
    }
  } catch (const NetError& e) {
    control_.Close();
    return FailShown(e.what());
  }
}

bool FtpClient::Command(const std::string& verb, const std::string& argument, bool keepPreliminary) {
  std::string line = argument.empty() ? verb : verb + " " + argument;
  Display("> " + (verb == "PASS" ? std::string(kMaskedPass) : line));
  const Clock::time_point deadline = Deadline();
  try {
    control_.SendAll(line + "\r\n", timeoutSeconds, events.idle);
  } catch (const NetError& e) {
    control_.Close();
    return FailShown(e.what());
  }
  return ReadReply(deadline, keepPreliminary);
}

bool FtpClient::Expect(const std::string& verb, int wantCode) {
  int code = lastReply_.code;
  if (wantCode ? code == wantCode : code >= 200 && code < 300) return true;
  return Fail("The server refused " + verb + ": " + lastReply_.Quote());
}

bool FtpClient::Simple(const std::string& verb, const std::string& argument, int wantCode) {
  return Command(verb, argument) && Expect(verb, wantCode);
}

bool FtpClient::Connect() {
  BusyGuard guard(*this);
  errorText_.clear();
  if (!guard.Entered()) return Ready(guard);
  control_.Close();
  reader_ = FtpReplyReader();
  if (!CheckArgument("USER", "user name", userName) || !CheckArgument("PASS", "password", password))
    return false;
  Display("Connecting to " + hostName + " port " + port);
  try {
    control_.Connect(hostName, port, timeoutSeconds, events.idle);
  } catch (const NetError& e) {
    return FailShown(e.what());
  }
  if (events.sessionConnected) events.sessionConnected();
  bool ok = ReadReply(Deadline(), false) && Expect("the session", 0);
  if (ok && Command("USER", userName)) {
    if (lastReply_.code == 331)
      ok = Simple("PASS", password);
    else
      ok = Expect("USER", 230);
  } else {
    ok = false;
  }
  if (!ok) control_.Close();
  return ok;
}

bool FtpClient::Pwd() {
  BusyGuard guard(*this);
  if (!Ready(guard)) return false;
  dirResult_.clear();
  if (!Simple("PWD", "", 257)) return false;
  dirResult_ = QuotedFolder(lastReply_.lines.front());
  return true;
}

bool FtpClient::TypeSet() {
  BusyGuard guard(*this);
  return Ready(guard) && Simple("TYPE", binary ? "I" : "A");
}

bool FtpClient::Size() {
  BusyGuard guard(*this);
  sizeResult_ = -1;
  if (!Ready(guard) || !CheckRemoteName("SIZE") || !Simple("SIZE", hostFileName, 213)) return false;
  const std::string& line = lastReply_.lines.front();
  size_t pos = 4;
  sizeResult_ = ReadNumber(line, pos, INT64_MAX);
  return sizeResult_ >= 0 || Fail("The server sent no size: " + QuoteReplyText(line));
}

bool FtpClient::Cwd() {
  BusyGuard guard(*this);
  return Ready(guard) && CheckArgument("CWD", "folder name", hostDirName) &&
         Simple("CWD", hostDirName);
}

bool FtpClient::Dele() {
  BusyGuard guard(*this);
  return Ready(guard) && CheckRemoteName("DELE") && Simple("DELE", hostFileName);
}

bool FtpClient::Rename(const std::string& newName) {
  BusyGuard guard(*this);
  return Ready(guard) && CheckRemoteName("RNFR") && CheckArgument("RNTO", "new file name", newName) &&
         Simple("RNFR", hostFileName, 350) && Simple("RNTO", newName);
}

bool FtpClient::Quit() {
  BusyGuard guard(*this);
  if (!Ready(guard)) return false;
  bool ok = Simple("QUIT", "");
  control_.Close();
  return ok;
}

void FtpClient::Abort() { control_.Close(); }

bool FtpClient::CheckRemoteName(const std::string& verb) {
  if (hostFileName.empty()) return FailShown("Refused to send " + verb + ": there is no remote file name");
  return CheckArgument(verb, "remote file name", hostFileName);
}

bool FtpClient::OpenDataConnection(TcpConnection& data) {
  bool extended = control_.IsIPv6();
  const char* verb = extended ? "EPSV" : "PASV";
  if (!Simple(verb, "", extended ? 229 : 227)) return false;
  const std::string& line = lastReply_.lines.front();
  int dataPort = extended ? ExtendedPassivePort(line) : PassivePort(line);
  if (dataPort <= 0) return Fail("The server sent no data port: " + QuoteReplyText(line));
  try {
    data.Connect(control_.PeerAddress(), std::to_string(dataPort), timeoutSeconds, events.idle);
    if (data.Queued().unsent < 0) data.LimitSendBuffer(kUncountedSendBuffer);
  } catch (const NetError& e) {
    return FailShown(std::string("Cannot open the data connection: ") + e.what());
  }
  return true;
}

void FtpClient::ReportProgress(const TcpConnection& data) {
  const int64_t acknowledged = data.Acknowledged();
  putReport_.handed = std::max(putReport_.handed, data.Handed());
  ReportProgress(acknowledged >= 0 ? acknowledged : data.Handed(), acknowledged >= 0);
}

void FtpClient::ReportProgress(int64_t acknowledged, bool known) {
  putReport_.acknowledgedKnown = known;
  if (acknowledged == putReport_.acknowledged) return;
  putReport_.acknowledged = acknowledged;
  if (events.progress) events.progress(acknowledged);
}

bool FtpClient::SendFile(TcpConnection& data, std::FILE* file) {
  std::string chunk(kChunkSize, '\0');
  try {
    for (;;) {
      size_t n = std::fread(chunk.data(), 1, chunk.size(), file);
      if (n > 0) {
        data.SendAll(std::string_view(chunk.data(), n), timeoutSeconds, events.idle);
        ReportProgress(data);
        Idle();
      }
      if (n < chunk.size()) break;
    }
  } catch (const SendStalledError& e) {
    putReport_.stalled = true;
    ReportProgress(data);
    return FailShown(SendFailedText(e.what()));
  } catch (const NetError& e) {
    ReportProgress(data);
    return FailShown(SendFailedText(e.what()));
  }
  if (std::ferror(file)) return FailShown("Reading the local file \"" + localFileName + "\" failed");
  return true;
}

bool FtpClient::AwaitStored(TcpConnection& data) {
  // The end of the file: the data connection stays open on the receiving side, so that what the
  // system tells of its queue (the bytes not yet acknowledged, the server's window opening as
  // the server reads) tells whether the file still moves while the reply is awaited.
  data.ShutdownSending();
  TcpConnection::SendQueue last = data.Queued();
  int64_t widest = last.peerWindow;
  const auto flow = [&] {
    const TcpConnection::SendQueue now = data.Queued();
    const bool moved = (now.unsent >= 0 && now.unsent < last.unsent) || now.peerWindow > last.peerWindow;
    widest = std::max(widest, now.peerWindow);
    last = now;
    ReportProgress(data);
    if (moved) return DataFlow::Moving;
    if (now.unsent > 0) return DataFlow::Stalled;
    if (now.unsent == 0) return DataFlow::Acknowledged;
    // Unread on the server's side: its window narrower than it was.
    if (now.peerWindow >= 0 && now.peerWindow < widest) return DataFlow::Stalled;
    return DataFlow::Unknown;
  };
  if (ReadReply(Deadline(), false, flow)) {
    data.Close();
    putReport_.finalCode = lastReply_.code;
    if (!Expect("STOR", 0)) return false;
    // The reply is for the whole file: every byte arrived.
    ReportProgress(putReport_.fileBytes, putReport_.acknowledgedKnown);
    return true;
  }
  return GiveUpTransfer(data);
}

bool FtpClient::GiveUpTransfer(TcpConnection& data) {
  ReportProgress(data);
  data.Abort();
  const std::string why = errorText_;
  // The final reply comes also after a reset, and keeps the conversation in step. Some servers
  // take any end of the data connection for the end of the file and say they stored it: the
  // caller learns so from LastPut, and decides what the part under the name is worth.
  if (control_.IsOpen() && ReadReply(Deadline(), false)) putReport_.finalCode = lastReply_.code;
  // The reason the transfer ended stays the call's failure.
  errorText_ = why;
  return false;
}

bool FtpClient::Put() {
  BusyGuard guard(*this);
  putReport_ = FtpPutReport();
  if (!Ready(guard) || !CheckRemoteName("STOR")) return false;
  // The file is opened before the server hears of it, so that a missing file never replaces
  // the remote one with an empty file.
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(NativePath(localFileName).c_str(), "rb"),
                                                             std::fclose);
  if (!file)
    return FailShown("Cannot open the local file \"" + localFileName + "\": " + std::strerror(errno));
  const FileInfo info = GetFileInfo(NativePath(localFileName));
  putReport_.fileBytes = info.exists ? info.size : -1;
  TcpConnection data;
  if (!OpenDataConnection(data) || !Command("STOR", hostFileName, true)) return false;
  if (lastReply_.code >= 200) {  // a final reply at once: nothing is sent
    putReport_.finalCode = lastReply_.code;
    return Expect("STOR", 150);
  }
  putReport_.started = true;
  if (events.readyToTransmit) events.readyToTransmit();
  // A transfer that fails, however far it got, ends with a reset: the normal end of the data
  // connection is the end of the file to the server.
  return SendFile(data, file.get()) ? AwaitStored(data) : GiveUpTransfer(data);
}

}  // namespace platform
