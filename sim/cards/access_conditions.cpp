#include "cards/access_conditions.h"

namespace tq::sim {
namespace {

// Who may do something under one code.
enum Who : std::uint8_t { kNever = 0, kA = 1, kB = 2, kAB = 3 };

bool permits(Who who, KeyType key) {
  return (who & (key == KeyType::a ? kA : kB)) != 0;
}

// Data blocks, indexed by code C1C2C3: read, write, increment,
// decrement/transfer/restore.
constexpr Who kDataRights[8][4] = {
    {kAB, kAB, kAB, kAB},              // 000 transport configuration
    {kAB, kNever, kNever, kAB},        // 001 value block, no increment
    {kAB, kNever, kNever, kNever},     // 010 read only
    {kB, kB, kNever, kNever},          // 011
    {kAB, kB, kNever, kNever},         // 100
    {kB, kNever, kNever, kNever},      // 101
    {kAB, kB, kB, kAB},                // 110 value block
    {kNever, kNever, kNever, kNever},  // 111
};

// Trailer, indexed by code: key A read/write, access bytes read/write,
// key B read/write. Key A is never readable.
constexpr Who kTrailerRights[8][6] = {
    {kNever, kA, kA, kNever, kA, kA},               // 000
    {kNever, kA, kA, kA, kA, kA},                   // 001 transport configuration
    {kNever, kNever, kA, kNever, kA, kNever},       // 010
    {kNever, kB, kAB, kB, kNever, kB},              // 011
    {kNever, kB, kAB, kNever, kNever, kB},          // 100
    {kNever, kNever, kAB, kB, kNever, kNever},      // 101
    {kNever, kNever, kAB, kNever, kNever, kNever},  // 110
    {kNever, kNever, kAB, kNever, kNever, kNever},  // 111
};

int bit(std::uint8_t byte, int n) {
  return (byte >> n) & 1;
}

}  // namespace

std::optional<std::array<std::uint8_t, 4>> decode_access(std::span<const std::uint8_t, 3> bytes) {
  std::array<std::uint8_t, 4> codes{};
  for (int block = 0; block < 4; ++block) {
    const int c1 = bit(bytes[1], 4 + block);
    const int c2 = bit(bytes[2], block);
    const int c3 = bit(bytes[2], 4 + block);
    const bool consistent =
        bit(bytes[0], block) != c1 && bit(bytes[0], 4 + block) != c2 && bit(bytes[1], block) != c3;
    if (!consistent) return std::nullopt;
    codes[static_cast<std::size_t>(block)] = static_cast<std::uint8_t>(c1 << 2 | c2 << 1 | c3);
  }
  return codes;
}

bool key_b_readable(std::uint8_t trailer_code) {
  return trailer_code == 0 || trailer_code == 1 || trailer_code == 2;
}

bool data_block_allows(std::uint8_t code, BlockOp op, KeyType key) {
  return permits(kDataRights[code & 7][static_cast<int>(op)], key);
}

bool trailer_allows_read(std::uint8_t code, TrailerPart part, KeyType key) {
  return permits(kTrailerRights[code & 7][static_cast<int>(part) * 2], key);
}

bool trailer_allows_write(std::uint8_t code, TrailerPart part, KeyType key) {
  return permits(kTrailerRights[code & 7][static_cast<int>(part) * 2 + 1], key);
}

}  // namespace tq::sim
