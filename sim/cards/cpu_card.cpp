/*
 * Plays the card's end of the contact interface. On T=0 the bytes go straight to the application;
 * on T=1 they pass a block layer that checks the frame, answers supervisory requests, and hands
 * the application only the information field of a block in sequence. Two one-bit sequence numbers
 * and a copy of the last information block carry the state between exchanges, and reset() puts
 * them back to their start.
 */
#include "cards/cpu_card.h"

namespace tq::sim {
namespace {

// T=1 block prologue bits (ISO/IEC 7816-3).
constexpr std::uint8_t kPcbIBlockMask = 0x80;  // clear for an I-block
constexpr std::uint8_t kPcbINs = 0x40;
constexpr std::uint8_t kPcbIMore = 0x20;
constexpr std::uint8_t kPcbRBlock = 0x80;
constexpr std::uint8_t kPcbRNr = 0x10;
constexpr std::uint8_t kPcbRParityError = 0x01;
constexpr std::uint8_t kPcbROtherError = 0x02;
constexpr std::uint8_t kPcbSBlock = 0xC0;
constexpr std::uint8_t kPcbSResponse = 0x20;
constexpr std::uint8_t kSResynch = 0x00;
constexpr std::uint8_t kSIfs = 0x01;
constexpr std::size_t kPrologue = 3;

std::uint8_t lrc(std::span<const std::uint8_t> bytes) {
  std::uint8_t x = 0;
  for (const std::uint8_t b : bytes) x ^= b;
  return x;
}

}  // namespace

CpuCard::CpuCard(CpuCardKind kind) : kind_(kind) {}

std::span<const std::uint8_t> CpuCard::atr() const {
  switch (kind_) {
    case CpuCardKind::t0:
      return kAtrT0;
    case CpuCardKind::t1:
      return kAtrT1;
    case CpuCardKind::none:
      break;
  }
  return {};
}

std::span<const std::uint8_t> CpuCard::reset() {
  if (!present()) return {};
  powered_ = true;
  application_.reset();
  expected_ns_ = 0;
  own_ns_ = 0;
  // With no block kept, a repeat request that comes before the first answer gets an R-block
  // instead of an answer from the previous session.
  last_block_.clear();
  return atr();
}

std::vector<std::uint8_t> CpuCard::exchange(std::span<const std::uint8_t> bytes) {
  if (kind_ == CpuCardKind::t1) return t1_exchange(bytes);
  return application_.process(bytes);
}

std::vector<std::uint8_t> CpuCard::t1_block(std::uint8_t pcb,
                                            std::span<const std::uint8_t> inf) const {
  std::vector<std::uint8_t> block;
  block.reserve(inf.size() + 4);
  block.push_back(0x00);  // NAD: no addressing
  block.push_back(pcb);
  block.push_back(static_cast<std::uint8_t>(inf.size()));
  for (const std::uint8_t b : inf) block.push_back(b);
  // The check byte covers everything pushed so far, so it has to come last: a resynchronisation
  // answer is 00 E0 00 E0.
  block.push_back(lrc(block));
  return block;
}

std::vector<std::uint8_t> CpuCard::t1_exchange(std::span<const std::uint8_t> block) {
  const auto receive_ready = [this](std::uint8_t error) {
    // The block names the N(S) the card still waits for: with expected_ns_ 1 and a parity error
    // the PCB is 80 | 10 | 01 = 91.
    return t1_block(static_cast<std::uint8_t>(kPcbRBlock | (expected_ns_ ? kPcbRNr : 0) | error),
                    {});
  };
  // The size test comes first because block[2] is read next. The XOR runs over the check byte too,
  // so an intact block gives 0.
  if (block.size() < kPrologue + 1 || block[2] != block.size() - kPrologue - 1 || lrc(block) != 0) {
    return receive_ready(kPcbRParityError);
  }
  const std::uint8_t pcb = block[1];
  const auto inf = block.subspan(kPrologue, block[2]);
  if ((pcb & kPcbSBlock) == kPcbSBlock) {  // S-block: answer the request
    if (pcb & kPcbSResponse) return receive_ready(kPcbROtherError);
    const std::uint8_t kind = pcb & 0x1F;
    if (kind == kSResynch) {
      expected_ns_ = 0;
      own_ns_ = 0;
    } else if (kind != kSIfs) {
      return receive_ready(kPcbROtherError);
    }
    // The answer is the request's PCB with the response bit set and the same information field: C1
    // with one size byte returns as E1 with that byte.
    return t1_block(static_cast<std::uint8_t>(pcb | kPcbSResponse), inf);
  }
  // S-blocks have this bit set too, so they must be handled before this test.
  if (pcb & kPcbIBlockMask) {  // R-block: the reader missed our last block
    if (last_block_.empty()) return receive_ready(kPcbROtherError);
    return last_block_;
  }
  // I-block: its N(S) must be the one the card expects; chaining is not offered.
  const std::uint8_t ns = (pcb & kPcbINs) ? 1 : 0;
  // A refused block changes neither sequence number, and the R-block repeats the expected one.
  if (ns != expected_ns_ || (pcb & kPcbIMore)) return receive_ready(kPcbROtherError);
  expected_ns_ ^= 1;
  const std::vector<std::uint8_t> response = application_.process(inf);
  // The block is kept before own_ns_ flips, so a repeat carries its original N(S) and the command
  // is not run twice.
  last_block_ = t1_block(own_ns_ ? kPcbINs : 0x00, response);
  own_ns_ ^= 1;
  return last_block_;
}

}  // namespace tq::sim
