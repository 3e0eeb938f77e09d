// What a simulated contactless card is made of when it enters the field.
#pragma once

#include <cstdint>
#include <vector>

namespace tq::sim {

// The card's answer to a request, first byte low: 04 00, 02 00 or 10 00.
enum class CardType : std::uint16_t {
  classic_1k = 0x0004,
  classic_4k = 0x0002,
  value16 = 0x0010,  // 1K memory, 16-bit value records at block 4
};

struct CardSpec {
  CardType type = CardType::classic_1k;
  // The serial bytes in the order the reader sends them: 4 bytes (single
  // size), or 7 bytes (double size: first cascade level answers 88 and the
  // first three bytes, the second level the last four). Other sizes, and an
  // image of the wrong size, make the card's constructor throw
  // std::invalid_argument.
  std::vector<std::uint8_t> uid{0x11, 0x22, 0x33, 0x44};
  // 1024 bytes (4096 for a 4K card) of memory, raw dump order; empty gives a
  // factory-fresh card: all keys FF FF FF FF FF FF, access bytes FF 07 80 69,
  // block 0 holding the serial.
  std::vector<std::uint8_t> image;
};

}  // namespace tq::sim
