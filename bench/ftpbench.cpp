// ftpbench: the uploader's speed against the line's. The same bytes go once through the FTP
// client (PASV, STOR, the file from disk, the final reply) to a server of the program's own on
// 127.0.0.1, once through the plug-in's whole upload (login, the temporary STOR, SIZE, RNFR and
// RNTO, QUIT), and once through a plain socket to a reader that takes them the same way; the
// client's STOR and the whole upload may each take at most 1.5 times as long as the socket
// (median of the runs). Exit code 1 when one takes longer.
//
//   ftpbench [megabytes [runs]]             default 20 MB, 7 runs
//   ftpbench --server host port user [megabytes]
//                                           one STOR and one whole upload of the plug-in to that
//                                           server, timed (against the time of another client
//                                           such as curl -T); the password comes from
//                                           FTPBENCH_PASSWORD, since a command line is open to
//                                           every user of the machine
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
#include "plugins/pelican/ftpupload.h"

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

// A window that shows nothing; the last status line kept.
class QuietStatus : public pelican::UploadStatus {
 public:
  void ShowStatus(const std::string& text) override { last = text; }
  void SetProgressMax(int64_t) override {}
  void SetProgressPosition(int64_t) override {}
  void SendDebug(const std::string&) override {}
  std::string last;
};

// One whole upload of the plug-in, from the login to QUIT; the seconds it took, or -1 when the
// server does not hold the new file afterwards.
double WholeUpload(pelican::PelicanSettings settings, const std::string& localFile, const std::string& folder) {
  QuietStatus status;
  settings.UploadFolders = {folder};
  pelican::FtpUploader uploader(std::move(settings), status);
  uploader.OpenDialogue(localFile, folder);
  const auto start = Clock::now();
  uploader.Upload();
  const double took = Seconds(Clock::now() - start);
  if (status.last.rfind("Uploaded", 0) != 0) {
    std::fprintf(stderr, "the whole upload failed: %s\n", status.last.c_str());
    return -1;
  }
  return took;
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
  pelican::PelicanSettings settings;
  settings.FtpHost = client.hostName;
  settings.FtpPort = client.port;
  settings.FtpUser = client.userName;
  settings.FtpPassword = client.password;
  // The plug-in's folder below the login folder: "dialogue/" + FTPBENCH_FOLDER (default "bench").
  const char* folder = std::getenv("FTPBENCH_FOLDER");
  const double whole = WholeUpload(settings, local, folder ? folder : "bench");
  std::filesystem::remove(local);
  if (took < 0 || whole < 0) return 1;
  std::printf("upload of %zu MB to %s port %s: STOR %.3f s, the whole session (login to QUIT) %.3f s, "
              "the plug-in's whole upload (temporary, SIZE, rename) %.3f s\n",
              megabytes, argv[2], argv[3], took, session, whole);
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
  ScriptedFtpServer* self = nullptr;
  script.answers["STOR"] = [&](ScriptedFtpServer::Peer& p, const std::string& name) {
    std::string got;
    got.reserve(bytes.size());
    if (!p.Send("150 send it\r\n") || !p.ReceiveData(got)) return false;
    stored = got == bytes ? got.size() : 0;
    self->PutFile(name, std::move(got));  // for the SIZE and the rename of the whole upload
    return p.Send("226 stored\r\n");
  };
  ScriptedFtpServer server(std::move(script));
  self = &server;

  std::vector<double> client, whole, plain;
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

    // The plug-in's whole upload: the temporary name, its SIZE and the rename on top.
    pelican::PelicanSettings settings;
    settings.FtpHost = "127.0.0.1";
    settings.FtpPort = server.Port();
    settings.FtpUser = settings.FtpPassword = "bench";
    stored = 0;
    const double wholeTook = WholeUpload(settings, local, "bench");
    if (wholeTook < 0 || stored != bytes.size()) return 1;
    whole.push_back(wholeTook);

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
  const double wholeRatio = Median(whole) / Median(plain);
  std::printf("%zu MB, %d runs: uploader median %.3f s (fastest %.3f), the plug-in's whole upload median %.3f s "
              "(fastest %.3f), plain socket median %.3f s (fastest %.3f), ratios %.2f and %.2f (target <= 1.5)\n",
              megabytes, runs, Median(client), *std::min_element(client.begin(), client.end()), Median(whole),
              *std::min_element(whole.begin(), whole.end()), Median(plain),
              *std::min_element(plain.begin(), plain.end()), ratio, wholeRatio);
  return ratio <= 1.5 && wholeRatio <= 1.5 ? 0 : 1;
}
