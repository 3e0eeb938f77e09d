/*
 * Converts between the reader's BCD clock bytes and a count of seconds since 2000-01-01 00:00.
 * clock_seconds checks the fields before it counts days, clock_bytes peels whole years and months
 * off a day count, and local_clock_seconds puts the host's local time on the same scale. The count
 * knows no time zone or daylight saving, so a day is always 86400 seconds.
 */
#include "reader/reader_clock.h"

#include <ctime>

namespace tq::sim {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::int64_t kDaysTo2000 = 10957;     // days from 1970-01-01 to 2000-01-01
constexpr std::int64_t kDaysInCentury = 36525;  // 2000 to 2099, all leap years by 4

std::optional<int> bcd(std::uint8_t byte) {
  // Both nibbles must be decimal digits: 0x59 gives 59, while 0x5A is refused.
  if ((byte >> 4) > 9 || (byte & 0x0F) > 9) return std::nullopt;
  return (byte >> 4) * 10 + (byte & 0x0F);
}

std::uint8_t to_bcd(int value) {
  // Holds for 0 to 99: 59 becomes 5 << 4 | 9, which is 0x59.
  return static_cast<std::uint8_t>((value / 10) << 4 | value % 10);
}

bool leap(int year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int days_in_month(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && leap(year) ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian calendar).
std::int64_t days_from_civil(int y, int m, int d) {
  // January and February count as the end of the year before, which puts the leap day last. For
  // 2000-01-01, y becomes 1999, era 4, yoe 399, doy 306 and doe 146037, so the result is 584388 +
  // 146037 - 719468 = 10957, the value of kDaysTo2000.
  y -= m <= 2;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return static_cast<std::int64_t>(era) * 146097 + doe - 719468;
}

}  // namespace

std::optional<std::int64_t> clock_seconds(const ClockBytes& bytes) {
  std::array<int, 6> fields{};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const auto value = bcd(bytes[i]);
    if (!value) return std::nullopt;
    fields[i] = *value;
  }
  const int year = 2000 + fields[0];
  const auto [yy, month, day, hour, minute, second] = fields;
  (void)yy;
  // The month is tested before days_in_month is called, because that function indexes its table
  // with month - 1.
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) || hour > 23 ||
      minute > 59 || second > 59) {
    return std::nullopt;
  }
  const std::int64_t days = days_from_civil(year, month, day) - kDaysTo2000;
  return days * kSecondsPerDay + hour * 3600 + minute * 60 + second;
}

ClockBytes clock_bytes(std::int64_t seconds) {
  // The clock runs within one century: 2099 is followed by 2000 again.
  const std::int64_t century = kDaysInCentury * kSecondsPerDay;
  // Adding a century and taking the remainder again brings negative counts into range: -1 becomes
  // the last second of 2099.
  seconds = ((seconds % century) + century) % century;
  std::int64_t days = seconds / kSecondsPerDay;
  const std::int64_t rest = seconds % kSecondsPerDay;
  // Day 0 gives (0 + 5) % 7 + 1 = 6, which is Saturday.
  const int weekday = static_cast<int>((days + 5) % 7) + 1;  // 2000-01-01 was a Saturday
  int year = 2000;
  while (days >= (leap(year) ? 366 : 365)) days -= leap(year++) ? 366 : 365;
  // From here days is the zero-based day of the year. Day 59 of 2000 loses 31 for January and
  // leaves 28, which is 29 February.
  int month = 1;
  while (days >= days_in_month(year, month)) days -= days_in_month(year, month++);
  return ClockBytes{to_bcd(year - 2000),
                    to_bcd(month),
                    to_bcd(static_cast<int>(days) + 1),
                    to_bcd(static_cast<int>(rest / 3600)),
                    to_bcd(static_cast<int>(rest / 60 % 60)),
                    to_bcd(static_cast<int>(rest % 60)),
                    to_bcd(weekday)};
}

std::int64_t local_clock_seconds() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0, hence the two offsets.
  const std::int64_t days =
      days_from_civil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) - kDaysTo2000;
  return days * kSecondsPerDay + local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

}  // namespace tq::sim
