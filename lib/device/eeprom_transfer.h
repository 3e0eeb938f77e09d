// Chunked EEPROM transfers: a run of bytes at an absolute address, carried in
// frames of at most 40 data bytes each.
#pragma once

#include <cstdint>
#include <span>

#include "link/session.h"

namespace tq {

// True when address and count name a run the reader can transfer: address 0
// or more, count 1 or more, and address + count at most 8191.
bool eeprom_run_valid(std::int32_t address, std::int32_t count);

// Read (write) dest.size() (src.size()) bytes starting at the absolute address,
// frame by frame. The run must be valid. The first failure or non-zero status
// ends the call; frames already done stay done. A read frame whose answer is
// not exactly the bytes asked for is refused with -16.
std::int16_t read_eeprom(Session& session, std::uint16_t address, std::span<std::uint8_t> dest);
std::int16_t write_eeprom(Session& session, std::uint16_t address,
                          std::span<const std::uint8_t> src);

}  // namespace tq
