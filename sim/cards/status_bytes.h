// The status bytes the simulated reader answers with. 0 is success; the host
// library passes every other value on to the caller unchanged. They sit with
// the cards because a card's own operations (authentication, access, value
// blocks) answer with them, and the reader above passes them on.
#pragma once

#include <cstdint>

namespace tq::sim::status {

inline constexpr std::uint8_t kOk = 0x00;
// No card answered: empty field, no card in the asked state, no card with
// that serial number.
inline constexpr std::uint8_t kNoCard = 0x01;
// Not a valid value block, no value in the transfer buffer, or a 16-bit
// record holding less than the amount.
inline constexpr std::uint8_t kValueError = 0x03;
// Authentication failed: no card selected, or the key does not match.
inline constexpr std::uint8_t kAuthFailed = 0x04;
// The sector is not authenticated, or its access conditions forbid the operation.
inline constexpr std::uint8_t kAccessDenied = 0x05;
// A block, sector, address, count or payload length out of range.
inline constexpr std::uint8_t kBadParameter = 0x06;
// A load-key request without the sector's guard bytes.
inline constexpr std::uint8_t kKeyRefused = 0x07;
// A command code the reader does not know.
inline constexpr std::uint8_t kUnknownCommand = 0x08;
// No CPU card in the slot, or the card is not powered.
inline constexpr std::uint8_t kNoCpuCard = 0x09;
// A write-all transfer that stopped before its sixteenth chunk.
inline constexpr std::uint8_t kTransferIncomplete = 0x0A;

}  // namespace tq::sim::status
