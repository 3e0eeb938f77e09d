// A TCP stream whose server side is a script, on the virtual clock of the
// link tests: time passes only while the port waits, straight to the next
// thing the server does or to the port's deadline.
//
//   ScriptedStream stream(clock);
//   stream.answer({0xFF, 0xFB, 0x2C}, {0xFF, 0xFD, 0x2C});  // WILL 44 -> DO 44
//   stream.arrive({0x10}, 30);                              // DLE at +30 ms
#pragma once

#include <cstdint>
#include <deque>
#include <limits>
#include <span>
#include <vector>

#include "link/backends/net/net_stream.h"
#include "support/fake_platform.h"

namespace tq::testing {

using Bytes = std::vector<std::uint8_t>;

struct SentByte {
  std::uint32_t at_ms;
  std::uint8_t value;
};

class ScriptedStream final : public net::NetStream {
 public:
  explicit ScriptedStream(VirtualClock& clock) : clock_(clock) {}

  // --- The server ------------------------------------------------------------
  // Bytes the server sends, receivable from delay_ms after now as one piece:
  // a receive never returns bytes of two pieces.
  void arrive(Bytes bytes, std::uint32_t delay_ms = 0);
  // The server closes the connection, delay_ms after now, behind the pieces
  // already sent.
  void close_by_server(std::uint32_t delay_ms = 0);
  // When the client has sent `when` (after what earlier answers matched),
  // the server sends `reply` delay_ms later. Answers match in order, once.
  void answer(Bytes when, Bytes reply, std::uint32_t delay_ms = 0);
  bool answers_pending() const { return next_answer_ < answers_.size(); }

  // Bytes the socket still takes before it is full.
  std::size_t send_room = std::numeric_limits<std::size_t>::max();

  // --- What the client did ---------------------------------------------------
  const std::vector<SentByte>& sent_log() const { return sent_; }
  // send() calls that moved bytes since the log was cleared: segments, as
  // the socket would make them.
  int sends = 0;
  Bytes sent() const;
  // Time of the first byte sent at or after index `from` equal to value.
  std::uint32_t sent_at(std::uint8_t value, std::size_t from = 0) const;
  void clear_sent();
  bool closed = false;

  // --- NetStream -------------------------------------------------------------
  std::uint64_t now_ms() override { return clock_.now(); }
  net::Ready wait(net::Direction direction, std::uint64_t deadline_ms) override;
  std::int32_t receive(std::span<std::uint8_t> dest) override;
  std::int32_t send(std::span<const std::uint8_t> src) override;
  void close() override { closed = true; }

 private:
  struct Piece {
    std::uint32_t at_ms;
    Bytes bytes;
    bool end = false;  // the server closed here
  };
  struct Answer {
    Bytes when;
    Bytes reply;
    std::uint32_t delay_ms;
  };

  bool due() const { return !pieces_.empty() && pieces_.front().at_ms <= clock_.now(); }
  bool server_gone() const;
  void match_answers();

  VirtualClock& clock_;
  std::deque<Piece> pieces_;
  std::vector<SentByte> sent_;
  std::vector<Answer> answers_;
  std::size_t next_answer_ = 0;
  std::size_t matched_up_to_ = 0;
};

}  // namespace tq::testing
