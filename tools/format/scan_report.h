// What `tqtool scan` found, and its two forms: text for a person, and one
// JSON object.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "format/json_value.h"

namespace tqtool {

struct FoundReader {
  int baud = 0;
  std::optional<int> station;        // the RS-485 station; none over RS-232
  std::vector<std::uint8_t> status;  // the reader's status bytes, its answer to the probe
  int handle = 0;                    // the device handle it had while open
};

struct ScannedPort {
  enum class State : unsigned char {
    kFound,      // at least one reader answered
    kSilent,     // the port opened, but no reader answered at any rate or station tried
    kInUse,      // another program holds the port: left alone
    kNotOpened,  // the port could not be opened (missing, refused, not a serial port)
  };
  std::string name;
  State state = State::kSilent;
  std::vector<FoundReader> readers;
  std::string reason;  // why the port was not opened or not tried: a sentence
  int status = 0;      // the opening call's status for kInUse and kNotOpened
};

struct ScanReport {
  std::vector<int> bauds;            // the rates tried, in order
  std::optional<int> first_station;  // the RS-485 stations tried, first to last
  std::optional<int> last_station;
  std::vector<ScannedPort> ports;

  int readers_found() const;
};

// "found", "silent", "in_use", "not_opened".
std::string scan_state_name(ScannedPort::State state);

std::string scan_text(const ScanReport& report);
Json scan_json(const ScanReport& report);

}  // namespace tqtool
