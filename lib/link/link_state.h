// The library's process-wide state, one copy for every open device: the link
// mode the last opening call chose, the frame sequence, and what the card and
// contact-card exports keep between calls. The open ports are in the device
// table (device_table.h). Only a Session (session.h) reaches either, so every
// change happens under the one lock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>


namespace tq {

inline constexpr std::uint8_t kLinkRs485 = 0;
inline constexpr std::uint8_t kLinkRs232 = 1;
inline constexpr std::size_t kBulkSize = 1024;

struct LinkState {
  // kLinkRs485 makes send_frame address a station before every request.
  std::uint8_t link_mode = kLinkRs232;
  // The address byte sent ahead of every request on an RS-485 bus.
  std::uint8_t station_address = 1;
  // Sequence byte of the next request frame; wraps after 255, never reset.
  std::uint8_t frame_sequence = 0;
  // The raw card image that precedes the answer to a read-all request.
  std::array<std::uint8_t, kBulkSize> bulk_buffer{};
  // The line trace (TQ_TRACE): whether it is on, the clock of its first
  // line, and the request an answer belongs to (to hide a trailer's keys).
  struct Trace {
    bool on = false;
    bool started = false;
    std::uint32_t epoch_ms = 0;
    std::uint8_t command = 0;
    std::array<std::uint8_t, 2> payload_head{};
  } trace;

  // Card type of the last request (4 until one is answered); the value 16
  // selects the 16-bit value format.
  std::uint16_t last_card_type = 4;
  // 1 when the ATR of the last contact-card reset announced T=1.
  std::uint8_t cpu_protocol_t1 = 0;
  // N(S) of the next T=1 information block, as its PCB value: 0x00 or 0x40.
  std::uint8_t cpu_block_number = 0x00;
};

}  // namespace tq
