// A TCP server that does not play by the rules, on the virtual clock: after
// an optional script of pieces, it sends bytes from a pattern, `per_piece`
// at a time every `gap_ms`, up to `limit` bytes in all (then silence), and
// takes everything the client sends. Time passes only while the port waits
// (straight to the next piece or to the port's deadline) and by gap_ms for
// every piece received, as a fast server keeps a real clock moving. A call
// still running after an hour of virtual time would never end: the stream
// then fails it as a lost connection and says so in ran_away.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <span>
#include <vector>

#include "link/backends/net/net_stream.h"
#include "support/fake_platform.h"

namespace tq::testing {

class HostileStream final : public net::NetStream {
 public:
  using Pattern = std::function<std::uint8_t(std::uint64_t index)>;

  HostileStream(VirtualClock& clock, Pattern pattern)
      : clock_(clock), pattern_(std::move(pattern)) {}

  // Pieces sent first, each gap_ms after the one before.
  std::deque<std::vector<std::uint8_t>> script;
  std::uint64_t limit = std::numeric_limits<std::uint64_t>::max();
  std::size_t per_piece = 512;
  std::uint32_t gap_ms = 1;

  std::uint64_t received_by_client = 0;
  std::uint64_t sent_by_client = 0;
  bool ran_away = false;

  std::uint64_t now_ms() override { return clock_.now(); }

  net::Ready wait(net::Direction direction, std::uint64_t deadline_ms) override {
    const auto deadline = static_cast<std::uint32_t>(deadline_ms);
    if (clock_.now() >= deadline) return net::Ready::timeout;
    if (direction == net::Direction::send) return net::Ready::ready;
    if (has_more() && next_at_ <= deadline) {
      clock_.set(std::max(clock_.now(), next_at_));
      return net::Ready::ready;
    }
    clock_.set(deadline);
    return net::Ready::timeout;
  }

  std::int32_t receive(std::span<std::uint8_t> dest) override {
    if (clock_.now() > kRunawayMs) {
      ran_away = true;
      return -1;
    }
    if (!has_more() || next_at_ > clock_.now() || dest.empty()) return 0;
    std::size_t count = 0;
    if (!script.empty()) {
      std::vector<std::uint8_t>& piece = script.front();
      count = std::min(dest.size(), piece.size());
      std::copy_n(piece.begin(), count, dest.begin());
      piece.erase(piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(count));
      if (piece.empty()) script.pop_front();
    } else {
      count = static_cast<std::size_t>(
          std::min<std::uint64_t>({dest.size(), per_piece, limit - index_}));
      for (std::size_t i = 0; i < count; ++i) dest[i] = pattern_(index_++);
    }
    received_by_client += count;
    clock_.advance(gap_ms);
    next_at_ = clock_.now();
    return static_cast<std::int32_t>(count);
  }

  std::int32_t send(std::span<const std::uint8_t> src) override {
    sent_by_client += src.size();
    return static_cast<std::int32_t>(src.size());
  }
  void close() override {}

 private:
  static constexpr std::uint32_t kRunawayMs = 3'600'000;

  bool has_more() const { return !script.empty() || index_ < limit; }

  VirtualClock& clock_;
  Pattern pattern_;
  std::uint64_t index_ = 0;
  std::uint32_t next_at_ = 0;
};

}  // namespace tq::testing
