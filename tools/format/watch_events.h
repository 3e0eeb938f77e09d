// What `watch` prints: a card's arrival or departure at one reader, as a line
// of text or a JSON line, and the changes between two polls of a reader.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "format/json_value.h"

namespace tqtool {

// The card a poll found: its type word, its serial number as the reader
// gives it, and all its serial bytes as received (4, or 7 for a card with a
// double-size serial number), which tell two cards apart.
struct SeenCard {
  std::uint16_t type = 0;
  std::string type_name;
  std::uint32_t serial = 0;
  std::vector<std::uint8_t> uid;
};

enum class CardChange : std::uint8_t { kArrived, kLeft };

// Where a card was seen: the reader's port (and station on an RS-485 bus).
struct WatchPlace {
  std::string reader;
  std::optional<int> station;
};

struct WatchEvent {
  CardChange change = CardChange::kArrived;
  SeenCard card;
  WatchPlace place;
  std::chrono::system_clock::time_point time;
};

// What happened between a poll that found `before` and one that found `now`:
// nothing, an arrival, a departure, or, when another card answers in its
// place, the departure of the old card and then the arrival of the new one.
std::vector<CardChange> presence_changes(const std::optional<SeenCard>& before,
                                         const std::optional<SeenCard>& now);

// "2026-12-18T06:15:02.125Z": UTC to the millisecond, so that lines from
// several readers and machines sort by time as text.
std::string utc_timestamp(std::chrono::system_clock::time_point time);

// "2026-12-18T06:15:02.125Z arrived 11223344 Mifare Classic 1K on /dev/ttyUSB0 station 2"
std::string watch_line(const WatchEvent& event);
// {"time":...,"event":"arrived"|"left","serial":...,"uid":...,"type":...,
//  "type_name":...,"reader":...,"station":...} (station only on RS-485).
Json watch_json(const WatchEvent& event);

}  // namespace tqtool
