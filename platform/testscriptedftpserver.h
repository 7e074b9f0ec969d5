#pragma once
// For tests: an FTP server of the test's own on 127.0.0.1 that behaves as the test's script says:
// a greeting that never ends, one preliminary reply after another, a huge refusal, a server that
// takes the file slowly. It serves one connection after another on a thread of its own until the
// object goes; what the script does not answer gets the plain answers of a server that accepts
// everything, on one folder of files it keeps in memory (folders are not told apart).
#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/testftpserver.h"

namespace platform {

class ScriptedFtpServer {
 public:
  // One client's connection, as the script sees it.
  class Peer {
   public:
    Peer(ScriptedFtpServer& server, testing::Socket socket) : server_(server), socket_(socket) {}

    // Sends the bytes; false once the client has gone or the server stops.
    bool Send(std::string_view bytes) { return SendOn(socket_, bytes); }
    // A line the client sent, without its line end; false when none came within ms, or the
    // client went, or the server stops.
    bool ReadLine(std::string& line, int ms = 20000) {
      line.clear();
      const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
      for (;;) {
        if (server_.stop_ || Clock::now() >= deadline) return false;
        if (!testing::WaitReadable(socket_, kSliceMs)) continue;
        char c;
        if (::recv(socket_, &c, 1, 0) != 1) return false;
        if (c == '\n') break;
        line += c;
      }
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return true;
    }
    // Waits ms milliseconds, less when the server stops; false when it stops.
    bool Pause(int ms) {
      const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
      while (!server_.stop_ && Clock::now() < deadline)
        std::this_thread::sleep_for(std::min<Clock::duration>(deadline - Clock::now(), std::chrono::milliseconds(kSliceMs)));
      return !server_.stop_;
    }
    // Passive mode: opens a data port and sends its 227 reply.
    bool OpenPassive() {
      data_ = std::make_unique<LoopbackSocket>(true);
      const int port = std::stoi(data_->Port());
      return Send("227 Entering Passive Mode (127,0,0,1," + std::to_string(port / 256) + "," +
                  std::to_string(port % 256) + ")\r\n");
    }
    // Takes the data connection of the last OpenPassive, its receive buffer about piece bytes: a
    // small one keeps the client's sending waiting for this reader. kNoSocket when it never came
    // or the server stops.
    testing::Socket TakeData(size_t piece = 64 * 1024) {
      if (!data_) return testing::kNoSocket;
      testing::Socket peer = testing::kNoSocket;
      for (int waited = 0; peer == testing::kNoSocket && waited < 20000 && !server_.stop_; waited += kSliceMs)
        peer = data_->Accept(kSliceMs);
      data_.reset();
      if (peer == testing::kNoSocket) return peer;
      const int buffer = static_cast<int>(piece);
      ::setsockopt(peer, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&buffer), sizeof buffer);
      return peer;
    }
    // How the client ended a data connection.
    enum class DataEnd { Closed, Reset, Stopped };
    // Reads what comes on a data connection, at most piece bytes at a time with a pause of
    // pauseMs after each, until the client ends it, then closes it. After stallAfter bytes it
    // reads nothing more until the client resets the connection (or 20 seconds pass).
    DataEnd ReadData(testing::Socket peer, std::string& bytes, size_t piece = 64 * 1024, int pauseMs = 0,
                     size_t stallAfter = SIZE_MAX) {
      std::string chunk(piece, '\0');
      DataEnd end = DataEnd::Stopped;
      // A connection that broke while its bytes waited unread was reset: the client's normal end
      // comes after them. (Wine reports such a reset to the poll alone, and an end to the read.)
      bool broke = false;
      while (!server_.stop_) {
        if (bytes.size() >= stallAfter) {
          for (int waited = 0; waited < 20000 && !broke && Pause(kSliceMs); waited += kSliceMs)
            broke = testing::HungUp(peer);
          stallAfter = SIZE_MAX;
        }
        if (!testing::WaitReadable(peer, kSliceMs)) continue;
        const size_t want = std::min(chunk.size(), stallAfter - bytes.size());
        const auto n = ::recv(peer, chunk.data(), static_cast<int>(want), 0);
        if (n <= 0) {
          end = n == 0 && !broke ? DataEnd::Closed : DataEnd::Reset;
          break;
        }
        bytes.append(chunk.data(), static_cast<size_t>(n));
        if (pauseMs > 0 && !Pause(pauseMs)) break;
      }
      testing::CloseSocket(peer);
      return end;
    }
    // TakeData and ReadData: the bytes of a data connection that the client ended the normal way;
    // false when it never came, was reset, or the server stops.
    bool ReceiveData(std::string& bytes, size_t piece = 64 * 1024, int pauseMs = 0) {
      bytes.clear();
      const testing::Socket peer = TakeData(piece);
      return peer != testing::kNoSocket && ReadData(peer, bytes, piece, pauseMs) == DataEnd::Closed;
    }

   private:
    friend class ScriptedFtpServer;
    bool SendOn(testing::Socket s, std::string_view bytes) {
      // In small pieces, each when there is room: a client that reads nothing never blocks the
      // server for longer than it runs.
      while (!bytes.empty()) {
        if (server_.stop_) return false;
        if (!testing::WaitWritable(s, kSliceMs)) continue;
        const int n = ::send(s, bytes.data(), static_cast<int>(std::min<size_t>(bytes.size(), 4096)), testing::kSendFlags);
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
        server_.sent_ += n;
      }
      return true;
    }

    ScriptedFtpServer& server_;
    testing::Socket socket_;
    std::unique_ptr<LoopbackSocket> data_;
  };

  // Answers a command, given its argument; false ends the connection.
  using Answer = std::function<bool(Peer&, const std::string& argument)>;
  struct Script {
    // Sends the greeting; false ends the connection. Unset: "220 scripted server ready".
    std::function<bool(Peer&)> greeting;
    // Answers by verb in place of the plain ones: USER 331, PASS 230, PWD 257 "/", TYPE 200,
    // CWD 250, PASV 227; STOR 150, the file read at once and kept under its name, then 226 (426
    // and nothing kept when the client reset the data connection); SIZE 213 and the kept file's
    // size or 550; DELE 250 or 550; RNFR 350 or 550, RNTO 250 (over a file of that name) or 503;
    // QUIT 221 and the end; 502 for anything else.
    std::map<std::string, Answer> answers;
  };

  explicit ScriptedFtpServer(Script script) : script_(std::move(script)) {
    thread_ = std::thread([this] { Run(); });
  }
  ~ScriptedFtpServer() {
    stop_ = true;
    thread_.join();
  }
  ScriptedFtpServer(const ScriptedFtpServer&) = delete;
  ScriptedFtpServer& operator=(const ScriptedFtpServer&) = delete;

  const std::string& Port() const { return listener_.Port(); }
  // The connections taken so far.
  int Connections() const { return connections_; }
  // Bytes sent to the clients so far, all connections together.
  int64_t BytesSent() const { return sent_; }
  // The file that the last plain STOR received.
  std::string Stored() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return stored_;
  }
  void Store(std::string bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    stored_ = std::move(bytes);
  }
  // The files the server keeps, by name.
  std::map<std::string, std::string> Files() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return files_;
  }
  void PutFile(const std::string& name, std::string bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    files_[name] = std::move(bytes);
  }
  // False when there was no such file.
  bool RemoveFile(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    return files_.erase(name) > 0;
  }
  // The size of a kept file; -1 when there is none.
  int64_t FileSize(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto file = files_.find(name);
    return file == files_.end() ? -1 : static_cast<int64_t>(file->second.size());
  }
  // Renames a kept file over any of the new name; false when there was none.
  bool RenameFile(const std::string& from, const std::string& to) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto file = files_.find(from);
    if (file == files_.end()) return false;
    std::string bytes = std::move(file->second);
    files_.erase(file);
    files_[to] = std::move(bytes);
    return true;
  }

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr int kSliceMs = 20;

  void Run() {
    while (!stop_) {
      testing::Socket s = listener_.Accept(kSliceMs);
      if (s == testing::kNoSocket) continue;
      ++connections_;
      Peer peer(*this, s);
      Converse(peer);
      testing::CloseSocket(s);
    }
  }

  void Converse(Peer& peer) {
    if (script_.greeting ? !script_.greeting(peer) : !peer.Send("220 scripted server ready\r\n")) return;
    std::string line;
    while (peer.ReadLine(line)) {
      const size_t blank = line.find(' ');
      std::string verb = line.substr(0, blank);
      for (char& c : verb) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      const std::string argument = blank == std::string::npos ? "" : line.substr(blank + 1);
      const auto answer = script_.answers.find(verb);
      if (!(answer != script_.answers.end() ? answer->second(peer, argument) : PlainAnswer(peer, verb, argument)))
        return;
    }
  }

  bool PlainAnswer(Peer& peer, const std::string& verb, const std::string& argument) {
    static const std::map<std::string, std::string> kPlain = {
        {"USER", "331 password please"}, {"PASS", "230 logged in"}, {"PWD", "257 \"/\" is the folder"},
        {"TYPE", "200 type set"},        {"CWD", "250 folder changed"},
    };
    if (verb == "PASV") return peer.OpenPassive();
    if (verb == "STOR") {
      std::string bytes;
      if (!peer.Send("150 send the file\r\n")) return false;
      const testing::Socket data = peer.TakeData();
      if (data == testing::kNoSocket) return false;
      if (peer.ReadData(data, bytes) != Peer::DataEnd::Closed) return peer.Send("426 transfer aborted\r\n");
      PutFile(argument, bytes);
      Store(std::move(bytes));
      return peer.Send("226 stored\r\n");
    }
    if (verb == "SIZE") {
      const int64_t size = FileSize(argument);
      return peer.Send(size < 0 ? "550 no such file\r\n" : "213 " + std::to_string(size) + "\r\n");
    }
    if (verb == "DELE") return peer.Send(RemoveFile(argument) ? "250 deleted\r\n" : "550 no such file\r\n");
    if (verb == "RNFR") {
      renameFrom_ = FileSize(argument) < 0 ? "" : argument;
      return peer.Send(renameFrom_.empty() ? "550 no such file\r\n" : "350 name the new one\r\n");
    }
    if (verb == "RNTO") {
      const bool renamed = !renameFrom_.empty() && RenameFile(renameFrom_, argument);
      renameFrom_.clear();
      return peer.Send(renamed ? "250 renamed\r\n" : "503 RNFR first\r\n");
    }
    if (verb == "QUIT") {
      peer.Send("221 bye\r\n");
      return false;
    }
    const auto plain = kPlain.find(verb);
    return peer.Send((plain != kPlain.end() ? plain->second : "502 not here") + "\r\n");
  }

  Script script_;
  LoopbackSocket listener_{true};
  std::atomic<bool> stop_{false};
  std::atomic<int64_t> sent_{0};
  std::atomic<int> connections_{0};
  mutable std::mutex mutex_;
  std::string stored_;
  std::map<std::string, std::string> files_;
  std::string renameFrom_;  // the name of the last RNFR; only the server's thread touches it
  std::thread thread_;
};

// A file's bytes of the given size: numbered lines, so that no shift of a piece of it matches.
inline std::string NumberedBytes(size_t size) {
  std::string bytes;
  for (int64_t i = 0; bytes.size() < size; ++i) bytes += std::to_string(i * 7919) + "\r\n";
  bytes.resize(size);
  return bytes;
}

}  // namespace platform
