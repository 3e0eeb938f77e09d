// The reader clock's seven packed-BCD bytes, YY MM DD hh mm ss WD, and the
// count of seconds since 2000-01-01 00:00 they stand for.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace tq::sim {

using ClockBytes = std::array<std::uint8_t, 7>;

// Seconds since 2000-01-01 00:00 for a valid BCD date and time (years 2000
// to 2099); the weekday byte is not looked at.
std::optional<std::int64_t> clock_seconds(const ClockBytes& bytes);
// The clock bytes of a second count, weekday 1 (Monday) to 7 (Sunday).
ClockBytes clock_bytes(std::int64_t seconds);
// The host's local time now, as such a second count.
std::int64_t local_clock_seconds();

}  // namespace tq::sim
