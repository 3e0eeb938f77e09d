// A TCP connection of the operating system behind the NetStream interface.
// tcp_stream.cpp holds what every system shares; each system's own calls and
// transfers are in socket_posix.cpp or socket_windows.cpp. The network port
// knows only this class.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "link/backends/net/net_stream.h"

namespace tq::net {

// How long connecting may take in all, over every address the name has.
// A lost SYN is sent again after one second, so a host that answers on a
// lossy line still connects; a host that does not exist costs 3 s instead
// of the system's two minutes.
inline constexpr std::uint32_t kConnectTimeoutMs = 3000;

// How long closing waits for the server to end the session on its side.
inline constexpr std::uint32_t kCloseTimeoutMs = 1000;

enum class ConnectResult : std::uint8_t { connected, in_use, failed };

class TcpStream final : public NetStream {
 public:
  TcpStream() = default;
  ~TcpStream() override { close(); }
  TcpStream(const TcpStream&) = delete;
  TcpStream& operator=(const TcpStream&) = delete;

  // Resolves host and connects within timeout_ms, trying its addresses in
  // turn. An address for which taken() is true is not contacted: in_use.
  // failed leaves the reason as the last error (net_error.h): the socket's
  // error (ECONNREFUSED, WSAECONNREFUSED, ...), Failure::timed_out when the
  // time ran out, or the resolver's failure (ENXIO on POSIX for a name that
  // does not resolve, the resolver's own code on Windows).
  ConnectResult connect(const std::string& host, std::uint16_t port, std::uint32_t timeout_ms,
                        const std::function<bool(const PeerAddress&)>& taken);
  bool is_open() const { return handle_ >= 0; }
  const PeerAddress& peer() const { return peer_; }

  std::uint64_t now_ms() override;
  Ready wait(Direction direction, std::uint64_t deadline_ms) override;
  std::int32_t receive(std::span<std::uint8_t> dest) override;
  std::int32_t send(std::span<const std::uint8_t> src) override;
  void acknowledge_now() override;
  void close() override;

 private:
  std::intptr_t handle_ = -1;  // a descriptor here, a SOCKET under Winsock
  PeerAddress peer_;
};

}  // namespace tq::net
