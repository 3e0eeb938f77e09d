#include "cpucard/answer_to_reset.h"

namespace tq {
namespace {

constexpr std::size_t kT0Index = 1;  // TS comes first, then T0
// In T0 and every TD, the high nibble says which of TA, TB, TC and TD follow.
constexpr std::uint8_t kTaPresent = 0x10;
constexpr std::uint8_t kTbPresent = 0x20;
constexpr std::uint8_t kTcPresent = 0x40;
constexpr std::uint8_t kTdPresent = 0x80;
constexpr std::uint8_t kProtocolMask = 0x0F;
constexpr std::uint8_t kProtocolT1 = 1;
// IFSC is a TA from the third group on: TA1 and TA2 mean other things.
constexpr int kFirstIfscGroup = 3;
constexpr std::uint8_t kReservedSizeLow = 0x00;
constexpr std::uint8_t kReservedSizeHigh = 0xFF;

}  // namespace

AtrProtocol read_answer_to_reset(std::span<const std::uint8_t> atr) {
  AtrProtocol protocol;
  if (atr.size() <= kT0Index) return protocol;
  std::uint8_t indicator = atr[kT0Index];
  std::size_t at = kT0Index + 1;
  bool after_t1 = false;  // the TD that announced this group named T=1
  bool size_found = false;
  for (int group = 1;; ++group) {
    if ((indicator & kTaPresent) != 0) {
      if (at >= atr.size()) break;
      const std::uint8_t ta = atr[at++];
      if (after_t1 && group >= kFirstIfscGroup && !size_found) {
        size_found = true;
        if (ta != kReservedSizeLow && ta != kReservedSizeHigh) protocol.card_field_size = ta;
      }
    }
    if ((indicator & kTbPresent) != 0) ++at;
    if ((indicator & kTcPresent) != 0) ++at;
    if ((indicator & kTdPresent) == 0 || at >= atr.size()) break;
    indicator = atr[at++];
    after_t1 = (indicator & kProtocolMask) == kProtocolT1;
    if (group == 1) protocol.t1 = after_t1;
  }
  return protocol;
}

}  // namespace tq
