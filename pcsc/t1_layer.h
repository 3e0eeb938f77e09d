// ISO/IEC 7816-3 T=1 block protocol on the driver's side: information blocks
// with chaining both ways, receive-ready blocks for acknowledgement and
// retransmission, and the card's S(IFS) and S(WTX) requests answered. One
// T1State per reader, handed in, so readers never share sequence numbers.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace tq::pcsc {

struct T1State {
  std::uint8_t ns = 0;    // N(S) of our next information block
  std::uint8_t nr = 0;    // N(S) we expect from the card
  std::size_t ifsc = 32;  // the card's information field size (TA3, else 32)
  bool resync = false;    // the last exchange failed: resynchronise first

  // After a reset: the sequence numbers start over, with the card's IFSC.
  void reset(std::size_t card_ifsc) { *this = T1State{0, 0, card_ifsc, false}; }
};

// Sends one block to the card and takes its answer block; 0 or the library's status.
using BlockExchange =
    std::function<std::int16_t(std::span<const std::uint8_t>, std::vector<std::uint8_t>&)>;

// A T=1 failure the card caused (not the link): retries spent, abort, bad blocks.
inline constexpr std::int16_t kT1ProtocolError = -1000;

// Carries one APDU and gives the card's response; 0, kT1ProtocolError, or the exchange's
// status.
std::int16_t t1_transceive(T1State& state, std::span<const std::uint8_t> apdu,
                           std::vector<std::uint8_t>& response, const BlockExchange& exchange);

// A block: NAD 0, PCB, LEN, the information field, LRC.
std::vector<std::uint8_t> t1_block(std::uint8_t pcb, std::span<const std::uint8_t> inf);

// The card's IFSC from its ATR (TA of the first T=1 interface byte group past TD2), else 32.
std::size_t ifsc_from_atr(std::span<const std::uint8_t> atr);

}  // namespace tq::pcsc
