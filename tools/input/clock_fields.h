// The reader's clock bytes: packed decimal digits for year (2000 + YY),
// month, day, hours, minutes, seconds and weekday (1 = Monday to 7 = Sunday).
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace tqtool {

using ClockBytes = std::array<std::uint8_t, 7>;

// "2024-03-15 14:30:00 Friday", or the raw digits when the bytes are not a date.
std::string clock_text(const ClockBytes& clock);

// From "YYMMDDhhmmss" (the weekday is computed) or "YYMMDDhhmmssW"/"...WD"
// digit texts; nothing when the text is not a valid date and time.
std::optional<ClockBytes> clock_from_digits(std::string_view digits);

// The clock bytes for a broken-down local time.
ClockBytes clock_from_tm(const std::tm& time);

}  // namespace tqtool
