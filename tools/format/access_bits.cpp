/*
 * Converts between the three packed access bytes and four 3-bit codes, and looks up what a code
 * allows. Encoding and decoding both take the bit positions from kHomes, so they stay in step with
 * each other. The rights come from two tables indexed by the code itself, one for data blocks and
 * one for trailers.
 */
#include "format/access_bits.h"

#include <cstdio>

#include "format/card_layout.h"

namespace tqtool {
namespace {

// C1 is the highest of the three bits: for code 4 (binary 100), c = 1 shifts by 2 and gives 1,
// while c = 2 and c = 3 give 0.
int bit_of(std::uint8_t code, int c) {
  return (code >> (3 - c)) & 1;
}  // c = 1, 2, 3

// Where each of C1, C2, C3 lives: its plain nibble and its inverted nibble,
// as (byte index, shift).
struct BitHome {
  int plain_byte, plain_shift, inverted_byte, inverted_shift;
};
// The six nibbles named here cover the three bytes exactly once, which lets encode_access fill
// them with OR.
constexpr std::array<BitHome, 3> kHomes{{
    {1, 4, 0, 0},  // C1: byte 7 high, inverted in byte 6 low
    {2, 0, 0, 4},  // C2: byte 8 low, inverted in byte 6 high
    {2, 4, 1, 0},  // C3: byte 8 high, inverted in byte 7 low
}};

int nibble(const AccessBytes& bytes, int index, int shift) {
  return (bytes[index] >> shift) & 0xF;
}

// The position is the code, so the order of the rows must not change. Row 6 (C1 = 1, C2 = 1, C3 =
// 0) needs key B to write or increment, while either key may read or decrement.
constexpr std::array<DataBlockRights, 8> kDataRights{{
    {Keys::kAOrB, Keys::kAOrB, Keys::kAOrB, Keys::kAOrB, "transport configuration"},
    {Keys::kAOrB, Keys::kNever, Keys::kNever, Keys::kAOrB, "value block"},
    {Keys::kAOrB, Keys::kNever, Keys::kNever, Keys::kNever, "read/write block"},
    {Keys::kB, Keys::kB, Keys::kNever, Keys::kNever, "read/write block"},
    {Keys::kAOrB, Keys::kB, Keys::kNever, Keys::kNever, "read/write block"},
    {Keys::kB, Keys::kNever, Keys::kNever, Keys::kNever, "read/write block"},
    {Keys::kAOrB, Keys::kB, Keys::kB, Keys::kAOrB, "value block"},
    {Keys::kNever, Keys::kNever, Keys::kNever, Keys::kNever, "read/write block"},
}};

// Indexed by code as well. Only rows 0 to 2 let key B be read, and key_b_readable relies on that
// column, not on the remark.
constexpr std::array<TrailerRights, 8> kTrailerRights{{
    {Keys::kA, Keys::kA, Keys::kNever, Keys::kA, Keys::kA, "key B is readable"},
    {Keys::kA, Keys::kA, Keys::kA, Keys::kA, Keys::kA,
     "key B is readable; transport configuration"},
    {Keys::kNever, Keys::kA, Keys::kNever, Keys::kA, Keys::kNever, "key B is readable"},
    {Keys::kB, Keys::kAOrB, Keys::kB, Keys::kNever, Keys::kB, nullptr},
    {Keys::kB, Keys::kAOrB, Keys::kNever, Keys::kNever, Keys::kB, nullptr},
    {Keys::kNever, Keys::kAOrB, Keys::kB, Keys::kNever, Keys::kNever, nullptr},
    {Keys::kNever, Keys::kAOrB, Keys::kNever, Keys::kNever, Keys::kNever, nullptr},
    {Keys::kNever, Keys::kAOrB, Keys::kNever, Keys::kNever, Keys::kNever, nullptr},
}};

}  // namespace

// Worked example: codes 0, 0, 0, 1 give the bytes FF 07 80. C1 and C2 are 0 throughout, so their
// inverted nibbles fill byte 6 with FF; C3 is set for block 3 only, giving 8 in the high half of
// byte 8 and its inverse 7 in the low half of byte 7.
AccessBytes encode_access(const AccessCodes& codes) {
  AccessBytes bytes{};
  for (int c = 1; c <= 3; ++c) {
    int plain = 0;
    for (int block = 0; block < 4; ++block) plain |= bit_of(codes[block] & 7, c) << block;
    const BitHome& home = kHomes[c - 1];
    bytes[home.plain_byte] |= static_cast<std::uint8_t>(plain << home.plain_shift);
    // The mask drops the upper bits that ~ sets, which would otherwise spill into the neighbouring
    // nibble.
    bytes[home.inverted_byte] |= static_cast<std::uint8_t>((~plain & 0xF) << home.inverted_shift);
  }
  return bytes;
}

AccessDecoding decode_access(const AccessBytes& bytes) {
  AccessDecoding result;
  for (int c = 1; c <= 3; ++c) {
    const BitHome& home = kHomes[c - 1];
    const int plain = nibble(bytes, home.plain_byte, home.plain_shift);
    const int inverted = nibble(bytes, home.inverted_byte, home.inverted_shift);
    for (int block = 0; block < 4; ++block) {
      const int bit = (plain >> block) & 1;
      // The plain bit is used even when its copy disagrees, so codes are filled in for faulty
      // bytes too; check consistent() before relying on them.
      result.codes[block] |= static_cast<std::uint8_t>(bit << (3 - c));
      // Equal bits are the fault, since a sound copy is the opposite.
      if (((inverted >> block) & 1) == bit) {
        char sentence[96];
        std::snprintf(sentence, sizeof sentence,
                      "block %d%s: C%d and its inverted copy are both %d", block,
                      block == 3 ? " (the trailer)" : "", c, bit);
        result.faults.emplace_back(sentence);
      }
    }
  }
  return result;
}

AccessBytes trailer_access(std::span<const std::uint8_t, 16> trailer) {
  return {trailer[kTrailerAccess], trailer[kTrailerAccess + 1], trailer[kTrailerAccess + 2]};
}

const char* keys_text(Keys keys) {
  // The texts stand in the order of the Keys enumerators, as they do in keys_short_text; a change
  // to the enum must be made in both.
  static constexpr const char* kTexts[] = {"never", "key A", "key B", "key A or B"};
  return kTexts[static_cast<std::size_t>(keys)];
}

const char* keys_short_text(Keys keys) {
  static constexpr const char* kTexts[] = {"never", "A", "B", "A|B"};
  return kTexts[static_cast<std::size_t>(keys)];
}

DataBlockRights data_block_rights(std::uint8_t code) {
  // The mask keeps the index within the eight rows whatever the upper bits hold.
  return kDataRights[code & 7];
}
TrailerRights trailer_rights(std::uint8_t code) {
  return kTrailerRights[code & 7];
}

bool key_b_readable(std::uint8_t trailer_code) {
  return trailer_rights(trailer_code).read_key_b != Keys::kNever;
}

}  // namespace tqtool
