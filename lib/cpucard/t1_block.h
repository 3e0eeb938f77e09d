// T=1 block framing as the library does it for the card: one APDU in one
// information block (NAD, PCB, LEN, the APDU, LRC), one answer block back.
// There is no chaining, no supervisory block and no retransmission.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "cpu_state.h"

namespace tq {

// NAD, PCB and LEN before the information field, the LRC after it.
inline constexpr std::size_t kT1Prologue = 3;
inline constexpr std::size_t kT1Overhead = kT1Prologue + 1;
inline constexpr std::size_t kMaxT1Apdu = kMaxCardBytes - kT1Overhead;
// The send-sequence bit N(S) in the PCB of an information block.
inline constexpr std::uint8_t kT1SequenceBit = 0x40;

struct T1Block {
  std::array<std::uint8_t, kMaxCardBytes> bytes{};
  std::size_t size = 0;

  std::span<const std::uint8_t> view() const { return {bytes.data(), size}; }
};

// The information block carrying apdu (at most kMaxT1Apdu bytes) with the
// given PCB and NAD 0.
T1Block information_block(std::uint8_t pcb, std::span<const std::uint8_t> apdu);

// Checks an answer block and points information at its information field.
// A block of fewer than 4 bytes, or one whose bytes do not XOR to 0, is
// refused with -81. NAD, PCB and LEN are not examined.
std::int16_t answer_information(std::span<const std::uint8_t> block,
                                std::span<const std::uint8_t>& information);

}  // namespace tq
