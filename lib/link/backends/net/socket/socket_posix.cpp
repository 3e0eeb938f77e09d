// The POSIX side of TcpStream: non-blocking descriptors, poll() for every
// wait, CLOCK_MONOTONIC for the deadlines; the network port's reasons as
// errno values.
#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "link/backends/net/net_error.h"
#include "link/backends/net/socket/socket_system.h"
#include "link/backends/net/socket/tcp_stream.h"
#include "link/backends/posix/posix_wait.h"

namespace tq::net {

int error_code(Failure failure) {
  switch (failure) {
    case Failure::malformed_name:
      return EINVAL;
    case Failure::unknown_scheme:
      return EPROTONOSUPPORT;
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

namespace sockets {

bool start() {
  return true;
}

std::uint64_t now_ms() {
  return posix::monotonic_ms();
}

// The resolver's failures as errno values, so a caller can print them with
// strerror like every other reason an opening fails.
void set_resolver_error(int failure) {
  switch (failure) {
    case EAI_SYSTEM:
      break;  // errno holds the reason already
    case EAI_AGAIN:
      errno = EAGAIN;  // no answer from the name server: worth trying again
      break;
    case EAI_MEMORY:
      errno = ENOMEM;
      break;
    default:
      errno = ENXIO;  // the name names no address
  }
}

int no_address_error() {
  return ENXIO;
}

Handle connect_one(const addrinfo& info, std::uint64_t deadline) {
  const int fd =
      ::socket(info.ai_family, info.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, info.ai_protocol);
  if (fd < 0) return kNoHandle;
  int error = 0;
  if (::connect(fd, info.ai_addr, info.ai_addrlen) != 0) {
    error = errno;
    if (error == EINPROGRESS) {
      const int ready = posix::wait_ready(fd, POLLOUT, deadline);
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
    return kNoHandle;
  }
  // Every byte of the link goes out on its own and waits for an answer:
  // Nagle's algorithm would hold each one back for the previous one's ACK.
  // Refused, the link still works, only slower: the result is not needed.
  const int on = 1;
  (void)setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return fd;
}

int wait_until(Handle handle, Direction direction, std::uint64_t deadline) {
  const short events = direction == Direction::receive ? POLLIN : POLLOUT;
  return posix::wait_ready(static_cast<int>(handle), events, deadline);
}

bool shutdown_send(Handle handle) {
  return shutdown(static_cast<int>(handle), SHUT_WR) == 0;
}

void close_handle(Handle handle) {
  ::close(static_cast<int>(handle));
}

}  // namespace sockets

// A server that holds back a small segment until its previous one is
// acknowledged (Nagle's algorithm, on unless the server turns it off, as
// ser2net's tcp accepter does without "nodelay") would otherwise keep it up
// to 40 ms, until the delayed acknowledgement. Linux falls back to delayed
// acknowledgements on its own, so this holds for the next one only.
void TcpStream::acknowledge_now() {
#ifdef TCP_QUICKACK
  const int on = 1;
  (void)setsockopt(static_cast<int>(handle_), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
#endif
}

std::int32_t TcpStream::receive(std::span<std::uint8_t> dest) {
  for (;;) {
    const ssize_t moved = ::recv(static_cast<int>(handle_), dest.data(), dest.size(), 0);
    if (moved > 0) return static_cast<std::int32_t>(moved);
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

}  // namespace tq::net
