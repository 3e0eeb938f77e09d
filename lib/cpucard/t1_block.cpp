#include "t1_block.h"

#include <algorithm>

#include "tqreader.h"

namespace tq {
namespace {

constexpr std::uint8_t kNad = 0x00;

std::uint8_t xor_of(std::span<const std::uint8_t> bytes) {
  std::uint8_t lrc = 0;
  for (std::uint8_t byte : bytes) lrc ^= byte;
  return lrc;
}

}  // namespace

T1Block information_block(std::uint8_t pcb, std::span<const std::uint8_t> apdu) {
  T1Block block;
  const std::size_t length = std::min(apdu.size(), kMaxT1Apdu);
  block.bytes[0] = kNad;
  block.bytes[1] = pcb;
  block.bytes[2] = static_cast<std::uint8_t>(length);
  std::copy_n(apdu.begin(), length, block.bytes.begin() + kT1Prologue);
  block.size = kT1Prologue + length;
  block.bytes[block.size] = xor_of(block.view());
  ++block.size;
  return block;
}

std::int16_t answer_information(std::span<const std::uint8_t> block,
                                std::span<const std::uint8_t>& information) {
  if (block.size() < kT1Overhead) return TQ_ERR_LRC;
  if (xor_of(block) != 0) return TQ_ERR_LRC;
  information = block.subspan(kT1Prologue, block.size() - kT1Overhead);
  return TQ_OK;
}

}  // namespace tq
