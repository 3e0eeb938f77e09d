#include "atr_protocol.h"

#include <cstddef>

namespace tq {
namespace {

constexpr std::size_t kT0Index = 1;         // TS comes first, then T0
constexpr std::uint8_t kTd1Present = 0x80;  // T0 bits announcing TA1, TB1, TC1, TD1
constexpr std::uint8_t kTa1Present = 0x10;
constexpr std::uint8_t kTb1Present = 0x20;
constexpr std::uint8_t kTc1Present = 0x40;
constexpr std::uint8_t kProtocolMask = 0x0F;
constexpr std::uint8_t kProtocolT1 = 1;

}  // namespace

bool atr_announces_t1(std::span<const std::uint8_t> atr) {
  if (atr.size() <= kT0Index + 1) return false;
  const std::uint8_t t0 = atr[kT0Index];
  if ((t0 & kTd1Present) == 0) return false;
  // TD1 follows whichever of TA1, TB1 and TC1 T0 announces.
  std::size_t td1_index = kT0Index + 1;
  for (std::uint8_t bit : {kTa1Present, kTb1Present, kTc1Present}) {
    if ((t0 & bit) != 0) ++td1_index;
  }
  if (td1_index >= atr.size()) return false;
  return (atr[td1_index] & kProtocolMask) == kProtocolT1;
}

}  // namespace tq
