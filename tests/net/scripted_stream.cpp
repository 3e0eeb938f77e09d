/*
 * Plays the server's side of a connection from a queue of timed pieces, so no real socket or real
 * waiting is involved. Unprompted bytes, scripted replies and the close all enter through
 * arrive(). wait() moves the shared clock to the front piece or the deadline, and receive() drains
 * that piece. send() logs each byte taken with its time, then searches the log for the next
 * scripted request, whose reply joins the queue.
 */
#include "net/scripted_stream.h"

#include <gtest/gtest.h>
#include <algorithm>

#include "net/system_errors.h"

namespace tq::testing {

void ScriptedStream::arrive(Bytes bytes, std::uint32_t delay_ms) {
  Piece piece{clock_.now() + delay_ms, std::move(bytes)};
  // Pieces keep their order of arrival; one scheduled earlier than a piece
  // already queued still waits behind it, as on one TCP stream.
  if (!pieces_.empty()) piece.at_ms = std::max(piece.at_ms, pieces_.back().at_ms);
  pieces_.push_back(std::move(piece));
}

void ScriptedStream::close_by_server(std::uint32_t delay_ms) {
  arrive({}, delay_ms);
  pieces_.back().end = true;
}

void ScriptedStream::answer(Bytes when, Bytes reply, std::uint32_t delay_ms) {
  answers_.push_back({std::move(when), std::move(reply), delay_ms});
  // The request may already be in the log; its delay then counts from now.
  match_answers();
}

bool ScriptedStream::server_gone() const {
  // Looks past the front: once a close is due, sending fails even while earlier bytes are still
  // unread.
  for (const Piece& piece : pieces_) {
    if (piece.end && piece.at_ms <= clock_.now()) return true;
  }
  return false;
}

Bytes ScriptedStream::sent() const {
  Bytes bytes;
  for (const SentByte& byte : sent_) bytes.push_back(byte.value);
  return bytes;
}

std::uint32_t ScriptedStream::sent_at(std::uint8_t value, std::size_t from) const {
  for (std::size_t i = from; i < sent_.size(); ++i) {
    if (sent_[i].value == value) return sent_[i].at_ms;
  }
  ADD_FAILURE() << "byte " << int{value} << " was never sent";
  return 0;
}

void ScriptedStream::clear_sent() {
  sent_.clear();
  sends = 0;
  // An index into sent_, so it must restart with the log; next_answer_ stays, and used answers do
  // not fire again.
  matched_up_to_ = 0;
}

void ScriptedStream::match_answers() {
  const Bytes bytes = sent();
  while (next_answer_ < answers_.size()) {
    const Answer& rule = answers_[next_answer_];
    const auto from = bytes.begin() + static_cast<std::ptrdiff_t>(matched_up_to_);
    const auto found = std::search(from, bytes.end(), rule.when.begin(), rule.when.end());
    // The position is kept, so a request split over two sends is found once its rest is logged.
    if (found == bytes.end()) return;
    matched_up_to_ = static_cast<std::size_t>(found - bytes.begin()) + rule.when.size();
    ++next_answer_;
    arrive(rule.reply, rule.delay_ms);
  }
}

net::Ready ScriptedStream::wait(net::Direction direction, std::uint64_t deadline_ms) {
  const auto deadline = static_cast<std::uint32_t>(deadline_ms);
  // As poll() is used: a deadline that has passed is a time-out.
  if (clock_.now() >= deadline) return net::Ready::timeout;
  if (direction == net::Direction::send) {
    if (send_room > 0 || server_gone()) return net::Ready::ready;
    clock_.set(std::max(clock_.now(), deadline));
    return net::Ready::timeout;
  }
  if (due()) return net::Ready::ready;
  // With now 100 and a piece at 130, a deadline of 150 stops the clock at 130, ready; a deadline
  // of 120 stops it at 120, timed out.
  if (!pieces_.empty() && pieces_.front().at_ms <= deadline) {
    clock_.set(pieces_.front().at_ms);
    return net::Ready::ready;
  }
  clock_.set(std::max(clock_.now(), deadline));
  return net::Ready::timeout;
}

std::int32_t ScriptedStream::receive(std::span<std::uint8_t> dest) {
  if (!due()) return 0;
  Piece& piece = pieces_.front();
  if (piece.end) {
    // The end piece stays queued, so later receives fail alike.
    set_system_error(kConnectionReset);
    return -1;
  }
  const std::size_t count = std::min(dest.size(), piece.bytes.size());
  std::copy_n(piece.bytes.begin(), count, dest.begin());
  piece.bytes.erase(piece.bytes.begin(), piece.bytes.begin() + static_cast<std::ptrdiff_t>(count));
  if (piece.bytes.empty()) pieces_.pop_front();
  return static_cast<std::int32_t>(count);
}

std::int32_t ScriptedStream::send(std::span<const std::uint8_t> src) {
  if (server_gone()) {
    set_system_error(kConnectionReset);
    return -1;
  }
  const std::size_t count = std::min(src.size(), send_room);
  // The maximum means unlimited and is not counted down. With room 3, five bytes offered log three
  // and leave 0.
  if (send_room != std::numeric_limits<std::size_t>::max()) send_room -= count;
  for (std::size_t i = 0; i < count; ++i) sent_.push_back({clock_.now(), src[i]});
  if (count > 0) ++sends;
  match_answers();
  return static_cast<std::int32_t>(count);
}

}  // namespace tq::testing
