/*
 * Implements a TCP client connection over POSIX sockets. Connect resolves the host, tries each
 * address on a non-blocking socket and keeps the first one that connects in fd_. SendAll and
 * Receive loop on non-blocking calls; whenever the kernel would block, they wait in 50 ms poll
 * slices and run the idle hook between slices. fd_ is -1 while unconnected, and every other method
 * checks it first. handed_ counts the bytes the kernel has accepted, and Close resets it.
 */
#include "platform/tcp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/sockios.h>
#include <linux/tcp.h>
#endif

#include <cerrno>
#include <cstddef>
#include <chrono>
#include <cstring>

#include "platform/errors.h"

namespace platform {

namespace {

// How long one poll lasts before the idle hook runs again.
constexpr int kSliceMs = 50;

using Clock = std::chrono::steady_clock;

// Waits until fd is ready for events; false when the time-out passed first.
bool WaitReady(int fd, short events, int timeoutSeconds, const IdleHook& idle) {
  // The deadline is fixed once per wait. With a time-out of 0, one 50 ms slice still runs before
  // the function returns false.
  const auto deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
  for (;;) {
    pollfd p{fd, events, 0};
    int r = ::poll(&p, 1, kSliceMs);
    if (r > 0) return true;  // errors and hang-ups show up in the call that follows
    // Any poll error other than EINTR returns true, so the next send, recv or getsockopt reports
    // the real error; EINTR just retries the slice.
    if (r < 0 && errno != EINTR) return true;
    if (Clock::now() >= deadline) return false;
    if (idle) idle();
  }
}

// Connects one resolved address; the error text when it fails, empty on success.
std::string ConnectOne(int fd, const addrinfo* ai, int timeoutSeconds, const IdleHook& idle) {
  // A non-blocking connect normally fails with EINPROGRESS, which means the result comes after the
  // socket turns writable.
  if (::connect(fd, ai->ai_addr, ai->ai_addrlen) == 0) return "";
  if (errno != EINPROGRESS && errno != EINTR) return std::strerror(errno);
  if (!WaitReady(fd, POLLOUT, timeoutSeconds, idle))
    return "no answer within " + TimeoutText(timeoutSeconds);
  // Writability only means the connect has ended; SO_ERROR tells whether it succeeded, giving 0 or
  // a code such as ECONNREFUSED.
  int error = 0;
  socklen_t len = sizeof error;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0) return std::strerror(errno);
  return error == 0 ? "" : std::strerror(error);
}

}  // namespace

void TcpConnection::Connect(const std::string& host, const std::string& port, int timeoutSeconds,
                            const IdleHook& idle) {
  // Closing first leaves fd_ at -1, so after the loop fd_ < 0 means no address connected.
  Close();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  int r = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &list);
  if (r != 0)
    throw NetError("Cannot find host \"" + host + "\" port \"" + port + "\": " + ::gai_strerror(r));
  // Holds the reason from the most recent failed address, so the thrown message names only the
  // last failure.
  std::string why = "no address";
  for (const addrinfo* ai = list; ai; ai = ai->ai_next) {
    // Without SOCK_NONBLOCK, connect would block and the idle hook would never run.
    int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
    if (fd < 0) {
      why = std::strerror(errno);
      continue;
    }
    why = ConnectOne(fd, ai, timeoutSeconds, idle);
    if (why.empty()) {
      fd_ = fd;
      break;
    }
    ::close(fd);
  }
  ::freeaddrinfo(list);
  if (fd_ < 0) throw NetError("Cannot connect to " + host + " port " + port + ": " + why);
}

void TcpConnection::SendAll(std::string_view bytes, int timeoutSeconds, const IdleHook& idle) {
  if (fd_ < 0) throw NetError("Not connected");
  while (!bytes.empty()) {
    // With MSG_NOSIGNAL, a peer that has gone gives EPIPE here, thrown as NetError, instead of a
    // SIGPIPE that ends the process.
    ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      handed_ += n;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Each stall gets the full time-out on its own; the time-out does not bound the whole send.
      if (!WaitReady(fd_, POLLOUT, timeoutSeconds, idle)) throw SendStalledError(StalledSendText(timeoutSeconds));
      continue;
    }
    throw NetError(std::string("Sending failed: ") + std::strerror(errno));
  }
}

size_t TcpConnection::Receive(char* buffer, size_t size, int timeoutSeconds, const IdleHook& idle) {
  if (fd_ < 0) throw NetError("Not connected");
  for (;;) {
    ssize_t n = ::recv(fd_, buffer, size, 0);
    // A result of 0 means the peer closed its sending side, or that size was 0.
    if (n >= 0) return static_cast<size_t>(n);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!WaitReady(fd_, POLLIN, timeoutSeconds, idle))
        throw NetError("No answer within " + TimeoutText(timeoutSeconds));
      continue;
    }
    throw NetError(std::string("Receiving failed: ") + std::strerror(errno));
  }
}

TcpConnection::SendQueue TcpConnection::Queued() const {
  SendQueue queue;
#if defined(__linux__)
  // Linux counts what is queued and not yet acknowledged, and keeps the peer's window.
  int queued = 0;
  // SIOCOUTQ counts bytes still in the send queue and not yet acknowledged; on failure, unsent
  // keeps SendQueue's default.
  if (fd_ >= 0 && ::ioctl(static_cast<int>(fd_), SIOCOUTQ, &queued) == 0) queue.unsent = queued;
  tcp_info info{};
  socklen_t len = sizeof info;
  // The kernel may return a shorter tcp_info, so the window is read only when the returned length
  // covers tcpi_snd_wnd.
  if (fd_ >= 0 && ::getsockopt(static_cast<int>(fd_), IPPROTO_TCP, TCP_INFO, &info, &len) == 0 &&
      len >= offsetof(tcp_info, tcpi_snd_wnd) + sizeof info.tcpi_snd_wnd)
    queue.peerWindow = info.tcpi_snd_wnd;
#endif
  return queue;
}

void TcpConnection::LimitSendBuffer(int bytes) {
  // The result of setsockopt is ignored.
  if (fd_ >= 0) ::setsockopt(static_cast<int>(fd_), SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
}

void TcpConnection::ShutdownSending() {
  // Only sending ends, so the peer's remaining reply can still be received.
  if (fd_ >= 0) ::shutdown(fd_, SHUT_WR);
}

void TcpConnection::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  handed_ = 0;
}

void TcpConnection::Abort() {
  if (fd_ >= 0) {
    // Linger on with a zero time makes the close drop unsent data and reset the connection.
    const linger reset{1, 0};
    ::setsockopt(static_cast<int>(fd_), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  }
  Close();
}

std::string TcpConnection::PeerAddress() const {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  // Returns empty text when not connected or when getpeername fails; a family other than IPv4 or
  // IPv6 also gives empty text.
  if (fd_ < 0 || ::getpeername(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return "";
  char text[INET6_ADDRSTRLEN] = "";
  if (addr.ss_family == AF_INET)
    ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&addr)->sin_addr, text, sizeof text);
  else if (addr.ss_family == AF_INET6)
    ::inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&addr)->sin6_addr, text, sizeof text);
  return text;
}

bool TcpConnection::IsIPv6() const {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  // Returns false when not connected as well.
  return fd_ >= 0 && ::getpeername(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0 &&
         addr.ss_family == AF_INET6;
}

}  // namespace platform
