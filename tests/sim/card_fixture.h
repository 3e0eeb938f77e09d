// Cards built for the model's tests: sector trailers with chosen access codes
// and known keys, and a card already selected.
#pragma once

#include <array>
#include <cstdint>

#include "cards/mifare_card.h"
#include "cards/value_block.h"

namespace tq::sim::testing {

inline constexpr Key kKeyA{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
inline constexpr Key kKeyB{0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5};
inline constexpr Key kFactoryKey{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// The three access bytes for the codes of blocks 0, 1, 2 and the trailer
// (C1 in bit 2, C2 in bit 1, C3 in bit 0).
inline std::array<std::uint8_t, 3> access_bytes(const std::array<std::uint8_t, 4>& codes) {
  std::uint8_t c1 = 0, c2 = 0, c3 = 0;
  for (int block = 0; block < 4; ++block) {
    c1 |= static_cast<std::uint8_t>(((codes[block] >> 2) & 1) << block);
    c2 |= static_cast<std::uint8_t>(((codes[block] >> 1) & 1) << block);
    c3 |= static_cast<std::uint8_t>((codes[block] & 1) << block);
  }
  return {static_cast<std::uint8_t>((~c2 & 0x0F) << 4 | (~c1 & 0x0F)),
          static_cast<std::uint8_t>(c1 << 4 | (~c3 & 0x0F)),
          static_cast<std::uint8_t>(c3 << 4 | c2)};
}

inline Block trailer_block(const std::array<std::uint8_t, 4>& codes,
                           std::uint8_t user_byte = 0x69) {
  Block trailer{};
  std::copy(kKeyA.begin(), kKeyA.end(), trailer.begin());
  const auto access = access_bytes(codes);
  std::copy(access.begin(), access.end(), trailer.begin() + 6);
  trailer[9] = user_byte;
  std::copy(kKeyB.begin(), kKeyB.end(), trailer.begin() + 10);
  return trailer;
}

inline void store(MifareCard& card, std::size_t block, const Block& bytes) {
  std::copy(bytes.begin(), bytes.end(), card.block(block).begin());
}

// A selected 1K card whose sector 1 has the given codes and keys kKeyA,
// kKeyB, and value 100 in blocks 4 and 5.
inline MifareCard selected_card(const std::array<std::uint8_t, 4>& sector1_codes,
                                CardType type = CardType::classic_1k) {
  CardSpec card_spec;
  card_spec.type = type;
  MifareCard card(card_spec);
  store(card, 7, trailer_block(sector1_codes));
  store(card, 4, make_value_block(100, 4));
  store(card, 5, make_value_block(100, 5));
  card.set_state(CardState::active);
  return card;
}

}  // namespace tq::sim::testing
