// The two slots of a reader over the library: activation and the storage
// commands on the contactless slot, reset and APDUs on the contact slot, and
// presence for both. The caller holds the reader's mutex.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "reader_state.h"

namespace tq::pcsc {

enum class Outcome { ok, no_card, link_down };

Presence picc_presence(Reader& reader, Clock::time_point now);
Outcome picc_power_up(Reader& reader, Clock::time_point now);
void picc_power_down(Reader& reader);
// The response with its status word; link_down when the link broke.
Outcome picc_transmit(Reader& reader, std::span<const std::uint8_t> apdu,
                      std::vector<std::uint8_t>& response, Clock::time_point now);

Presence icc_presence(Reader& reader, Clock::time_point now);
Outcome icc_power_up(Reader& reader, Clock::time_point now);
void icc_power_down(Reader& reader);
Outcome icc_transmit(Reader& reader, std::span<const std::uint8_t> apdu,
                     std::vector<std::uint8_t>& response, Clock::time_point now);

// T=0: a case 4 command (header, Lc, data, Le) loses its Le; the card answers 61 xx and the
// application asks GET RESPONSE itself. Other cases pass as they are.
std::vector<std::uint8_t> t0_command(std::span<const std::uint8_t> apdu);

// The protocol an ATR names first (TD1): true for T=1.
bool atr_names_t1(std::span<const std::uint8_t> atr);

}  // namespace tq::pcsc
