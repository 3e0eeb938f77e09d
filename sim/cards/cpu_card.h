// The contact CPU card in the simulated reader's slot: its answer to reset,
// the card application behind it (cpu_card_application.h), and, for a T=1
// card, the block layer the reader carries its information blocks through.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "cards/cpu_card_application.h"

namespace tq::sim {

enum class CpuCardKind : std::uint8_t { none, t0, t1 };

// ATR of the T=0 card: TS, T0 = 69 (TB1, TC1, nine historical bytes), no TD1.
inline constexpr std::uint8_t kAtrT0[] = {0x3B, 0x69, 0x00, 0x00, 0x54, 0x51, 0x53,
                                          0x49, 0x4D, 0x2D, 0x54, 0x3D, 0x30};
// ATR of the T=1 card: TS, T0 = 88 (TD1, eight historical bytes), TD1 = 01
// (T=1), the historical bytes, TCK.
inline constexpr std::uint8_t kAtrT1[] = {0x3B, 0x88, 0x01, 0x54, 0x51, 0x53,
                                          0x49, 0x4D, 0x2D, 0x54, 0x31, 0x93};

class CpuCard {
 public:
  explicit CpuCard(CpuCardKind kind = CpuCardKind::none);

  CpuCardKind kind() const { return kind_; }
  bool present() const { return kind_ != CpuCardKind::none; }
  bool powered() const { return powered_; }
  std::span<const std::uint8_t> atr() const;

  // Powers the card and resets it: its ATR (empty when there is no card).
  std::span<const std::uint8_t> reset();
  void power_down() { powered_ = false; }
  // The bytes the reader carries to the card and the card's answer: an APDU
  // and its response on T=0, a T=1 block and the card's block on T=1.
  std::vector<std::uint8_t> exchange(std::span<const std::uint8_t> bytes);

  CardApplication& application() { return application_; }

 private:
  std::vector<std::uint8_t> t1_exchange(std::span<const std::uint8_t> block);
  std::vector<std::uint8_t> t1_block(std::uint8_t pcb, std::span<const std::uint8_t> inf) const;

  CpuCardKind kind_;
  bool powered_ = false;
  CardApplication application_;
  std::uint8_t expected_ns_ = 0;  // N(S) of the next I-block from the reader, 0 or 1
  std::uint8_t own_ns_ = 0;       // N(S) of the card's next I-block
  std::vector<std::uint8_t> last_block_;
};

}  // namespace tq::sim
