// The Winsock side of TcpStream: non-blocking sockets, select() for every
// wait, GetTickCount64 for the deadlines. Winsock keeps its errors where
// GetLastError() finds them (WSAGetLastError() reads the same value), and
// the network port's own reasons go there too, as Winsock and Win32 codes.
#include "link/backends/net/socket/socket_system.h"
// After socket_system.h, which brings in Winsock 2 before windows.h.
#include <mstcpip.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <climits>

#include "link/backends/deadline.h"
#include "link/backends/net/net_error.h"
#include "link/backends/net/socket/tcp_stream.h"

namespace tq::net {

int error_code(Failure failure) {
  switch (failure) {
    case Failure::malformed_name:
      return WSAEINVAL;
    case Failure::unknown_scheme:
      // Winsock's words for a protocol it has no provider for.
      return WSAEPROTONOSUPPORT;
    case Failure::in_use:
      // What Windows answers to a second opening of a COM port, so that one
      // code means "in use" for every port name.
      return ERROR_ACCESS_DENIED;
    case Failure::timed_out:
      return WSAETIMEDOUT;
    case Failure::connection_lost:
      return WSAECONNRESET;
    case Failure::option_refused:
      return WSAEPROTONOSUPPORT;
    case Failure::no_line_control:
      return WSAEOPNOTSUPP;
    case Failure::setting_refused:
      // What SetCommState gives for a setting a local port's driver refuses.
      return ERROR_INVALID_PARAMETER;
    case Failure::not_open:
      return WSAENOTSOCK;
    case Failure::unknown:
      break;
  }
  return WSAECONNABORTED;
}

int last_error() {
  return static_cast<int>(GetLastError());
}

void set_last_error(int code) {
  SetLastError(static_cast<DWORD>(code));
}

namespace {

// Sockets are told to acknowledge every segment at once (see connect_one).
constexpr DWORD kAcknowledgeEverySegment = 1;

// Winsock 2.2, started at the first connection and never cleaned up: the
// process's end frees it, and a WSACleanup at unloading would run inside
// DllMain, where Winsock must not be called. Openings run under the
// library's lock; should two threads still get here at once, each start
// only adds to Winsock's count of them, which is harmless. A start that
// failed is tried again at the next connection.
std::atomic<bool> winsock_started{false};

SOCKET socket_of(std::intptr_t handle) {
  return static_cast<SOCKET>(handle);
}

// The socket's pending error after a connect: 0 once connected.
int pending_error(SOCKET socket) {
  int error = 0;
  int size = sizeof error;
  if (getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) != 0) {
    return WSAGetLastError();
  }
  return error;
}

}  // namespace

namespace sockets {

bool start() {
  if (winsock_started.load()) return true;
  WSADATA data;
  if (const int failure = WSAStartup(MAKEWORD(2, 2), &data)) {
    set_last_error(failure);  // WSAStartup returns its error instead of keeping it
    return false;
  }
  winsock_started.store(true);
  return true;
}

std::uint64_t now_ms() {
  return GetTickCount64();
}

// The resolver's failures are Winsock codes already (WSAHOST_NOT_FOUND,
// WSATRY_AGAIN, ...): they stay as they are.
void set_resolver_error(int failure) {
  set_last_error(failure);
}

int no_address_error() {
  return WSAHOST_NOT_FOUND;
}

// Waiting to send also watches for an exception: that is how Winsock
// reports a connection that failed. A deadline that has passed is a
// time-out without a look, so a peer that never stops sending cannot hold a
// caller past its deadline. select(), not WSAPoll: before Windows 10
// version 2004, WSAPoll does not report a refused connection at all, and
// the caller would wait for its time-out.
int wait_until(Handle handle, Direction direction, std::uint64_t deadline) {
  const SOCKET socket = socket_of(handle);
  for (;;) {
    const std::uint64_t wait_ms = next_wait_ms(deadline, GetTickCount64());
    if (wait_ms == 0) return 0;
    fd_set watch;
    fd_set failed;
    FD_ZERO(&watch);
    FD_ZERO(&failed);
    FD_SET(socket, &watch);
    FD_SET(socket, &failed);
    timeval limit{static_cast<long>(wait_ms / 1000), static_cast<long>(wait_ms % 1000 * 1000)};
    const bool receiving = direction == Direction::receive;
    // The first argument is ignored by Winsock.
    const int ready = select(0, receiving ? &watch : nullptr, receiving ? nullptr : &watch,
                             receiving ? nullptr : &failed, &limit);
    if (ready != 0) return ready > 0 ? 1 : -1;
  }
}

Handle connect_one(const addrinfo& info, std::uint64_t deadline) {
  // Not inherited by child processes, as SOCK_CLOEXEC on POSIX.
  const SOCKET socket = WSASocketW(info.ai_family, info.ai_socktype, info.ai_protocol, nullptr, 0,
                                   WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (socket == INVALID_SOCKET) return kNoHandle;
  const auto handle = static_cast<Handle>(socket);
  u_long non_blocking = 1;
  int error = 0;
  if (ioctlsocket(socket, FIONBIO, &non_blocking) != 0) {
    error = WSAGetLastError();
  } else if (::connect(socket, info.ai_addr, static_cast<int>(info.ai_addrlen)) != 0) {
    error = WSAGetLastError();
    if (error == WSAEWOULDBLOCK) {
      const int ready = wait_until(handle, Direction::send, deadline);
      error = ready == 0  ? error_code(Failure::timed_out)
              : ready < 0 ? WSAGetLastError()
                          : pending_error(socket);
    }
  }
  if (error != 0) {
    closesocket(socket);
    set_last_error(error);
    return kNoHandle;
  }
  // Every byte of the link goes out on its own and waits for an answer:
  // Nagle's algorithm would hold each one back for the previous one's ACK.
  // Refused, the link still works, only slower: the result is not needed.
  const BOOL on = TRUE;
  (void)setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
  // Windows has no TCP_QUICKACK. Its counterpart is the acknowledgement
  // frequency: 1 acknowledges every segment at once, instead of up to
  // 200 ms later, for the life of the socket (see acknowledge_now in
  // socket_posix.cpp for why it matters). Windows before 10 version 1703,
  // and Wine, refuse it; the link then works, only with slower answers
  // from a server that holds small segments back.
  DWORD frequency = kAcknowledgeEverySegment;
  DWORD returned = 0;
  (void)WSAIoctl(socket, SIO_TCP_SET_ACK_FREQUENCY, &frequency, sizeof frequency, nullptr, 0,
                 &returned, nullptr, nullptr);
  return handle;
}

bool shutdown_send(Handle handle) {
  return shutdown(socket_of(handle), SD_SEND) == 0;
}

void close_handle(Handle handle) {
  closesocket(socket_of(handle));
}

}  // namespace sockets

// Every segment is acknowledged at once already (see connect_one).
void TcpStream::acknowledge_now() {}

std::int32_t TcpStream::receive(std::span<std::uint8_t> dest) {
  const int want = static_cast<int>(std::min<std::size_t>(dest.size(), INT_MAX));
  const int moved = ::recv(socket_of(handle_), reinterpret_cast<char*>(dest.data()), want, 0);
  if (moved > 0) return moved;
  if (moved == 0 && !dest.empty()) {
    set_failure(Failure::connection_lost);  // the server closed the connection
    return -1;
  }
  if (moved == 0 || WSAGetLastError() == WSAEWOULDBLOCK) return 0;
  return -1;
}

std::int32_t TcpStream::send(std::span<const std::uint8_t> src) {
  // Winsock raises no signal on a connection the server dropped: the send
  // fails with WSAECONNRESET or WSAECONNABORTED, which stay as they are.
  const int count = static_cast<int>(std::min<std::size_t>(src.size(), INT_MAX));
  const int moved = ::send(socket_of(handle_), reinterpret_cast<const char*>(src.data()), count, 0);
  if (moved >= 0) return moved;
  if (WSAGetLastError() == WSAEWOULDBLOCK) return 0;
  return -1;
}

}  // namespace tq::net
