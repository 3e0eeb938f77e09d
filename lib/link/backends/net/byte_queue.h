// A fixed-size first-in, first-out queue of bytes: the network port's
// received data and its pending output live in these, never on the heap.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tq::net {

template <std::size_t Capacity>
class ByteQueue {
 public:
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::size_t room() const { return Capacity - size_; }
  void clear() { head_ = size_ = 0; }

  // False (and nothing stored) when the queue is full.
  bool push(std::uint8_t byte) {
    if (size_ == Capacity) return false;
    bytes_[(head_ + size_) % Capacity] = byte;
    ++size_;
    return true;
  }

  // Stores all bytes, or none when they do not fit.
  bool push(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > room()) return false;
    for (std::uint8_t byte : bytes) push(byte);
    return true;
  }

  // Moves up to dest.size() bytes out; returns how many.
  std::size_t take(std::span<std::uint8_t> dest) {
    const std::size_t count = std::min(dest.size(), size_);
    for (std::size_t i = 0; i < count; ++i) dest[i] = bytes_[(head_ + i) % Capacity];
    drop(count);
    return count;
  }

  // The bytes from the front that lie in one piece of memory.
  std::span<const std::uint8_t> front_run() const {
    return {bytes_.data() + head_, std::min(size_, Capacity - head_)};
  }

  void drop(std::size_t count) {
    count = std::min(count, size_);
    head_ = (head_ + count) % Capacity;
    size_ -= count;
    if (size_ == 0) head_ = 0;
  }

 private:
  std::array<std::uint8_t, Capacity> bytes_{};
  std::size_t head_ = 0;
  std::size_t size_ = 0;
};

}  // namespace tq::net
