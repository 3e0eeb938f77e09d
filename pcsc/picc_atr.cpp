#include "picc_atr.h"

namespace tq::pcsc {

std::uint16_t card_name(std::uint8_t sak, std::uint16_t atqa) {
  switch (sak) {
    case 0x08:
      return kMifare1K;
    case 0x18:
      return kMifare4K;
    case 0x09:
      return kMifareMini;
    default:
      break;
  }
  if (atqa == 0x0004 || atqa == 0x0044) return kMifare1K;
  if (atqa == 0x0002 || atqa == 0x0042) return kMifare4K;
  return kMifare1K;
}

std::vector<std::uint8_t> storage_card_atr(std::uint16_t name) {
  std::vector<std::uint8_t> atr{0x3B, 0x8F, 0x80, 0x01,
                                // historical bytes: category 80, tag 4F length 0C: RID,
                                // standard, card name, reserved for future use
                                0x80, 0x4F, 0x0C, 0xA0, 0x00, 0x00, 0x03, 0x06, 0x03,
                                static_cast<std::uint8_t>(name >> 8),
                                static_cast<std::uint8_t>(name), 0x00, 0x00, 0x00, 0x00};
  std::uint8_t tck = 0;
  // TCK makes T0 to the last historical byte XOR to zero.
  for (std::size_t i = 1; i < atr.size(); ++i) tck ^= atr[i];
  atr.push_back(tck);
  return atr;
}

}  // namespace tq::pcsc
