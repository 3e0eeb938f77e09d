// Reading a contact card's answers: the protocol its ATR announces and what
// a response's status word says.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tqtool {

// "T=0" or "T=1": the protocol of TD1, or T=0 when the ATR has no TD1.
std::string atr_protocol(std::span<const std::uint8_t> atr);

// What the status word SW1 SW2 means, in a few words ("success",
// "wrong length", ...); empty when the tool does not know it.
std::string status_word_text(std::uint8_t sw1, std::uint8_t sw2);

}  // namespace tqtool
