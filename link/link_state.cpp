/*
 * Defines the link variables that all open devices share; the reset repeats their initial values,
 * so change both together.
 */
#include "link_state.h"

namespace tq {

std::uint8_t link_mode = kLinkRs232;
std::uint8_t station_address = 1;
std::uint8_t frame_sequence = 0;
std::uint8_t last_command = 0;
std::array<std::uint8_t, kBulkSize> bulk_buffer{};

void reset_link_state() {
  link_mode = kLinkRs232;
  station_address = 1;
  frame_sequence = 0;
  last_command = 0;
  bulk_buffer.fill(0);
}

}  // namespace tq
