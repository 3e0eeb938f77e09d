// Reading a contact card's answers: what a response's status word says.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tqtool {

// What the status word SW1 SW2 means, in a few words ("success",
// "wrong length", ...); empty when the tool does not know it.
std::string status_word_text(std::uint8_t sw1, std::uint8_t sw2);

}  // namespace tqtool
