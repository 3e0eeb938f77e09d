// Process-wide link state, one copy for every open device: the last opening
// call decides the link mode of them all, and one exchange must end before the
// next one begins on any device.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tq {

inline constexpr std::uint8_t kLinkRs485 = 0;
inline constexpr std::uint8_t kLinkRs232 = 1;
inline constexpr std::size_t kBulkSize = 1024;

// kLinkRs485 makes send_frame address a station before every request.
extern std::uint8_t link_mode;
// The address byte sent ahead of every request on an RS-485 bus.
extern std::uint8_t station_address;
// Sequence byte of the next request frame; wraps after 255, never reset.
extern std::uint8_t frame_sequence;
// Command code of the last request; 0x96 and 0xFE steer receive_frame.
extern std::uint8_t last_command;
// The raw card image that precedes the answer to a read-all request.
extern std::array<std::uint8_t, kBulkSize> bulk_buffer;

// Back to the values at load; for tests.
void reset_link_state();

}  // namespace tq
