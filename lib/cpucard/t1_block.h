// The T=1 block of ISO/IEC 7816-3 as it travels to and from the card: NAD,
// PCB and LEN, the information field, and the LRC.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "cpucard/cpu_state.h"

namespace tq {

// NAD, PCB and LEN before the information field, the LRC after it.
inline constexpr std::size_t kT1Prologue = 3;
inline constexpr std::size_t kT1Overhead = kT1Prologue + 1;
// The largest information field one frame to the card carries: the most the
// host can take in one block (its IFSD) and send in one.
inline constexpr std::size_t kMaxT1Field = kMaxCardBytes - kT1Overhead;
// The largest APDU tq_cpuapdu() sends, in one information block.
inline constexpr std::size_t kMaxT1Apdu = kMaxT1Field;

// PCB bits. An information block is 0xxx xxxx, a receive-ready block
// 10xx xxxx, a supervisory block 11xx xxxx.
inline constexpr std::uint8_t kT1SequenceBit = 0x40;  // I-block: N(S)
inline constexpr std::uint8_t kT1MoreBit = 0x20;      // I-block: more data follows
inline constexpr std::uint8_t kT1KindMask = 0xC0;
inline constexpr std::uint8_t kT1ReceiveReady = 0x80;
inline constexpr std::uint8_t kT1ReadySequenceBit = 0x10;  // R-block: N(R)
inline constexpr std::uint8_t kT1ReadyBadBlock = 0x01;     // R-block: redundancy or parity error
inline constexpr std::uint8_t kT1Supervisory = 0xC0;
inline constexpr std::uint8_t kT1SupervisoryResponse = 0x20;
inline constexpr std::uint8_t kT1SupervisoryKind = 0x1F;
inline constexpr std::uint8_t kT1Resynch = 0x00;
inline constexpr std::uint8_t kT1Ifs = 0x01;
inline constexpr std::uint8_t kT1Abort = 0x02;
inline constexpr std::uint8_t kT1Wtx = 0x03;

struct T1Block {
  std::array<std::uint8_t, kMaxCardBytes> bytes{};
  std::size_t size = 0;

  std::span<const std::uint8_t> view() const { return {bytes.data(), size}; }
};

// The block with NAD 0, the given PCB and the information field (at most
// kMaxT1Field bytes; more are cut off).
T1Block t1_block(std::uint8_t pcb, std::span<const std::uint8_t> field);

// Checks an answer block and points information at its information field.
// A block of fewer than 4 bytes, or one whose bytes do not XOR to 0, is
// refused with -81. NAD, PCB and LEN are not examined.
std::int16_t answer_information(std::span<const std::uint8_t> block,
                                std::span<const std::uint8_t>& information);

// Whether a block from the card is whole: at least 4 bytes, LEN saying how
// many came (and not the reserved FF), and the bytes XOR to 0.
bool well_formed(std::span<const std::uint8_t> block);

}  // namespace tq
