// Readable lines for the verbose log: one per request, one per answer.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "reader/command_table.h"

namespace tq::sim {

// "station 1: -> 0x46 read [04]"
std::string describe_request(std::uint8_t station, std::uint8_t command,
                             std::span<const std::uint8_t> payload);
// "station 1: <- status 0x00 [16 bytes: 00 11 ...]"
std::string describe_answer(std::uint8_t station, const Answer& answer);

std::string hex_bytes(std::span<const std::uint8_t> bytes);

}  // namespace tq::sim
