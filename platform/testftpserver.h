#pragma once
// For tests: a real FTP server (pyftpdlib) on 127.0.0.1 at a free port, serving a temporary root
// folder of its own with one user. It is stopped, and its folder removed, when the object goes,
// and it never outlives the test process.
//
// How the server process is started and kept from outliving the test, the paths it is given, the few
// socket calls whose names differ, and the system's own reason texts are the per-system part:
// testing::ServerProcess and its neighbours in testftpserver_posix.h and testftpserver_win.h.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/testsupport.h"

#if defined(_WIN32)
#include "platform/testftpserver_win.h"
#else
#include "platform/testftpserver_posix.h"
#endif

namespace platform {

// A TCP socket bound to 127.0.0.1 at a port the system picks; closed when the object goes.
class LoopbackSocket {
 public:
  explicit LoopbackSocket(bool listening) {
    testing::StartSockets();
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (socket_ == testing::kNoSocket || ::bind(socket_, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
        (listening && ::listen(socket_, 1) != 0) ||
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      Close();
      throw std::runtime_error("cannot bind a socket on 127.0.0.1");
    }
    port_ = std::to_string(ntohs(addr.sin_port));
  }
  ~LoopbackSocket() { Close(); }
  LoopbackSocket(const LoopbackSocket&) = delete;
  LoopbackSocket& operator=(const LoopbackSocket&) = delete;

  const std::string& Port() const { return port_; }
  // The connection of a peer that came within ms milliseconds; kNoSocket when none came.
  testing::Socket Accept(int ms) {
    if (!testing::WaitReadable(socket_, ms)) return testing::kNoSocket;
    return ::accept(socket_, nullptr, nullptr);
  }
  void Close() {
    if (socket_ != testing::kNoSocket) testing::CloseSocket(socket_);
    socket_ = testing::kNoSocket;
  }

 private:
  testing::Socket socket_ = testing::kNoSocket;
  std::string port_;
};

class TestFtpServer {
 public:
  static constexpr const char* kUser = "zortest";
  static constexpr const char* kPassword = "s3cret-Pw";

  TestFtpServer() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zorftp.XXXXXX").string();
    if (!platform::testing::MakeTempFolder(pattern.data()))
      throw std::runtime_error("cannot create a temporary folder");
    base_ = pattern;
    root_ = base_ + "/root";
    try {
      std::filesystem::create_directories(root_);
      // The Debian package installs the library for the system's interpreter, which the build
      // names.
      const std::string script = std::string(ZOR_SOURCE_DIR) + "/platform/testdata/ftpserver.py";
      port_ = server_.Start(base_, {ZOR_TEST_PYTHON, testing::ServerPath(script), testing::ServerPath(root_),
                                    kUser, kPassword});
    } catch (...) {
      RemoveFolder();
      throw;
    }
  }
  ~TestFtpServer() {
    server_.Stop();
    RemoveFolder();
  }
  TestFtpServer(const TestFtpServer&) = delete;
  TestFtpServer& operator=(const TestFtpServer&) = delete;

  // The folder the user sees as "/".
  const std::string& Root() const { return root_; }
  // A folder beside the root for the test's own local files.
  std::string LocalFolder() const {
    std::string folder = base_ + "/local";
    std::filesystem::create_directories(folder);
    return folder;
  }
  const std::string& Port() const { return port_; }

  // A port on 127.0.0.1 where nobody listens: bound once, then released.
  static std::string UnusedPort() { return LoopbackSocket(false).Port(); }

 private:
  void RemoveFolder() {
    std::error_code ec;
    std::filesystem::remove_all(base_, ec);
  }

  std::string base_, root_, port_;
  testing::ServerProcess server_;
};

}  // namespace platform
