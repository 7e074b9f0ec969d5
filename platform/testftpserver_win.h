#pragma once
// Windows part of testftpserver.h. The tests run under wine, which starts the Linux program
// python3 given by its path on drive Z:, but such a process is detached from the test: its exit
// code and standard output cannot be relied on, and it does not end with the test. So the server
// writes its port into a file of its folder, and lives while another file there exists: the test
// removes that file when it stops the server, and when the test dies the server ends by itself
// after its maximum lifetime. Paths the server opens are given as Unix paths.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/windows_api.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/strings.h"
#include "platform/winerror.h"

namespace platform::testing {

using Socket = SOCKET;
inline constexpr Socket kNoSocket = INVALID_SOCKET;
inline constexpr int kSendFlags = 0;
// Winsock is started once per process and stays up until it ends.
inline void StartSockets() {
  static const bool started = [] {
    WSADATA data;
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started) throw std::runtime_error("WSAStartup failed");
}
inline void CloseSocket(Socket s) { ::closesocket(s); }
inline bool WaitReadable(Socket s, int ms) {
  WSAPOLLFD p{s, POLLRDNORM, 0};
  return ::WSAPoll(&p, 1, ms) > 0;
}
inline bool WaitWritable(Socket s, int ms) {
  WSAPOLLFD p{s, POLLWRNORM, 0};
  return ::WSAPoll(&p, 1, ms) > 0;
}
// True once the peer has reset the connection (or it broke), unread bytes or not.
inline bool HungUp(Socket s) {
  WSAPOLLFD p{s, POLLRDNORM, 0};
  return ::WSAPoll(&p, 1, 0) > 0 && (p.revents & (POLLERR | POLLHUP)) != 0;
}

// What the system says when nobody listens at a port.
inline std::string ConnectionRefusedReason() { return WindowsErrorText(WSAECONNREFUSED); }

// The path under which the server opens path: under wine, the Unix path of the machine; on
// Windows itself, path.
inline std::string ServerPath(const std::string& path) {
  using ToUnix = char*(CDECL*)(const WCHAR*);
  static const auto toUnix = reinterpret_cast<ToUnix>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (!toUnix) return path;
  std::wstring wide(path.size() + 1, L'\0');
  const int n = ::MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
  if (n <= 0) throw std::runtime_error("cannot convert the path " + path);
  char* unixPath = toUnix(wide.c_str());
  if (!unixPath) throw std::runtime_error("wine has no Unix path for " + path);
  std::string out = unixPath;
  ::HeapFree(::GetProcessHeap(), 0, unixPath);
  return out;
}

class ServerProcess {
 public:
  ServerProcess() = default;
  ~ServerProcess() { Stop(); }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // Starts the command line (the program first) with two more arguments, the port file and the
  // file that keeps the server alive, both in folder, and returns the port that the server
  // writes.
  std::string Start(const std::string& folder, std::vector<std::string> commandLine) {
    const std::string portFile = folder + "\\port";
    aliveFile_ = folder + "\\alive";
    WriteFileBytes(aliveFile_, "");
    commandLine.push_back(ServerPath(portFile));
    commandLine.push_back(ServerPath(aliveFile_));
    Launch(commandLine);
    // Starting python and its library takes a moment; a busy machine may need many.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!FileExists(portFile)) {
      if (std::chrono::steady_clock::now() > deadline)
        throw std::runtime_error("the FTP test server did not start (is python3-pyftpdlib installed?)");
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const std::string line = Trim(ReadFileBytes(portFile));
    if (line.rfind("PORT ", 0) != 0) throw std::runtime_error("the FTP test server did not start: " + line);
    return line.substr(5);
  }

  // The server ends within a moment.
  void Stop() {
    if (!aliveFile_.empty()) ::DeleteFileA(aliveFile_.c_str());
    aliveFile_.clear();
  }

 private:
  // The server must hold open no pipe of the test's, since it may outlive the test by a moment:
  // its standard handles are the null device. (Wine hands a Unix program the test's own
  // standard error all the same; the server lets go of that itself.)
  static void Launch(const std::vector<std::string>& commandLine) {
    std::string program = commandLine[0];
    std::replace(program.begin(), program.end(), '/', '\\');
    std::string line;
    for (const std::string& a : commandLine) line += (line.empty() ? "" : " ") + QuotedArgument(a);
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE null = ::CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                OPEN_EXISTING, 0, nullptr);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = startup.hStdOutput = startup.hStdError = null;
    PROCESS_INFORMATION process{};
    const BOOL started = ::CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                          nullptr, nullptr, &startup, &process);
    const std::string why = started ? "" : WindowsErrorText();
    if (null != INVALID_HANDLE_VALUE) ::CloseHandle(null);
    if (!started) throw std::runtime_error("cannot start " + program + ": " + why);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
  }

  std::string aliveFile_;
};

}  // namespace platform::testing
