// Mifare Classic access conditions: the three access bytes of a sector
// trailer, the 3-bit access code of each block (C1 in bit 2, C2 in bit 1,
// C3 in bit 0) and what each code allows with key A and key B.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tqtool {

using AccessCodes = std::array<std::uint8_t, 4>;  // blocks 0, 1, 2 and the trailer
using AccessBytes = std::array<std::uint8_t, 3>;  // trailer bytes 6, 7 and 8

// The access bytes for four codes; only the low three bits of each code count.
AccessBytes encode_access(const AccessCodes& codes);

struct AccessDecoding {
  AccessCodes codes{};  // read from the plain (not inverted) bits
  // One sentence per bit whose inverted copy does not match; empty when the
  // bytes are consistent. A card refuses a trailer write with such bytes or
  // locks the sector for good, so they must never be written.
  std::vector<std::string> faults;
  bool consistent() const { return faults.empty(); }
};

AccessDecoding decode_access(const AccessBytes& bytes);

// The access bytes of a 16-byte sector trailer.
AccessBytes trailer_access(std::span<const std::uint8_t, 16> trailer);

// Who may do something: no key, key A, key B, or either.
enum class Keys : std::uint8_t { kNever, kA, kB, kAOrB };
const char* keys_text(Keys keys);        // "key A or B"
const char* keys_short_text(Keys keys);  // "A|B"

struct DataBlockRights {
  Keys read, write, increment, decrement;  // decrement covers transfer and restore
  const char* use;                         // "transport configuration", "value block", ...
};

struct TrailerRights {
  Keys write_key_a, read_access, write_access, read_key_b, write_key_b;
  const char* remark;  // nullptr, or a note such as "key B is readable"
};

DataBlockRights data_block_rights(std::uint8_t code);
TrailerRights trailer_rights(std::uint8_t code);

// True when the trailer's code makes key B readable: key B is then data and
// cannot be used to authenticate, so rights granted to key B are unusable.
bool key_b_readable(std::uint8_t trailer_code);

}  // namespace tqtool
