// The network port's transfers: reads and writes under the port's
// time-outs, the pending output, the purge, and a lost connection.
#include <algorithm>

#include "link/backends/deadline.h"
#include "link/backends/net/net_error.h"
#include "link/backends/net/net_serial_port.h"

namespace tq::net {
namespace {

// Wire bytes taken from the socket per receive.
constexpr std::size_t kReceiveChunk = 512;
// The most a raw purge drops from a server that keeps sending.
constexpr std::size_t kMaxPurgeDrain = 16 * kInputBufferSize;

}  // namespace

void NetSerialPort::lose() {
  const int reason = last_error();
  lost_error_ = reason != 0 ? reason : error_code(Failure::unknown);
}

bool NetSerialPort::lost() const {
  if (stream_ == nullptr) {
    set_failure(Failure::not_open);
    return true;
  }
  if (lost_error_ == 0) return false;
  set_last_error(lost_error_);
  return true;
}

void NetSerialPort::queue(std::span<const std::uint8_t> bytes) {
  // The server applies a command where it stands in the stream: a switch of
  // parity or a purge comes after the data written before it.
  queue_run();
  // Only a server that floods negotiations fills the outbox; its requests
  // then go unanswered rather than unbounded.
  outbox_.push(bytes);
}

std::size_t NetSerialPort::send_until(std::span<const std::uint8_t> wire, std::uint64_t deadline) {
  std::size_t sent = 0;
  while (sent < wire.size()) {
    // Tried before any wait, so that what fits goes out even at a deadline
    // that has come already (replies sent while reading).
    const std::int32_t moved = stream_->send(wire.subspan(sent));
    if (moved < 0) {
      lose();
      break;
    }
    sent += static_cast<std::size_t>(moved);
    if (moved > 0) {
      owe_acknowledgement_ = false;  // our segment carries it
      continue;
    }
    const Ready ready = stream_->wait(Direction::send, deadline);
    if (ready == Ready::timeout) break;
    if (ready == Ready::failed) {
      lose();
      break;
    }
  }
  return sent;
}

bool NetSerialPort::flush(std::uint64_t deadline) {
  queue_run();
  while (!outbox_.empty() && lost_error_ == 0) {
    const std::span<const std::uint8_t> run = outbox_.front_run();
    const std::size_t sent = send_until(run, deadline);
    outbox_.drop(sent);
    if (sent < run.size()) break;
  }
  return outbox_.empty() && lost_error_ == 0;
}

std::int32_t NetSerialPort::pump() {
  std::array<std::uint8_t, kReceiveChunk> wire{};
  std::size_t want = wire.size();
  // A raw stream goes straight into the input buffer; one that is full
  // leaves the rest in the socket, where TCP holds the server back.
  if (control_ == LineControl::raw) want = std::min(want, input_.room());
  if (want == 0) return 0;
  const std::int32_t moved = stream_->receive({wire.data(), want});
  if (moved < 0) {
    lose();
    return -1;
  }
  if (moved > 0) owe_acknowledgement_ = true;
  const std::span<const std::uint8_t> got{wire.data(), static_cast<std::size_t>(moved)};
  if (control_ == LineControl::raw) {
    if (accept_data_) input_.push(got);
  } else {
    decoder_.feed(got, *this);
    // Replies to the server's negotiations go out without waiting.
    flush(stream_->now_ms());
  }
  return moved;
}

Ready NetSerialPort::pump_until(std::uint64_t deadline) {
  // Nothing of ours will carry the acknowledgement of what came last while
  // we wait: a server that holds its next small segment until then (Nagle)
  // would keep it up to the delayed acknowledgement's 40 ms.
  if (owe_acknowledgement_) {
    stream_->acknowledge_now();
    owe_acknowledgement_ = false;
  }
  const Ready ready = stream_->wait(Direction::receive, deadline);
  if (ready == Ready::failed) {
    lose();
    return Ready::failed;
  }
  if (ready == Ready::ready && pump() < 0) return Ready::failed;
  return ready;
}

void NetSerialPort::stop_waiting_for_purge_if_late() {
  // A server that never confirms a purge would otherwise have all its data
  // thrown away: after the answer time-out, data counts again.
  if (awaited_[rfc2217::kPurgeData] > 0 &&
      stream_->now_ms() - purge_sent_ms_ >= kServerAnswerTimeoutMs) {
    awaited_[rfc2217::kPurgeData] = 0;
  }
}

std::int32_t NetSerialPort::read(std::span<std::uint8_t> dest) {
  if (lost()) return -1;
  if (dest.empty()) return 0;
  // What was gathered goes out before anything is awaited: the answer to it
  // is what this read is for.
  if (!sent_all()) return -1;
  ReadDeadline deadlines(stream_->now_ms(), timeouts_, dest.size());
  std::size_t got = input_.take(dest);
  while (got < dest.size()) {
    const Ready ready = pump_until(deadlines.next(got > 0));
    // Bytes already delivered are not lost with the connection: this read
    // returns them, and the next one reports the failure.
    if (ready == Ready::failed) return got > 0 ? static_cast<std::int32_t>(got) : -1;
    if (ready == Ready::timeout) break;
    const std::size_t more = input_.take(dest.subspan(got));
    if (more > 0) {
      got += more;
      deadlines.byte_came(stream_->now_ms());
    }
  }
  return static_cast<std::int32_t>(got);
}

void NetSerialPort::queue_run() {
  const std::span<const std::uint8_t> run = take_run();
  if (gather(run) == run.size()) return;
  // The server has stopped taking bytes with more than a run still unsent:
  // what does not fit cannot follow the rest in order, and dropping it
  // would pass a frame with a hole for a whole one. The connection counts
  // as lost, so the calls that follow fail instead.
  set_failure(Failure::timed_out);
  lose();
}

std::size_t NetSerialPort::gather(std::span<const std::uint8_t> src) {
  std::size_t taken = 0;
  for (const std::uint8_t& byte : src) {
    // Over Telnet a 0xFF goes out doubled, both halves in one queue.
    std::array<std::uint8_t, 2> wire{byte};
    const std::size_t size =
        control_ == LineControl::rfc2217 ? telnet::escape({&byte, 1}, wire) : std::size_t{1};
    if (!outbox_.push({wire.data(), size})) break;
    ++taken;
  }
  return taken;
}

std::int32_t NetSerialPort::write(std::span<const std::uint8_t> src) {
  if (lost()) return -1;
  return GatheringPort::write(src);
}

std::int32_t NetSerialPort::send_pending() {
  if (lost()) return -1;
  return GatheringPort::send_pending();
}

std::int32_t NetSerialPort::write_direct(std::span<const std::uint8_t> run) {
  std::size_t taken = gather(run);
  const std::uint64_t deadline =
      write_deadline(stream_->now_ms(), timeouts_, outbox_.size() + (run.size() - taken));
  // A block longer than the outbox goes out as it is gathered.
  while (taken < run.size() && flush(deadline)) taken += gather(run.subspan(taken));
  if (taken == run.size() && flush(deadline)) return 0;
  if (lost()) return -1;
  return static_cast<std::int32_t>(outbox_.size() + (run.size() - taken));
}

void NetSerialPort::keep_timed_out() {
  set_failure(Failure::timed_out);
}

void NetSerialPort::purge() {
  if (lost()) return;
  const std::uint64_t deadline = stream_->now_ms() + kServerAnswerTimeoutMs;
  if (control_ == LineControl::rfc2217) {
    // Queued behind our own bytes, and sent with the next run: the server
    // throws away what it holds both ways before it passes that run on, and
    // what it sent before its answer is stale (see on_data). Not waiting
    // for the answer saves a round trip; should the server hold the
    // reader's reply back behind it (Nagle), the wait for that reply
    // acknowledges the answer at once (see pump_until).
    queue_command(rfc2217::kPurgeData, rfc2217::kPurgeBoth, true);
    purge_sent_ms_ = stream_->now_ms();
    input_.clear();
    return;
  }
  // A raw stream has no purge: what has arrived is stale, what is still on
  // its way cannot be told apart. A server that keeps sending would keep the
  // draining going for as long as it sends: it ends at the answer time-out,
  // or once more than a buffer's worth of bytes has been dropped.
  input_.clear();
  std::size_t dropped = 0;
  while (lost_error_ == 0 && dropped < kMaxPurgeDrain && stream_->now_ms() < deadline) {
    const std::int32_t moved = pump();
    if (moved <= 0) break;
    dropped += static_cast<std::size_t>(moved);
    input_.clear();
  }
}

bool NetSerialPort::close() {
  if (stream_ == nullptr) return false;
  stream_->close();
  stream_ = nullptr;
  return true;
}

}  // namespace tq::net
