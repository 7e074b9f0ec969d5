#pragma once
// A TCP connection used synchronously: every wait (connecting, sending, receiving) lasts at most a
// time-out and calls an idle hook between short slices, so that a caller on a GUI thread can keep
// its messages flowing. Failures raise NetError with a text fit for the user.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/errors.h"

namespace platform {

// Called repeatedly while a wait goes on; may be empty.
using IdleHook = std::function<void()>;

// "1 second", "15 seconds": a time-out as the error texts name it.
std::string TimeoutText(int seconds);
// Why sending ended: the peer took nothing for the time-out.
std::string StalledSendText(int seconds);

// Sending stopped because the peer took nothing for the time-out: the line stalled, the
// connection itself did not fail.
class SendStalledError : public NetError {
 public:
  using NetError::NetError;
};

class TcpConnection {
 public:
  TcpConnection() = default;
  ~TcpConnection();
  TcpConnection(const TcpConnection&) = delete;
  TcpConnection& operator=(const TcpConnection&) = delete;
  TcpConnection(TcpConnection&& other) noexcept;
  TcpConnection& operator=(TcpConnection&& other) noexcept;

  // Opens a connection to host (name or numeric address) and port (number or service name),
  // trying each address the name resolves to. Closes an open connection first.
  void Connect(const std::string& host, const std::string& port, int timeoutSeconds,
               const IdleHook& idle);
  bool IsOpen() const { return fd_ >= 0; }
  // Sends every byte.
  void SendAll(std::string_view bytes, int timeoutSeconds, const IdleHook& idle);
  // Reads what has arrived, up to size bytes, waiting for the first; 0 when the peer closed.
  size_t Receive(char* buffer, size_t size, int timeoutSeconds, const IdleHook& idle);
  // What the system tells of the bytes SendAll handed over; each -1 where it cannot tell.
  struct SendQueue {
    int64_t unsent = -1;      // bytes the peer has not yet acknowledged
    int64_t peerWindow = -1;  // the receive window the peer offered last: it opens as the peer's
                              // program reads what the peer's system took in
  };
  SendQueue Queued() const;
  // Bytes SendAll handed the system since the connection opened.
  int64_t Handed() const { return handed_; }
  // Bytes the peer has acknowledged: those handed over less those not yet acknowledged; -1
  // where the system cannot tell.
  int64_t Acknowledged() const;
  // Keeps at most about bytes queued for sending: for a sender that must know its last bytes are
  // on their way where Queued cannot tell.
  void LimitSendBuffer(int bytes);
  // Tells the peer that nothing more will be sent, keeping the receiving side open.
  void ShutdownSending();
  void Close();
  // Ends the connection with a reset rather than the normal end, dropping what is still queued,
  // so that the peer cannot take what it received for the whole of it.
  void Abort();

  // The numeric address of the peer ("127.0.0.1", "::1"); empty when not open.
  std::string PeerAddress() const;
  bool IsIPv6() const;

 private:
  std::intptr_t fd_ = -1;  // the socket; -1 when closed
  int64_t handed_ = 0;     // bytes SendAll gave the system since the connection opened
};

}  // namespace platform
