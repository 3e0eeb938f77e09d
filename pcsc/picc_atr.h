// The answer to reset of a contactless storage card, made as PC/SC part 3
// says: the card is named by its standard and card name in the historical
// bytes (the registered application provider identifier A0 00 00 03 06).
#pragma once

#include <cstdint>
#include <vector>

namespace tq::pcsc {

// PC/SC part 3 card names.
inline constexpr std::uint16_t kMifare1K = 0x0001;
inline constexpr std::uint16_t kMifare4K = 0x0002;
inline constexpr std::uint16_t kMifareMini = 0x0026;

// The card name from the select answer (SAK), else from the request answer (ATQA as the
// reader gives it, first byte low), else 1K.
std::uint16_t card_name(std::uint8_t sak, std::uint16_t atqa);

// 3B 8F 80 01 80 4F 0C A0 00 00 03 06 03 NN NN 00 00 00 00 TCK, standard 03 (ISO/IEC
// 14443-3 type A).
std::vector<std::uint8_t> storage_card_atr(std::uint16_t name);

}  // namespace tq::pcsc
