#pragma once
// A TCP connection used synchronously: every wait (connecting, sending, receiving) lasts at most a
// time-out and calls an idle hook between short slices, so that a caller on a GUI thread can keep
// its messages flowing. Failures raise NetError with a text fit for the user.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// Called repeatedly while a wait goes on; may be empty.
using IdleHook = std::function<void()>;

// "1 second", "15 seconds": a time-out as the error texts name it.
std::string TimeoutText(int seconds);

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
  // Keeps at most about bytes queued for sending, so that a sender that is done knows its last
  // bytes are on their way rather than waiting in a large buffer.
  void LimitSendBuffer(int bytes);
  // Tells the peer that nothing more will be sent, keeping the receiving side open.
  void ShutdownSending();
  void Close();

  // The numeric address of the peer ("127.0.0.1", "::1"); empty when not open.
  std::string PeerAddress() const;
  bool IsIPv6() const;

 private:
  std::intptr_t fd_ = -1;  // the socket; -1 when closed
};

}  // namespace platform
