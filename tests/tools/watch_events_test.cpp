// What `watch` makes of two polls, and the lines it prints for a change.
#include <gtest/gtest.h>

#include <chrono>

#include "format/watch_events.h"
#include "tools/support/json_check.h"

namespace tqtool {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using std::chrono::system_clock;

// Type and name are fixed, so cards built here differ only in UID and serial. Cases that leave the
// serial at 0 can be told apart by UID alone.
SeenCard card_with(std::vector<std::uint8_t> uid, std::uint32_t serial = 0) {
  return {0x0004, "Mifare Classic 1K", serial, std::move(uid)};
}

TEST(WatchEventsTest, ChangesBetweenTwoPolls) {
  const SeenCard first = card_with({0x11, 0x22, 0x33, 0x44});
  const SeenCard other = card_with({0x55, 0x66, 0x77, 0x88});
  // Same first four bytes, but a double-size serial number: another card.
  const SeenCard longer = card_with({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77});
  using C = CardChange;
  struct Case {
    std::optional<SeenCard> before, now;
    // Order counts, because the vectors are compared element by element: when one card replaces
    // another, kLeft must come before kArrived.
    std::vector<C> changes;
  } cases[] = {
      {std::nullopt, std::nullopt, {}},
      {std::nullopt, first, {C::kArrived}},
      {first, first, {}},
      {first, std::nullopt, {C::kLeft}},
      {first, other, {C::kLeft, C::kArrived}},
      {first, longer, {C::kLeft, C::kArrived}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(presence_changes(c.before, c.now), c.changes)
        << (c.before ? "card" : "none") << " -> " << (c.now ? "card" : "none");
  }
}

// The first instant is the last second of a leap day with 999 ms, so rounding up instead of
// keeping the milliseconds would move the result to 1 March.
TEST(WatchEventsTest, TimestampsAreUtcToTheMillisecond) {
  // Instants written down with date(1): `date -u -d @951868799`, `date -u -d @4102444800`.
  EXPECT_EQ(utc_timestamp(system_clock::time_point(seconds(951868799) + milliseconds(999))),
            "2000-02-29T23:59:59.999Z");
  EXPECT_EQ(utc_timestamp(system_clock::time_point(seconds(4102444800))),
            "2100-01-01T00:00:00.000Z");
  // Milliseconds are zero-padded to three digits: 7 prints as .007, not .7.
  EXPECT_EQ(utc_timestamp(system_clock::time_point(seconds(0) + milliseconds(7))),
            "1970-01-01T00:00:00.007Z");
}

TEST(WatchEventsTest, LinesNameTheCardTheReaderAndTheStation) {
  const WatchEvent arrived{CardChange::kArrived,
                           card_with({0x44, 0x33, 0x22, 0x11}, 0x11223344),
                           {"/dev/ttyUSB0", std::nullopt},
                           system_clock::time_point(seconds(951868799))};
  EXPECT_EQ(watch_line(arrived),
            "2000-02-29T23:59:59.000Z arrived 11223344 Mifare Classic 1K on /dev/ttyUSB0");
  // The copy keeps card and time, so the second line can differ only in the event word and the
  // place; a set station adds the "station 2" suffix.
  WatchEvent left = arrived;
  left.change = CardChange::kLeft;
  left.place = {"rfc2217://host:4001", 2};
  EXPECT_EQ(watch_line(left),
            "2000-02-29T23:59:59.000Z left 11223344 Mifare Classic 1K on rfc2217://host:4001 "
            "station 2");

  // Parsing the dump back keeps the checks independent of member order and spacing.
  const auto json = testing::parse_json(watch_json(left).dump());
  ASSERT_TRUE(json);
  EXPECT_EQ((*json)["event"].text, "left");
  // The serial is text in hex, highest digit first (0x11223344), while the UID below follows its
  // byte order, 44 33 22 11.
  EXPECT_EQ((*json)["serial"].text, "11223344");
  EXPECT_EQ((*json)["uid"].text, "44332211");
  EXPECT_EQ((*json)["type"].number, 4);
  EXPECT_EQ((*json)["type_name"].text, "Mifare Classic 1K");
  EXPECT_EQ((*json)["reader"].text, "rfc2217://host:4001");
  EXPECT_EQ((*json)["station"].number, 2);
  EXPECT_EQ((*json)["time"].text, "2000-02-29T23:59:59.000Z");
  const auto plain = testing::parse_json(watch_json(arrived).dump());
  ASSERT_TRUE(plain);
  // Without a station the key is left out altogether, not written as null.
  EXPECT_FALSE(plain->has("station"));
}

}  // namespace
}  // namespace tqtool
