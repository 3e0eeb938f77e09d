/*
 * Defines the contact slot's shared state; resetting clears both variables together.
 */
#include "cpu_state.h"

namespace tq {

std::uint8_t cpu_protocol_t1 = 0;
std::uint8_t cpu_block_number = 0x00;

void reset_cpu_state() {
  cpu_protocol_t1 = 0;
  cpu_block_number = 0x00;
}

}  // namespace tq
