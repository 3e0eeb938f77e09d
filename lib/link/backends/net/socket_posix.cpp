// TcpStream on POSIX sockets: non-blocking descriptors, poll() for every
// wait, CLOCK_MONOTONIC for the deadlines; the network port's reasons as
// errno values.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "net_error.h"
#include "posix/posix_wait.h"
#include "tcp_stream.h"

namespace tq::net {

int error_code(Failure failure) {
  switch (failure) {
    case Failure::malformed_name:
      return EINVAL;
    case Failure::in_use:
      return EBUSY;
    case Failure::timed_out:
      return ETIMEDOUT;
    case Failure::connection_lost:
      return ECONNRESET;
    case Failure::option_refused:
      return EPROTONOSUPPORT;
    case Failure::no_line_control:
      return EOPNOTSUPP;
    case Failure::setting_refused:
      return EPROTO;
    case Failure::not_open:
      return EBADF;
    case Failure::unknown:
      break;
  }
  return EIO;
}

int last_error() {
  return errno;
}

void set_last_error(int code) {
  errno = code;
}

namespace {

using posix::monotonic_ms;
using posix::wait_ready;

// The resolver's failures as errno values, so a caller can print them with
// strerror like every other reason an opening fails.
int errno_of_resolver(int failure) {
  switch (failure) {
    case EAI_SYSTEM:
      return errno;
    case EAI_AGAIN:
      return EAGAIN;  // no answer from the name server: worth trying again
    case EAI_MEMORY:
      return ENOMEM;
    default:
      return ENXIO;  // the name names no address
  }
}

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

// One non-blocking connect, finished within the deadline: the descriptor,
// or -1 with the reason in errno.
int connect_one(const addrinfo& info, std::uint64_t deadline) {
  const int fd =
      ::socket(info.ai_family, info.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, info.ai_protocol);
  if (fd < 0) return -1;
  int error = 0;
  if (::connect(fd, info.ai_addr, info.ai_addrlen) != 0) {
    error = errno;
    if (error == EINPROGRESS) {
      const int ready = wait_ready(fd, POLLOUT, deadline);
      socklen_t size = sizeof error;
      if (ready == 0) {
        error = error_code(Failure::timed_out);
      } else if (ready < 0) {
        error = errno;
      } else if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
        error = errno;
      }
    }
  }
  if (error != 0) {
    ::close(fd);
    errno = error;
    return -1;
  }
  // Every byte of the link goes out on its own and waits for an answer:
  // Nagle's algorithm would hold each one back for the previous one's ACK.
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return fd;
}

// Acknowledges what was just received at once instead of up to 40 ms later.
// A server that holds back a small segment until its previous one is
// acknowledged (Nagle's algorithm, on unless the server turns it off, as
// ser2net's tcp accepter does without "nodelay") would otherwise keep the
// second half of every split answer that long: the link is silent while it
// waits, so no acknowledgement rides on its data. Linux needs it after each
// receive, since it falls back to delayed acknowledgements on its own.
void acknowledge_now(int fd) {
#ifdef TCP_QUICKACK
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
#else
  (void)fd;
#endif
}

}  // namespace

ConnectResult TcpStream::connect(const std::string& host, std::uint16_t port,
                                 std::uint32_t timeout_ms,
                                 const std::function<bool(const PeerAddress&)>& taken) {
  close();
  const std::uint64_t deadline = monotonic_ms() + timeout_ms;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (const int failure = getaddrinfo(host.c_str(), service.c_str(), &hints, &found)) {
    errno = errno_of_resolver(failure);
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
  int error = ENXIO;
  for (const addrinfo* info = found; info != nullptr; info = info->ai_next) {
    if (info->ai_family != AF_INET && info->ai_family != AF_INET6) continue;
    const int fd = connect_one(*info, deadline);
    if (fd >= 0) {
      handle_ = fd;
      peer_ = peer_of(*info);
      break;
    }
    error = errno;
    if (monotonic_ms() >= deadline) break;
  }
  freeaddrinfo(found);
  if (handle_ < 0) {
    errno = error;
    return ConnectResult::failed;
  }
  return ConnectResult::connected;
}

std::uint64_t TcpStream::now_ms() {
  return monotonic_ms();
}

Ready TcpStream::wait(Direction direction, std::uint64_t deadline_ms) {
  const short events = direction == Direction::receive ? POLLIN : POLLOUT;
  const int ready = wait_ready(static_cast<int>(handle_), events, deadline_ms);
  return ready > 0 ? Ready::ready : ready == 0 ? Ready::timeout : Ready::failed;
}

std::int32_t TcpStream::receive(std::span<std::uint8_t> dest) {
  for (;;) {
    const ssize_t moved = ::recv(static_cast<int>(handle_), dest.data(), dest.size(), 0);
    if (moved > 0) {
      acknowledge_now(static_cast<int>(handle_));
      return static_cast<std::int32_t>(moved);
    }
    if (moved == 0 && !dest.empty()) {
      set_failure(Failure::connection_lost);  // the server closed the connection
      return -1;
    }
    if (moved == 0) return 0;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return -1;
  }
}

std::int32_t TcpStream::send(std::span<const std::uint8_t> src) {
  for (;;) {
    // MSG_NOSIGNAL: a connection the server dropped fails the write with
    // EPIPE instead of killing the program with SIGPIPE.
    const ssize_t moved = ::send(static_cast<int>(handle_), src.data(), src.size(), MSG_NOSIGNAL);
    if (moved >= 0) return static_cast<std::int32_t>(moved);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    // The server dropped the connection, whichever way the system saw it.
    if (errno == EPIPE) set_failure(Failure::connection_lost);
    return -1;
  }
}

void TcpStream::close() {
  if (handle_ < 0) return;
  const int fd = static_cast<int>(handle_);
  // Ends the session the way the server sees it end: our side first, then
  // waiting for the server to close its own. A device server that frees its
  // port only after that (ser2net does) would refuse an opening that
  // follows at once as "already in use".
  if (shutdown(fd, SHUT_WR) == 0) {
    const std::uint64_t deadline = monotonic_ms() + kCloseTimeoutMs;
    std::uint8_t discard[256];
    while (wait_ready(fd, POLLIN, deadline) > 0) {
      const ssize_t moved = ::recv(fd, discard, sizeof discard, 0);
      if (moved == 0 || (moved < 0 && errno != EINTR && errno != EAGAIN)) break;
    }
  }
  ::close(fd);
  handle_ = -1;
  peer_ = {};
}

}  // namespace tq::net
