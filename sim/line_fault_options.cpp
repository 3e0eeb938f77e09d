/*
 * Turns the command line's fault options into a LineFaultOptions and later arms a reader with the
 * result. Each call parses one argument; a station fault goes to the last list in station_faults,
 * so a station's options must follow the begin_fault_station that opens its list. Noise is kept
 * once for the whole line. A wrong value is reported through error and stores nothing, while the
 * return value tells only whether the option belonged to the faults.
 */
#include "line_fault_options.h"

#include <array>
#include <cstdlib>
#include <string_view>

namespace tq::sim {
namespace {

struct FaultName {
  std::string_view name;
  Fault fault;
};

// The size comes from kFaultKinds: a row too many fails to compile, but a missing row leaves an
// entry with an empty name. The names are repeated by hand in the error text of parse_fault and in
// the help, so a change here has to be made there too.
constexpr std::array<FaultName, kFaultKinds> kFaultNames{{
    {"silent", Fault::silent},
    {"drop-dle", Fault::drop_request_dle},
    {"nak", Fault::nak_request},
    {"check", Fault::wrong_check},
    {"stuffing", Fault::stuffing_error},
    {"closing", Fault::no_dle_etx},
    {"address-echo", Fault::wrong_address_echo},
    {"write-chunk", Fault::refuse_write_chunk},
}};

// NAME or NAME:COUNT, COUNT 1 to 1000000.
bool parse_fault(const std::string& text, FaultSetting& setting, std::string& error) {
  const auto colon = text.find(':');
  // Without a colon, find gives npos and substr takes the whole text. "nak:3" splits into the name
  // "nak" and the count "3".
  const std::string name = text.substr(0, colon);
  bool known = false;
  for (const FaultName& entry : kFaultNames) {
    if (entry.name == name) {
      setting.fault = entry.fault;
      known = true;
    }
  }
  if (!known) {
    error =
        "--fault takes silent, drop-dle, nak, check, stuffing, closing, address-echo or "
        "write-chunk, not \"" +
        name + "\"";
    return false;
  }
  setting.times = kUntilCleared;
  if (colon == std::string::npos) return true;
  const std::string count = text.substr(colon + 1);
  char* end = nullptr;
  const long times = std::strtol(count.c_str(), &end, 10);
  // strtol stops at the first character that is no digit, so "3x" fails on *end. A number too
  // large for long comes back as LONG_MAX and fails on the upper limit.
  if (count.empty() || *end != '\0' || times < 1 || times > 1000000) {
    error = "a fault's count is 1 to 1000000, not \"" + count + "\"";
    return false;
  }
  setting.times = static_cast<int>(times);
  return true;
}

}  // namespace

bool parse_fault_option(const std::string& arg,
                        const std::function<std::optional<std::string>()>& value,
                        LineFaultOptions& faults, std::string& error) {
  // back() needs at least one list. The default value starts with one empty list, so options
  // before any begin_fault_station go to the first station.
  auto& station = faults.station_faults.back();
  if (arg == "--silent") {
    station.push_back({Fault::silent, kUntilCleared});
  } else if (arg == "--drop-dle") {
    station.push_back({Fault::drop_request_dle, kUntilCleared});
  } else if (arg == "--fault") {
    const auto text = value();
    // With no value to parse, the option still counts as taken; nothing is stored and error stays
    // as it was.
    if (!text) return true;
    FaultSetting setting{};
    if (parse_fault(*text, setting, error)) station.push_back(setting);
  } else if (arg == "--noise" || arg == "--noise-seed") {
    const auto text = value();
    if (!text) return true;
    char* end = nullptr;
    if (arg == "--noise") {
      const double percent = std::strtod(text->c_str(), &end);
      // The range test is negated so that NaN, which strtod accepts as "nan", is refused: every
      // comparison with it is false.
      if (text->empty() || *end != '\0' || !(percent >= 0.0 && percent <= 100.0)) {
        error = "--noise takes a percentage of 0 to 100, not \"" + *text + "\"";
      } else {
        faults.noise_percent = percent;
      }
    } else {
      const unsigned long seed = std::strtoul(text->c_str(), &end, 10);
      // Where unsigned long has 64 bits, 4294967296 is refused here instead of being cut to 0 by
      // the cast below.
      if (text->empty() || *end != '\0' || seed > 0xFFFFFFFFUL) {
        error = "--noise-seed takes a number of 0 to 4294967295, not \"" + *text + "\"";
      } else {
        faults.noise_seed = static_cast<std::uint32_t>(seed);
      }
    }
  } else {
    return false;
  }
  return true;
}

std::string fault_options_help() {
  return R"(Faults, to try an application against a bad line:
  --noise PERCENT    corrupt that share of the bytes on the line, in both
                     directions (e.g. --noise 1 for 1 %); each corrupted
                     byte changes to another value
  --noise-seed N     the seed of the noise, for a run that repeats (default 1)
  --silent           the current station answers nothing
  --drop-dle         the current station executes each new request but loses
                     the DLE that accepts it, so the host sends it again (and
                     gets the stored answer)
  --fault NAME[:N]   a fault of the current station, the next N times its
                     moment comes or, without N, every time; may be
                     repeated. NAME: silent (no answer to the host's STX),
                     drop-dle (as --drop-dle), nak (refuse the request frame
                     with NAK), check (a wrong check byte in the answer),
                     stuffing (a DLE not doubled in the answer), closing (no
                     DLE ETX after the answer), address-echo (another byte
                     than the RS-485 address echoed), write-chunk (refuse a
                     chunk of a whole-card write)
)";
}

void arm_faults(Faults& faults, const LineFaultOptions& options, std::size_t station) {
  // A station without a list of its own gets no link faults, but the line's noise below still
  // applies to it.
  if (station < options.station_faults.size()) {
    for (const FaultSetting& setting : options.station_faults[station]) {
      faults.inject(setting.fault, setting.times);
    }
  }
  if (options.noise_percent > 0.0) {
    // The option is a percentage and set_noise gets a fraction: 1 becomes 0.01. At 0 percent the
    // call is left out and the reader's noise setting stays as it was.
    faults.set_noise(options.noise_percent / 100.0, options.noise_seed, true);
  }
}

}  // namespace tq::sim
