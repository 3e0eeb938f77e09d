/*
 * Counts down armed line faults and corrupts bytes at a set noise rate. A fault armed through
 * inject is spent by take, while noise stays on until its rate goes back to zero.
 */
#include "reader/line_faults.h"

namespace tq::sim {

void Faults::clear() {
  remaining_.fill(0);
  noise_rate_ = 0.0;
}

bool Faults::take(Fault fault) {
  int& remaining = remaining_[index(fault)];
  if (remaining == 0) return false;
  // A negative count such as kUntilCleared is left as it is, so that fault keeps firing; a count
  // of 2 fires twice and then stays at 0.
  if (remaining > 0) --remaining;
  return true;
}

void Faults::set_noise(double rate, std::uint32_t seed, bool both_ways) {
  noise_rate_ = rate;
  noise_both_ways_ = both_ways;
  noise_.seed(seed);
}

std::uint8_t Faults::apply_noise(std::uint8_t byte) {
  if (noise_rate_ <= 0.0) return byte;
  std::uniform_real_distribution<double> chance(0.0, 1.0);
  if (chance(noise_) >= noise_rate_) return byte;
  std::uniform_int_distribution<int> flip(1, 255);  // never 0: the byte always changes
  return static_cast<std::uint8_t>(byte ^ flip(noise_));
}

}  // namespace tq::sim
