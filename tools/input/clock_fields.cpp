/*
 * Converts between the reader's seven packed decimal clock bytes and text, typed digits or a
 * std::tm. Typed digits go through the calendar check in weekday_of, which also supplies the
 * weekday byte, whereas clock_from_tm takes over the fields it is given. All bytes are written by
 * to_bcd, and clock_text reads them back through from_bcd.
 */
#include "input/clock_fields.h"

#include <chrono>
#include <cstdio>

namespace tqtool {
namespace {

constexpr const char* kWeekdays[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                     "Friday", "Saturday", "Sunday"};

std::optional<int> from_bcd(std::uint8_t byte) {
  // Each half byte must be a decimal digit: 0x24 gives 24, while 0x1A is refused.
  if ((byte >> 4) > 9 || (byte & 0xF) > 9) return std::nullopt;
  return (byte >> 4) * 10 + (byte & 0xF);
}

// Holds for 0 to 99 only: 24 becomes 2 * 16 + 4 = 36, which is 0x24.
std::uint8_t to_bcd(int value) {
  return static_cast<std::uint8_t>((value / 10) * 16 + value % 10);
}

// 1 = Monday to 7 = Sunday, or nothing for a date that does not exist.
std::optional<int> weekday_of(int year, int month, int day) {
  using namespace std::chrono;
  const year_month_day date{std::chrono::year(year),
                            std::chrono::month(static_cast<unsigned>(month)),
                            std::chrono::day(static_cast<unsigned>(day))};
  // Tested before the conversion to days, which has no meaningful weekday for a date such as 30
  // February.
  if (!date.ok()) return std::nullopt;
  return static_cast<int>(weekday(sys_days(date)).iso_encoding());
}

bool time_ok(int hours, int minutes, int seconds) {
  return hours < 24 && minutes < 60 && seconds < 60;
}

}  // namespace

std::string clock_text(const ClockBytes& clock) {
  std::array<int, 7> fields{};
  bool decimal = true;
  for (std::size_t i = 0; i < clock.size(); ++i) {
    const auto field = from_bcd(clock[i]);
    // One byte that is not packed decimal is enough to print all seven as raw hex; its field is
    // set to 0 meanwhile.
    decimal = decimal && field.has_value();
    fields[i] = field.value_or(0);
  }
  char text[64];
  const int weekday = fields[6];
  // The weekday range also guards the index into kWeekdays.
  if (decimal && weekday >= 1 && weekday <= 7) {
    std::snprintf(text, sizeof text, "20%02d-%02d-%02d %02d:%02d:%02d %s", fields[0], fields[1],
                  fields[2], fields[3], fields[4], fields[5], kWeekdays[weekday - 1]);
  } else {
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X%02X%02X%02X (not a date)", clock[0],
                  clock[1], clock[2], clock[3], clock[4], clock[5], clock[6]);
  }
  return text;
}

std::optional<ClockBytes> clock_from_digits(std::string_view digits) {
  if (digits.size() != 12 && digits.size() != 13 && digits.size() != 14) return std::nullopt;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::array<int, 6> fields{};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // Two digits make one field, so "24" gives 2 * 10 + 4. The test above has made sure that both
    // are digits.
    fields[i] = (digits[2 * i] - '0') * 10 + (digits[2 * i + 1] - '0');
  }
  const auto weekday = weekday_of(2000 + fields[0], fields[1], fields[2]);
  if (!weekday || !time_ok(fields[3], fields[4], fields[5])) return std::nullopt;
  // The optional weekday has one or two digits, so "5" and "05" are equal. It must agree with the
  // date: 240315 is a Friday and accepts only 5.
  if (digits.size() > 12) {
    const int given = std::stoi(std::string(digits.substr(12)));
    if (given != *weekday) return std::nullopt;
  }
  ClockBytes clock{};
  for (std::size_t i = 0; i < fields.size(); ++i) clock[i] = to_bcd(fields[i]);
  clock[6] = to_bcd(*weekday);
  return clock;
}

ClockBytes clock_from_tm(const std::tm& time) {
  // tm_wday counts from Sunday = 0; the reader from Monday = 1.
  const int weekday = time.tm_wday == 0 ? 7 : time.tm_wday;
  // tm_year counts from 1900, so 2024 is 124 and leaves 24; tm_mon counts from 0. A leap second,
  // 60, is stored as 59 to stay within the range that time_ok accepts.
  return {to_bcd(time.tm_year % 100),
          to_bcd(time.tm_mon + 1),
          to_bcd(time.tm_mday),
          to_bcd(time.tm_hour),
          to_bcd(time.tm_min),
          to_bcd(time.tm_sec > 59 ? 59 : time.tm_sec),
          to_bcd(weekday)};
}

}  // namespace tqtool
