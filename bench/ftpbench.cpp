// ftpbench: the uploader's speed against the line's. The same bytes go once through the FTP
// client (PASV, STOR, the file from disk, the final reply) to a server of the program's own on
// 127.0.0.1, and once through a plain socket to a reader that takes them the same way; the
// client may take at most 1.5 times as long (median of the runs). Exit code 1 when it takes
// longer.
//
//   ftpbench [megabytes [runs]]             default 20 MB, 7 runs
//   ftpbench --server host port user [megabytes]
//                                           one upload to that server, timed (against the time
//                                           of another client such as curl -T); the password
//                                           comes from FTPBENCH_PASSWORD, since a command line
//                                           is open to every user of the machine
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/ftp.h"
#include "platform/testscriptedftpserver.h"

namespace {

using Clock = std::chrono::steady_clock;
using platform::ScriptedFtpServer;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// One upload of localFile by the client; the seconds it took, or -1 when it failed.
double Upload(platform::FtpClient& client, const std::string& localFile) {
  client.localFileName = localFile;
  client.hostFileName = "bench.bin";
  if (!client.Connect() || !client.TypeSet()) return -1;
  const auto start = Clock::now();
  const bool ok = client.Put();
  const double took = Seconds(Clock::now() - start);
  client.Quit();
  return ok ? took : -1;
}

// The bytes through a blocking socket of the system's defaults, as any program sends them.
void SendPlain(const std::string& port, std::string_view bytes) {
  namespace t = platform::testing;
  t::StartSockets();
  const t::Socket s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(std::stoi(port)));
  if (s == t::kNoSocket || ::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return;
  while (!bytes.empty()) {
    const auto n = ::send(s, bytes.data(), static_cast<int>(std::min<size_t>(bytes.size(), 1 << 20)), t::kSendFlags);
    if (n <= 0) break;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  t::CloseSocket(s);
}

int AgainstServer(char** argv, size_t megabytes) {
  const std::string local = (std::filesystem::temp_directory_path() / "zor-ftpbench.bin").string();
  platform::WriteFileBytes(local, platform::NumberedBytes(megabytes << 20));
  platform::FtpClient client;
  client.hostName = argv[2];
  client.port = argv[3];
  client.userName = argv[4];
  const char* password = std::getenv("FTPBENCH_PASSWORD");
  client.password = password ? password : "";
  client.events.error = [](const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); };
  const auto start = Clock::now();
  const double took = Upload(client, local);
  const double session = Seconds(Clock::now() - start);
  std::filesystem::remove(local);
  if (took < 0) return 1;
  std::printf("upload of %zu MB to %s port %s: STOR %.3f s, the whole session (login to QUIT) %.3f s\n", megabytes,
              argv[2], argv[3], took, session);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 5 && std::string(argv[1]) == "--server")
    return AgainstServer(argv, argc >= 6 ? static_cast<size_t>(std::atoi(argv[5])) : 50);
  const size_t megabytes = argc >= 2 ? static_cast<size_t>(std::atoi(argv[1])) : 20;
  const int runs = argc >= 3 ? std::max(1, std::atoi(argv[2])) : 7;
  const std::string bytes = platform::NumberedBytes(megabytes << 20);
  const std::string local = (std::filesystem::temp_directory_path() / "zor-ftpbench.bin").string();
  platform::WriteFileBytes(local, bytes);

  // The server stores what STOR brings; its reader is the one the plain socket meets too.
  std::atomic<size_t> stored{0};
  ScriptedFtpServer::Script script;
  script.answers["STOR"] = [&](ScriptedFtpServer::Peer& p, const std::string&) {
    std::string got;
    got.reserve(bytes.size());
    if (!p.Send("150 send it\r\n") || !p.ReceiveData(got)) return false;
    stored = got == bytes ? got.size() : 0;
    return p.Send("226 stored\r\n");
  };
  ScriptedFtpServer server(std::move(script));

  std::vector<double> client, plain;
  for (int run = 0; run < runs; ++run) {
    platform::FtpClient ftp;
    ftp.hostName = "127.0.0.1";
    ftp.port = server.Port();
    ftp.userName = "bench";
    ftp.password = "bench";
    stored = 0;
    const double took = Upload(ftp, local);
    if (took < 0 || stored != bytes.size()) {
      std::fprintf(stderr, "the upload failed: %s\n", ftp.ErrorText().c_str());
      return 1;
    }
    client.push_back(took);

    // The plain socket: a data connection of the same server's kind, the bytes sent whole.
    platform::LoopbackSocket listener(true);
    std::string got;
    got.reserve(bytes.size());
    std::thread reader([&] {
      const platform::testing::Socket s = listener.Accept(20000);
      if (s == platform::testing::kNoSocket) return;
      // The server's own reader, with the receive buffer of its data connections.
      const int buffer = 64 * 1024;
      ::setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&buffer), sizeof buffer);
      ScriptedFtpServer::Peer(server, platform::testing::kNoSocket).ReadData(s, got);
    });
    const auto start = Clock::now();
    SendPlain(listener.Port(), platform::ReadFileBytes(local));
    reader.join();
    plain.push_back(Seconds(Clock::now() - start));
    if (got != bytes) {
      std::fprintf(stderr, "the plain socket lost bytes\n");
      return 1;
    }
  }
  std::filesystem::remove(local);
  const double ratio = Median(client) / Median(plain);
  std::printf("%zu MB, %d runs: uploader median %.3f s (fastest %.3f), plain socket median %.3f s (fastest %.3f), "
              "ratio %.2f (target <= 1.5)\n",
              megabytes, runs, Median(client), *std::min_element(client.begin(), client.end()), Median(plain),
              *std::min_element(plain.begin(), plain.end()), ratio);
  return ratio <= 1.5 ? 0 : 1;
}
