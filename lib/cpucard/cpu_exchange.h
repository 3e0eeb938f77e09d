// The contact-card exports in span form, for the byte exports and their hex
// twins alike. Outputs are written only when the result is 0.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "link/session.h"

namespace tq {

// Receives the reader's answer to a card command: a count byte r, then r
// bytes, which go to dest with r stored in count. An answer whose count byte
// disagrees with the number of bytes that came, or whose bytes do not fit
// dest, is refused with -16 and nothing is written.
std::int16_t receive_card_bytes(Session& session, std::span<std::uint8_t> dest,
                                std::uint8_t& count);

// Resets the card and stores its ATR; decides T=1 framing and restarts N(S).
std::int16_t cpu_reset(Session& session, std::uint8_t& atr_len, std::span<std::uint8_t> atr);

// Sends the bytes to the card as they are and gives back its answer as it
// comes. More than 251 command bytes are refused with -48 before anything is
// sent.
std::int16_t cpu_apdu_source(Session& session, std::span<const std::uint8_t> command,
                             std::uint8_t& resp_len, std::span<std::uint8_t> resp);

// Sends one APDU of at least 5 bytes, in a T=1 information block when the
// last reset found T=1, and gives back the response.
std::int16_t cpu_apdu(Session& session, std::span<const std::uint8_t> command,
                      std::uint8_t& resp_len, std::span<std::uint8_t> resp);

// The shortest APDU tqx_cpu_transmit() takes (CLA, INS, P1, P2), and the
// longest in T=1 (a short APDU: header, Lc, 255 bytes, Le).
inline constexpr std::size_t kMinTransmitApdu = 4;
inline constexpr std::size_t kMaxShortApdu = 261;

// One APDU in the framing the device's last reset chose: the whole T=1 block
// protocol, or raw. The response goes to response.
std::int16_t cpu_transmit(Session& session, std::span<const std::uint8_t> apdu,
                          std::vector<std::uint8_t>& response);

}  // namespace tq
