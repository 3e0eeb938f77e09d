// The contactless slot over the library: activation (request, anticollision,
// selection) with the storage-card answer to reset, the storage commands of
// PC/SC part 3, and presence. The caller holds the reader's mutex.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "reader_state.h"

namespace tq::pcsc {

Presence picc_presence(Reader& reader, Clock::time_point now);
Outcome picc_power_up(Reader& reader, Clock::time_point now);
void picc_power_down(Reader& reader);
// The response with its status word; link_down when the link broke.
Outcome picc_transmit(Reader& reader, std::span<const std::uint8_t> apdu,
                      std::vector<std::uint8_t>& response);

}  // namespace tq::pcsc
