// TcpStream's course on every system: resolving, connecting to each
// address in turn, waiting, and closing the way the server sees it close.
// The system's own calls come from socket_system.h.
#include "link/backends/net/socket/tcp_stream.h"

#include <cstring>

#include "link/backends/net/net_error.h"
#include "link/backends/net/socket/socket_system.h"

namespace tq::net {
namespace {

PeerAddress peer_of(const addrinfo& info) {
  PeerAddress peer;
  if (info.ai_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(info.ai_addr);
    peer.family = 4;
    std::memcpy(peer.address.data(), &in->sin_addr, sizeof in->sin_addr);
    peer.port = ntohs(in->sin_port);
  } else if (info.ai_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(info.ai_addr);
    peer.family = 6;
    std::memcpy(peer.address.data(), &in6->sin6_addr, sizeof in6->sin6_addr);
    peer.port = ntohs(in6->sin6_port);
  }
  return peer;
}

}  // namespace

ConnectResult TcpStream::connect(const std::string& host, std::uint16_t port,
                                 std::uint32_t timeout_ms,
                                 const std::function<bool(const PeerAddress&)>& taken) {
  close();
  if (!sockets::start()) return ConnectResult::failed;
  const std::uint64_t deadline = sockets::now_ms() + timeout_ms;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (const int failure = getaddrinfo(host.c_str(), service.c_str(), &hints, &found)) {
    sockets::set_resolver_error(failure);
    return ConnectResult::failed;
  }
  // Checked for every address before any is contacted: a server that drops
  // its old client for a new one would otherwise drop our own first opening.
  for (const addrinfo* info = found; info != nullptr; info = info->ai_next) {
    if (taken(peer_of(*info))) {
      freeaddrinfo(found);
      set_failure(Failure::in_use);
      return ConnectResult::in_use;
    }
  }
  int error = sockets::no_address_error();
  for (const addrinfo* info = found; info != nullptr; info = info->ai_next) {
    if (info->ai_family != AF_INET && info->ai_family != AF_INET6) continue;
    const sockets::Handle handle = sockets::connect_one(*info, deadline);
    if (handle != sockets::kNoHandle) {
      handle_ = handle;
      peer_ = peer_of(*info);
      break;
    }
    error = last_error();
    if (sockets::now_ms() >= deadline) break;
  }
  freeaddrinfo(found);
  if (handle_ < 0) {
    set_last_error(error);
    return ConnectResult::failed;
  }
  return ConnectResult::connected;
}

std::uint64_t TcpStream::now_ms() {
  return sockets::now_ms();
}

Ready TcpStream::wait(Direction direction, std::uint64_t deadline_ms) {
  const int ready = sockets::wait_until(handle_, direction, deadline_ms);
  return ready > 0 ? Ready::ready : ready == 0 ? Ready::timeout : Ready::failed;
}

void TcpStream::close() {
  if (handle_ < 0) return;
  // The reason of a failure before the close stays the last error: ending
  // the session is tidying up, and its own failures tell the caller nothing.
  const int kept = last_error();
  // Ends the session the way the server sees it end: our side first, then
  // waiting for the server to close its own. A device server that frees its
  // port only after that (ser2net does) would refuse an opening that
  // follows at once as "already in use".
  if (sockets::shutdown_send(handle_)) {
    const std::uint64_t deadline = sockets::now_ms() + kCloseTimeoutMs;
    std::uint8_t discard[256];
    while (sockets::wait_until(handle_, Direction::receive, deadline) > 0) {
      if (receive(discard) < 0) break;  // the server's end, or a broken connection
    }
  }
  sockets::close_handle(handle_);
  handle_ = -1;
  peer_ = {};
  set_last_error(kept);
}

}  // namespace tq::net
