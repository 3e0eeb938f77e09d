// Faults that the simulated reader can show on its line, for tests of the
// host's retries and refusals. Each fault fires a set number of times (the
// next time its moment comes, by default once) or until cleared. Each
// station keeps its own; the line above takes them as it sends and answers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>

namespace tq::sim {

enum class Fault : std::uint8_t {
  nak_request,         // refuse the request frame with NAK instead of DLE
  silent,              // ignore an STX or an address byte: no answer at all
  wrong_check,         // send the answer frame with a wrong check byte
  stuffing_error,      // send a DLE followed by a byte other than DLE inside the answer
  no_dle_etx,          // close the answer frame with two other bytes instead of DLE ETX
  wrong_address_echo,  // echo another byte than the RS-485 address
  refuse_write_chunk,  // answer a write-all chunk with NAK instead of ETX
};
inline constexpr std::size_t kFaultKinds = 7;

// A count of firings that never runs out.
inline constexpr int kUntilCleared = -1;

class Faults {
 public:
  // Arms a fault for `times` firings, or kUntilCleared.
  void inject(Fault fault, int times = 1) { remaining_[index(fault)] = times; }
  void clear(Fault fault) { remaining_[index(fault)] = 0; }
  void clear();
  bool armed(Fault fault) const { return remaining_[index(fault)] != 0; }
  // Used by the link: true when the fault fires now, counting one firing.
  bool take(Fault fault);

  // Line noise: every byte the reader sends is corrupted with probability
  // `rate` (0 to 1), drawn from a generator seeded with `seed`.
  void set_noise(double rate, std::uint32_t seed);
  void clear_noise() { noise_rate_ = 0.0; }
  double noise_rate() const { return noise_rate_; }
  std::uint8_t apply_noise(std::uint8_t byte);

 private:
  static std::size_t index(Fault fault) { return static_cast<std::size_t>(fault); }
  std::array<int, kFaultKinds> remaining_{};
  double noise_rate_ = 0.0;
  std::mt19937 noise_{1};
};

}  // namespace tq::sim
