/*
 * Builds the T=1 blocks that go to the card and checks the ones that come back, with one XOR
 * serving both: it yields the LRC on the way out and must come to 0 over a whole block on the way
 * in.
 */
#include "cpucard/t1_block.h"

#include <algorithm>

#include "tqreader.h"

namespace tq {
namespace {

constexpr std::uint8_t kNad = 0x00;
constexpr std::uint8_t kReservedLength = 0xFF;

std::uint8_t xor_of(std::span<const std::uint8_t> bytes) {
  std::uint8_t lrc = 0;
  for (std::uint8_t byte : bytes) lrc ^= byte;
  return lrc;
}

}  // namespace

T1Block t1_block(std::uint8_t pcb, std::span<const std::uint8_t> field) {
  T1Block block;
  const std::size_t length = std::min(field.size(), kMaxT1Field);
  block.bytes[0] = kNad;
  block.bytes[1] = pcb;
  block.bytes[2] = static_cast<std::uint8_t>(length);
  std::copy_n(field.begin(), length, block.bytes.begin() + kT1Prologue);
  block.size = kT1Prologue + length;
  // view() covers size bytes, so size counts the LRC only after the XOR is taken. PCB C0 with an
  // empty field gives 00 C0 00 and the LRC C0.
  block.bytes[block.size] = xor_of(block.view());
  ++block.size;
  return block;
}

std::int16_t answer_information(std::span<const std::uint8_t> block,
                                std::span<const std::uint8_t>& information) {
  if (block.size() < kT1Overhead) return TQ_ERR_LRC;
  if (xor_of(block) != 0) return TQ_ERR_LRC;
  // The field is measured from the block's size, so 6 bytes give a field of 2. It is a view into
  // block and lives no longer than it.
  information = block.subspan(kT1Prologue, block.size() - kT1Overhead);
  return TQ_OK;
}

bool well_formed(std::span<const std::uint8_t> block) {
  if (block.size() < kT1Overhead) return false;
  // LEN is compared as well as the XOR, so a cut block whose bytes happen to XOR to 0 still fails.
  if (block[2] != block.size() - kT1Overhead || block[2] == kReservedLength) return false;
  return xor_of(block) == 0;
}

}  // namespace tq
