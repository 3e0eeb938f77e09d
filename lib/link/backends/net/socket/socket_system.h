// What TcpStream needs of each system's sockets beyond the calls POSIX and
// Winsock share: starting the socket library, the clock, one tuned connect,
// the wait, and the system's codes. tcp_stream.cpp holds the connection's
// course on every system; socket_posix.cpp and socket_windows.cpp hold
// these, with the transfers, whose error handling differs.
#pragma once

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
// Winsock 2 before windows.h, which could bring in the older winsock.h.
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include <cstdint>

#include "link/backends/net/net_stream.h"

namespace tq::net::sockets {

// A descriptor on POSIX, a SOCKET under Winsock; -1 (INVALID_SOCKET) is none.
using Handle = std::intptr_t;
inline constexpr Handle kNoHandle = -1;

// Readies the system's sockets before a connection: false with the reason
// as the last error (net_error.h).
bool start();
// Milliseconds of a monotonic clock.
std::uint64_t now_ms();
// Leaves a failure that getaddrinfo returned as the last error.
void set_resolver_error(int failure);
// The last error when the name has no address of a family the port speaks.
int no_address_error();
// One non-blocking connect, finished within the deadline and tuned for a
// link that sends a byte at a time: the handle, or kNoHandle with the
// reason as the last error.
Handle connect_one(const addrinfo& info, std::uint64_t deadline);
// Waits until bytes can move in the direction or the deadline passes:
// 1 ready, 0 time-out, -1 failure with the reason as the last error.
int wait_until(Handle handle, Direction direction, std::uint64_t deadline);
// Ends our side of the connection: true when the server will see the end.
bool shutdown_send(Handle handle);
void close_handle(Handle handle);

}  // namespace tq::net::sockets
