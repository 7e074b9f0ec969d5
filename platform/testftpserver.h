#pragma once
// For tests: a real FTP server (pyftpdlib) on 127.0.0.1 at a free port, serving a temporary root
// folder of its own with one user. It is stopped, and its folder removed, when the object goes;
// it also ends by itself when the test process dies, because its standard input closes.
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>
#include "platform/testsupport.h"

extern char** environ;

namespace platform {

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
    std::filesystem::create_directories(root_);
    Start();
  }
  ~TestFtpServer() {
    if (pid_ > 0) {
      ::close(toServer_);
      ::kill(pid_, SIGTERM);
      int status;
      ::waitpid(pid_, &status, 0);
    }
    std::error_code ec;
    std::filesystem::remove_all(base_, ec);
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
  static std::string UnusedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      throw std::runtime_error("cannot find a free port");
    ::close(fd);
    return std::to_string(ntohs(addr.sin_port));
  }

 private:
  static std::string Python() {
    // The Debian package installs the library for the system's interpreter.
    return ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
  }

  void Start() {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
      throw std::runtime_error("cannot create pipes");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::string python = Python();
    std::string script = std::string(ZOR_SOURCE_DIR) + "/platform/testdata/ftpserver.py";
    std::vector<std::string> args = {python, script, root_, kUser, kPassword};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int r = ::posix_spawnp(&pid_, python.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    toServer_ = in[1];
    if (r != 0) {
      pid_ = 0;
      ::close(out[0]);
      throw std::runtime_error("cannot start " + python);
    }
    // The first line is "PORT <n>"; nothing at all means the server could not start.
    std::string line;
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    if (line.rfind("PORT ", 0) != 0)
      throw std::runtime_error("the FTP test server did not start (is python3-pyftpdlib installed?)");
    port_ = line.substr(5);
  }

  std::string base_, root_, port_;
  pid_t pid_ = 0;
  int toServer_ = -1;
};

}  // namespace platform
