/*
 * Defines the process-wide card type and restores its load value.
 */
#include "card_state.h"

namespace tq {

std::uint16_t last_card_type = kCardTypeAtLoad;

void reset_card_state() {
  last_card_type = kCardTypeAtLoad;
}

}  // namespace tq
