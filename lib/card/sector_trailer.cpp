// Builds a sector trailer from keys and per-block access codes and writes it.
#include "card/sector_trailer.h"

#include <algorithm>

#include "link/null_pointers.h"
#include "tqreader.h"

namespace tq {
namespace {

// One bit for each of the four blocks of a sector.
constexpr std::uint8_t kNibble = 0x0F;

}  // namespace

// Turns the codes sideways: each block's three bits are spread over c1, c2 and c3 at the block's
// own position, and each group is stored both plain and inverted. Codes 0, 0, 0, 1 give c1 = 0, c2
// = 0, c3 = 8 and so the bytes FF 07 80.
std::array<std::uint8_t, 3> access_bytes(std::span<const std::uint8_t, 4> codes) {
  std::uint8_t c1 = 0;
  std::uint8_t c2 = 0;
  std::uint8_t c3 = 0;
  for (std::size_t block = 0; block < codes.size(); ++block) {
    c1 |= static_cast<std::uint8_t>((codes[block] >> 2 & 1) << block);
    c2 |= static_cast<std::uint8_t>((codes[block] >> 1 & 1) << block);
    c3 |= static_cast<std::uint8_t>((codes[block] & 1) << block);
  }
  // The complement is taken on an int, so without the mask its high bits would spill into the
  // neighbouring group.
  const auto inverted = [](std::uint8_t bits) {
    return static_cast<std::uint8_t>(~bits & kNibble);
  };
  return {static_cast<std::uint8_t>(inverted(c2) << 4 | inverted(c1)),
          static_cast<std::uint8_t>(c1 << 4 | inverted(c3)),
          static_cast<std::uint8_t>(c3 << 4 | c2)};
}

Block sector_trailer(TrailerKey key_a, std::span<const std::uint8_t, 4> codes,
                     std::uint8_t user_byte, TrailerKey key_b) {
  Block trailer{};
  std::copy(key_a.begin(), key_a.end(), trailer.begin());
  const std::array<std::uint8_t, 3> access = access_bytes(codes);
  // Access bytes fill 6 to 8, between key A in 0 to 5 and the user byte in 9.
  std::copy(access.begin(), access.end(), trailer.begin() + 6);
  trailer[9] = user_byte;
  std::copy(key_b.begin(), key_b.end(), trailer.begin() + 10);
  return trailer;
}

}  // namespace tq

extern "C" {

TQ_API int16_t TQ_CALL tq_changeb3(int32_t dev, uint8_t sector, const uint8_t* key_a, uint8_t code0,
                                   uint8_t code1, uint8_t code2, uint8_t code3, uint8_t user_byte,
                                   const uint8_t* key_b) {
  if (tq::any_null(key_a, key_b)) return TQ_ERR_PARAM;
  using namespace tq;
  Session session(dev);
  const std::array<std::uint8_t, 4> codes{code0, code1, code2, code3};
  const Block trailer = sector_trailer(TrailerKey(key_a, kTrailerKeySize), codes, user_byte,
                                       TrailerKey(key_b, kTrailerKeySize));
  // The whole block is replaced, so both keys are always rewritten along with the codes. Sector 2
  // goes to block 11.
  return write_card_block(session, trailer_block(sector), trailer);
}

}  // extern "C"
