/*
 * Turns two successive polls of a reader into departures and arrivals, and writes one such event
 * as a text line or a JSON object. presence_changes yields only the kinds of change; the caller
 * combines each with a card, a place and a time into a WatchEvent. Both output forms share the
 * same time, serial and event word helpers, so they agree on those fields.
 */
#include "format/watch_events.h"

#include <cstdio>

#include "input/hex_input.h"

namespace tqtool {
namespace {

std::string serial_text(std::uint32_t serial) {
  // Eight hex digits and the terminating NUL take nine characters.
  char text[12];
  std::snprintf(text, sizeof text, "%08X", serial);
  return text;
}

const char* change_word(CardChange change) {
  return change == CardChange::kArrived ? "arrived" : "left";
}

}  // namespace

std::vector<CardChange> presence_changes(const std::optional<SeenCard>& before,
                                         const std::optional<SeenCard>& now) {
  // Only the uid decides whether it is the same card; type and serial are not compared. Two empty
  // polls pass this line and still give an empty list.
  if (before && now && before->uid == now->uid) return {};
  std::vector<CardChange> changes;
  if (before) changes.push_back(CardChange::kLeft);
  if (now) changes.push_back(CardChange::kArrived);
  return changes;
}

std::string utc_timestamp(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  // floor rounds towards the past, also before 1970, so the time of day is never negative: one
  // millisecond before the epoch becomes 23:59:59.999 of the previous day.
  const auto millis = floor<milliseconds>(time);
  const auto day = floor<days>(millis);
  const year_month_day date{day};
  const hh_mm_ss clock{millis - day};
  char text[40];
  std::snprintf(
      text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
      static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
      static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
      static_cast<int>(clock.seconds().count()), static_cast<int>(clock.subseconds().count()));
  return text;
}

std::string watch_line(const WatchEvent& event) {
  std::string line = utc_timestamp(event.time) + ' ' + change_word(event.change) + ' ' +
                     serial_text(event.card.serial) + ' ' + event.card.type_name + " on " +
                     event.place.reader;
  // The station is tested for presence, not for its value, so station 0 is printed too.
  if (event.place.station) line += " station " + std::to_string(*event.place.station);
  return line;
}

Json watch_json(const WatchEvent& event) {
  Json json = Json::object({{"time", utc_timestamp(event.time)},
                            {"event", change_word(event.change)},
                            {"serial", serial_text(event.card.serial)},
                            {"uid", format_hex(event.card.uid)},
                            {"type", event.card.type},
                            {"type_name", event.card.type_name},
                            {"reader", event.place.reader}});
  if (event.place.station) json.set("station", *event.place.station);
  return json;
}

}  // namespace tqtool
