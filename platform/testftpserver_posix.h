#pragma once
// POSIX part of testftpserver.h: the server is a child process that announces its port on its
// standard output and ends when its standard input closes, which happens when the test process
// ends however it ends.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace platform::testing {

using Socket = int;
inline constexpr Socket kNoSocket = -1;
// A peer that has gone must not end the test with SIGPIPE.
inline constexpr int kSendFlags = MSG_NOSIGNAL;
inline void StartSockets() {}
inline void CloseSocket(Socket s) { ::close(s); }
inline bool WaitReadable(Socket s, int ms) {
  pollfd p{s, POLLIN, 0};
  return ::poll(&p, 1, ms) > 0;
}
inline bool WaitWritable(Socket s, int ms) {
  pollfd p{s, POLLOUT, 0};
  return ::poll(&p, 1, ms) > 0;
}
// True once the peer has reset the connection (or it broke), unread bytes or not.
inline bool HungUp(Socket s) {
  pollfd p{s, 0, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLERR | POLLHUP)) != 0;
}

// What the system says when nobody listens at a port.
inline std::string ConnectionRefusedReason() { return "Connection refused"; }

// The path under which the server opens path.
inline std::string ServerPath(const std::string& path) { return path; }

class ServerProcess {
 public:
  ServerProcess() = default;
  ~ServerProcess() { Stop(); }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // Starts the command line (the program first) and returns the port from the server's first
  // line, "PORT <n>". The folder is the server's own; this form keeps nothing in it.
  std::string Start(const std::string& /*folder*/, std::vector<std::string> commandLine) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("cannot create pipes");
    if (::pipe2(out, O_CLOEXEC) != 0) {
      ::close(in[0]);
      ::close(in[1]);
      throw std::runtime_error("cannot create pipes");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<char*> argv;
    for (std::string& a : commandLine) argv.push_back(a.data());
    argv.push_back(nullptr);
    int r = ::posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    toServer_ = in[1];
    if (r != 0) {
      pid_ = 0;
      ::close(out[0]);
      throw std::runtime_error("cannot start " + commandLine[0]);
    }
    // Nothing at all means the server could not start.
    std::string line;
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    if (line.rfind("PORT ", 0) != 0)
      throw std::runtime_error("the FTP test server did not start (is python3-pyftpdlib installed?)");
    return line.substr(5);
  }

  void Stop() {
    if (toServer_ >= 0) ::close(toServer_);
    toServer_ = -1;
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status;
    ::waitpid(pid_, &status, 0);
    pid_ = 0;
  }

 private:
  pid_t pid_ = 0;
  int toServer_ = -1;
};

}  // namespace platform::testing
