// The TCP_INFO counters are declared for Windows 10 1703 on; where the system is older (or wine
// lacks them) the query fails at run time and Queued says it cannot tell.
#if !defined(NTDDI_VERSION)
#define NTDDI_VERSION 0x0A000003
#endif
#include "platform/tcp.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <mstcpip.h>

#include <algorithm>
#include <chrono>

#include "platform/errors.h"
#include "platform/winerror.h"

// Winsock, used as tcp_posix.cpp uses sockets: non-blocking, every wait in short slices with the
// idle hook between them.
namespace platform {

namespace {

constexpr int kSliceMs = 50;

using Clock = std::chrono::steady_clock;

// Winsock is started once per process and stays up until it ends.
void StartWinsock() {
  static const bool started = [] {
    WSADATA data;
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started) throw NetError("The network is not available (WSAStartup failed)");
}

SOCKET Socket(std::intptr_t fd) { return static_cast<SOCKET>(fd); }

std::string LastError() { return WindowsErrorText(static_cast<unsigned long>(::WSAGetLastError())); }

bool WouldBlock() {
  const int e = ::WSAGetLastError();
  return e == WSAEWOULDBLOCK || e == WSAEINPROGRESS;
}

bool WaitReady(SOCKET s, short events, int timeoutSeconds, const IdleHook& idle) {
  const auto deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
  for (;;) {
    WSAPOLLFD p{s, events, 0};
    int r = ::WSAPoll(&p, 1, kSliceMs);
    if (r != 0) return true;  // errors and hang-ups show up in the call that follows
    if (Clock::now() >= deadline) return false;
    if (idle) idle();
  }
}

// The error of a connect that has ended; 0 when it succeeded.
int ConnectError(SOCKET s) {
  int error = 0;
  int len = sizeof error;
  if (::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &len) != 0) return ::WSAGetLastError();
  return error;
}

// Waits for a non-blocking connect to end: writable when it succeeded, in the except set when it
// failed. WSAPoll is no use here: before Windows 10 2004 it never reports a refused connect, which
// would then wait out the whole time-out; select has always reported it.
bool WaitConnected(SOCKET s, int timeoutSeconds, const IdleHook& idle) {
  const auto deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
  for (;;) {
    fd_set writable, failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(s, &writable);
    FD_SET(s, &failed);
    timeval slice{0, kSliceMs * 1000};
    if (::select(0, nullptr, &writable, &failed, &slice) != 0) return true;  // SO_ERROR tells which
    // A connect refused at once may already have its error while select still waits.
    if (ConnectError(s) != 0) return true;
    if (Clock::now() >= deadline) return false;
    if (idle) idle();
  }
}

std::string ConnectOne(SOCKET s, const addrinfo* ai, int timeoutSeconds, const IdleHook& idle) {
  if (::connect(s, ai->ai_addr, static_cast<int>(ai->ai_addrlen)) == 0) return "";
  if (!WouldBlock()) return LastError();
  if (!WaitConnected(s, timeoutSeconds, idle)) return "no answer within " + TimeoutText(timeoutSeconds);
  const int error = ConnectError(s);
  return error == 0 ? "" : WindowsErrorText(static_cast<unsigned long>(error));
}

// The counters of SIO_TCP_INFO for s; false where the system has none (before Windows 10 1703,
// and under wine).
bool TcpInfo(SOCKET s, TCP_INFO_v0& info) {
  DWORD version = 0;
  DWORD size = 0;
  return ::WSAIoctl(s, SIO_TCP_INFO, &version, sizeof version, &info, sizeof info, &size, nullptr, nullptr) == 0 &&
         size >= sizeof info;
}

// Whether SIO_TCP_INFO counts what it should, tried once per process on a connection of its own
// over the loopback: bytes sent and read at the other end must show as sent and no longer in
// flight. Where it does not, the counters are not used and a sender keeps its buffer small.
bool TcpInfoWorks() {
  static const bool works = [] {
    const SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    SOCKET client = INVALID_SOCKET, server = INVALID_SOCKET;
    bool ok = false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int len = sizeof addr;
    if (listener != INVALID_SOCKET && ::bind(listener, reinterpret_cast<sockaddr*>(&addr), len) == 0 &&
        ::listen(listener, 1) == 0 && ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
      client = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
      if (client != INVALID_SOCKET && ::connect(client, reinterpret_cast<sockaddr*>(&addr), len) == 0)
        server = ::accept(listener, nullptr, nullptr);
    }
    TCP_INFO_v0 info{};
    const DWORD waitMs = 2000;  // a check that cannot hang: the sockets block
    if (server != INVALID_SOCKET)
      ::setsockopt(server, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&waitMs), sizeof waitMs);
    if (server != INVALID_SOCKET && TcpInfo(client, info)) {
      const char bytes[1000] = {};
      char got[sizeof bytes];
      int read = 0;
      if (::send(client, bytes, sizeof bytes, 0) == static_cast<int>(sizeof bytes)) {
        while (read < static_cast<int>(sizeof bytes)) {
          const int n = ::recv(server, got, sizeof got, 0);
          if (n <= 0) break;
          read += n;
        }
      }
      // The acknowledgement follows the read at once on the loopback; a moment allowed for it.
      for (int i = 0; i < 50 && read == static_cast<int>(sizeof bytes) && !ok; ++i) {
        ok = TcpInfo(client, info) && info.BytesOut >= sizeof bytes && info.BytesInFlight == 0 &&
             info.SndWnd > 0;
        if (!ok) ::Sleep(10);
      }
    }
    for (SOCKET s : {server, client, listener})
      if (s != INVALID_SOCKET) ::closesocket(s);
    return ok;
  }();
  return works;
}

}  // namespace

void TcpConnection::Connect(const std::string& host, const std::string& port, int timeoutSeconds,
                            const IdleHook& idle) {
  Close();
  StartWinsock();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  // getaddrinfo takes an empty name for all addresses of this machine; an unset host is no host
  // (as on POSIX), so that a missing setting never makes a connection to this machine.
  int r = host.empty() ? WSAHOST_NOT_FOUND : ::getaddrinfo(host.c_str(), port.c_str(), &hints, &list);
  if (r != 0)
    throw NetError("Cannot find host \"" + host + "\" port \"" + port + "\": " +
                   WindowsErrorText(static_cast<unsigned long>(r)));
  std::string why = "no address";
  for (const addrinfo* ai = list; ai; ai = ai->ai_next) {
    SOCKET s = ::socket(ai->ai_family, ai->ai_socktype, ai->ai_protocol);
    if (s == INVALID_SOCKET) {
      why = LastError();
      continue;
    }
    u_long nonBlocking = 1;
    ::ioctlsocket(s, FIONBIO, &nonBlocking);
    why = ConnectOne(s, ai, timeoutSeconds, idle);
    if (why.empty()) {
      fd_ = static_cast<std::intptr_t>(s);
      break;
    }
    ::closesocket(s);
  }
  ::freeaddrinfo(list);
  if (fd_ < 0) throw NetError("Cannot connect to " + host + " port " + port + ": " + why);
}

void TcpConnection::SendAll(std::string_view bytes, int timeoutSeconds, const IdleHook& idle) {
  if (fd_ < 0) throw NetError("Not connected");
  while (!bytes.empty()) {
    const int chunk = static_cast<int>(std::min<size_t>(bytes.size(), 1 << 20));
    int n = ::send(Socket(fd_), bytes.data(), chunk, 0);
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      handed_ += n;
      continue;
    }
    if (n < 0 && WouldBlock()) {
      if (!WaitReady(Socket(fd_), POLLWRNORM, timeoutSeconds, idle)) throw SendStalledError(StalledSendText(timeoutSeconds));
      continue;
    }
    throw NetError("Sending failed: " + LastError());
  }
}

size_t TcpConnection::Receive(char* buffer, size_t size, int timeoutSeconds, const IdleHook& idle) {
  if (fd_ < 0) throw NetError("Not connected");
  for (;;) {
    int n = ::recv(Socket(fd_), buffer, static_cast<int>(std::min<size_t>(size, 1 << 20)), 0);
    if (n >= 0) return static_cast<size_t>(n);
    if (WouldBlock()) {
      if (!WaitReady(Socket(fd_), POLLRDNORM, timeoutSeconds, idle))
        throw NetError("No answer within " + TimeoutText(timeoutSeconds));
      continue;
    }
    throw NetError("Receiving failed: " + LastError());
  }
}

TcpConnection::SendQueue TcpConnection::Queued() const {
  SendQueue queue;
  TCP_INFO_v0 info{};
  if (fd_ < 0 || !TcpInfoWorks() || !TcpInfo(Socket(fd_), info)) return queue;
  // What the peer has acknowledged is what went out less what is still in flight.
  const int64_t taken = static_cast<int64_t>(info.BytesOut) - static_cast<int64_t>(info.BytesInFlight);
  queue.unsent = std::max<int64_t>(handed_ - taken, 0);
  queue.peerWindow = info.SndWnd;
  return queue;
}

void TcpConnection::LimitSendBuffer(int bytes) {
  if (fd_ >= 0) ::setsockopt(Socket(fd_), SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&bytes), sizeof bytes);
}

void TcpConnection::ShutdownSending() {
  if (fd_ >= 0) ::shutdown(Socket(fd_), SD_SEND);
}

void TcpConnection::Close() {
  if (fd_ >= 0) ::closesocket(Socket(fd_));
  fd_ = -1;
  handed_ = 0;
}

void TcpConnection::Abort() {
  if (fd_ >= 0) {
    const linger reset{1, 0};
    ::setsockopt(Socket(fd_), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&reset), sizeof reset);
  }
  Close();
}

std::string TcpConnection::PeerAddress() const {
  sockaddr_storage addr{};
  int len = sizeof addr;
  if (fd_ < 0 || ::getpeername(Socket(fd_), reinterpret_cast<sockaddr*>(&addr), &len) != 0) return "";
  char text[INET6_ADDRSTRLEN] = "";
  if (addr.ss_family == AF_INET)
    ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&addr)->sin_addr, text, sizeof text);
  else if (addr.ss_family == AF_INET6)
    ::inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&addr)->sin6_addr, text, sizeof text);
  return text;
}

bool TcpConnection::IsIPv6() const {
  sockaddr_storage addr{};
  int len = sizeof addr;
  return fd_ >= 0 && ::getpeername(Socket(fd_), reinterpret_cast<sockaddr*>(&addr), &len) == 0 &&
         addr.ss_family == AF_INET6;
}

}  // namespace platform
