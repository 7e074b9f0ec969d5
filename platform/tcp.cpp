/*
 * Gives the shared time-out texts and the TcpConnection members that do not depend on the
 * platform.
 */
#include "platform/tcp.h"

#include <algorithm>

// What the socket columns (tcp_posix.cpp, tcp_win.cpp) share.
namespace platform {

std::string TimeoutText(int seconds) {
  return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

std::string StalledSendText(int seconds) {
  return "Sending failed: the peer took nothing for " + TimeoutText(seconds);
}

TcpConnection::~TcpConnection() { Close(); }

int64_t TcpConnection::Acknowledged() const {
  const int64_t unsent = Queued().unsent;
  // Handed 1000 and unsent 200 give 800; an unsent count above handed_ gives 0, and an unknown one
  // gives -1.
  return unsent < 0 ? -1 : std::max<int64_t>(handed_ - unsent, 0);
}

TcpConnection::TcpConnection(TcpConnection&& other) noexcept : fd_(other.fd_), handed_(other.handed_) {
  // The moved-from object is left closed with nothing handed, so it no longer refers to the
  // socket.
  other.fd_ = -1;
  other.handed_ = 0;
}

TcpConnection& TcpConnection::operator=(TcpConnection&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    handed_ = other.handed_;
    other.fd_ = -1;
    other.handed_ = 0;
  }
  return *this;
}

}  // namespace platform
