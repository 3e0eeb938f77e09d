/*
 * Presents the result of a port scan as text or JSON. Both forms walk the ports in order and list
 * the readers that answered on each, then rely on readers_found() for the total. That total counts
 * readers, not ports, so several stations answering on one RS-485 line each add to it.
 */
#include "format/scan_report.h"

#include "input/hex_input.h"
#include "link/status.h"
#include "messages/status_text.h"

namespace tqtool {
namespace {

// The last gap becomes "and": 9600, 19200, 57600 gives "9600, 19200 and 57600", two rates have no
// comma, and an empty list gives an empty text.
std::string joined_bauds(const std::vector<int>& bauds) {
  std::string text;
  for (std::size_t i = 0; i < bauds.size(); ++i) {
    if (i > 0) text += i + 1 == bauds.size() ? " and " : ", ";
    text += std::to_string(bauds[i]);
  }
  return text;
}

std::string plural(int count, const std::string& word) {
  return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

}  // namespace

int ScanReport::readers_found() const {
  int count = 0;
  for (const ScannedPort& port : ports) count += static_cast<int>(port.readers.size());
  return count;
}

// These names are the state values in the JSON output, so scripts may depend on them.
std::string scan_state_name(ScannedPort::State state) {
  switch (state) {
    case ScannedPort::State::kFound:
      return "found";
    case ScannedPort::State::kSilent:
      return "silent";
    case ScannedPort::State::kInUse:
      return "in_use";
    case ScannedPort::State::kNotOpened:
      return "not_opened";
  }
  // Reached only by a value outside the enumerators; with no default label, a compiler can warn
  // when a new state lacks its case.
  return "silent";
}

std::string scan_text(const ScanReport& report) {
  std::string text = "Scanned " + plural(static_cast<int>(report.ports.size()), "port") + " at " +
                     joined_bauds(report.bauds) + " baud";
  // Only first_station is tested, so whoever fills the report sets last_station along with it.
  if (report.first_station) {
    text += ", RS-485 stations " + std::to_string(*report.first_station) + " to " +
            std::to_string(*report.last_station);
  }
  text += ".\n";
  for (const ScannedPort& port : report.ports) {
    for (const FoundReader& reader : port.readers) {
      const std::string link =
          reader.station ? "RS-485 station " + std::to_string(*reader.station) : "RS-232";
      text += port.name + "  " + std::to_string(reader.baud) + " baud, " + link +
              ": a reader answered, status " + format_hex(reader.status, ' ') + "\n";
    }
    // A found port needs no further line, as its readers are listed above; a port in use or not
    // opened shows its reason.
    if (port.state == ScannedPort::State::kSilent) {
      text += port.name + "  no reader answered\n";
    } else if (port.state != ScannedPort::State::kFound) {
      text += port.name + "  " + port.reason + "\n";
    }
  }
  const int found = report.readers_found();
  text += found == 0 ? "No reader found.\n" : "Found " + plural(found, "reader") + ".\n";
  return text;
}

Json scan_json(const ScanReport& report) {
  // Starts as null; the first push() makes it an array.
  Json bauds;
  for (int baud : report.bauds) bauds.push(baud);
  Json ports = Json::array();
  for (const ScannedPort& port : report.ports) {
    Json readers = Json::array();
    for (const FoundReader& reader : port.readers) {
      Json station;  // null on RS-232
      if (reader.station) station = Json(*reader.station);
      readers.push(Json::object({{"baud", reader.baud},
                                 {"link", reader.station ? "RS-485" : "RS-232"},
                                 {"station", std::move(station)},
                                 {"status", format_hex(reader.status)}}));
    }
    Json entry = Json::object({{"port", port.name},
                               {"state", scan_state_name(port.state)},
                               {"readers", std::move(readers)}});
    // The reason decides for all three members, so a port without one carries no status either.
    if (!port.reason.empty()) {
      entry.set("message", port.reason);
      entry.set("status", port.status);
      entry.set("name", tq::status_name(port.status));
    }
    ports.push(std::move(entry));
  }
  // One reader is enough for ok, even if other ports were silent or could not be opened.
  Json json = Json::object({{"ok", report.readers_found() > 0},
                            {"found", report.readers_found()},
                            {"bauds", std::move(bauds)}});
  // Present only when the scan covered RS-485 stations, as in the text form.
  if (report.first_station) {
    json.set("stations",
             Json::object({{"first", *report.first_station}, {"last", *report.last_station}}));
  }
  json.set("ports", std::move(ports));
  return json;
}

}  // namespace tqtool
