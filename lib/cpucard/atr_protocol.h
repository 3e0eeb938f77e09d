// What the card's answer to reset says about the protocol to speak with it.
#pragma once

#include <cstdint>
#include <span>

namespace tq {

// True when TD1 is present in the ATR and names T=1. Only TD1 is looked at;
// an ATR too short to hold the TD1 that T0 announces counts as T=0, and no
// byte past the end of atr is read.
bool atr_announces_t1(std::span<const std::uint8_t> atr);

}  // namespace tq
