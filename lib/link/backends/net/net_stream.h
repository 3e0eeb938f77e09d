// A connected byte stream and the clock its waits are measured on: what the
// network port needs from the system's sockets. Tests put a scripted stream
// with a virtual clock in its place.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace tq::net {

enum class Direction : std::uint8_t { receive, send };
enum class Ready : std::uint8_t { ready, timeout, failed };

class NetStream {
 public:
  virtual ~NetStream() = default;

  // Milliseconds of a monotonic clock.
  virtual std::uint64_t now_ms() = 0;
  // Waits until bytes can move in the direction, or the deadline (by
  // now_ms) passes. A closed or broken connection counts as ready: the
  // transfer that follows reports it. failed leaves the reason as the last
  // error (net_error.h).
  virtual Ready wait(Direction direction, std::uint64_t deadline_ms) = 0;
  // Moves what can move without waiting: the count, 0 when nothing can move
  // now, or -1 with the reason as the last error. A connection the server
  // closed reads as -1 with Failure::connection_lost.
  virtual std::int32_t receive(std::span<std::uint8_t> dest) = 0;
  virtual std::int32_t send(std::span<const std::uint8_t> src) = 0;
  // Acknowledges what was received at once rather than after the system's
  // delay, for a wait that no data of ours will end.
  virtual void acknowledge_now() {}
  virtual void close() = 0;
};

// The address and port a stream connects to, comparable across families.
struct PeerAddress {
  std::uint8_t family = 0;  // 4 or 6
  std::array<std::uint8_t, 16> address{};
  std::uint16_t port = 0;
  bool operator==(const PeerAddress&) const = default;
};

}  // namespace tq::net
