// scan: finds readers on the system's serial ports or the ports given, at
// each baud rate and RS-485 station asked for. Each port is opened, the
// reader's answer read and the port closed again; a port another program
// holds is reported and left alone (the library refuses it).
#include <algorithm>
#include <sstream>

#include "cards/reader_status.h"
#include "commands/command_table.h"
#include "format/scan_report.h"
#include "link/status.h"
#include "platform/serial_ports.h"
#include "platform/system.h"
#include "platform/system_error_library.h"
#include "tqreader.h"
#include "tqreader_ext.h"

namespace tqtool {
namespace {

constexpr int kBaudRates[] = {115200, 57600, 38400, 28800, 19200, 9600};  // fastest first
constexpr int kStationCount = 256;

struct ScanRequest {
  std::vector<std::string> ports;
  std::vector<int> bauds;
  std::optional<int> first_station;
  std::optional<int> last_station;
};

// "A-B" or "A": station addresses from 0 to 255.
bool parse_stations(const std::string& text, ScanRequest& request) {
  const std::size_t dash = text.find('-');
  const auto first = parse_integer(text.substr(0, dash), 0, kStationCount - 1);
  const auto last = dash == std::string::npos
                        ? first
                        : parse_integer(text.substr(dash + 1), 0, kStationCount - 1);
  if (!first || !last || *last < *first) return false;
  request.first_station = static_cast<int>(*first);
  request.last_station = static_cast<int>(*last);
  return true;
}

// --baud B, repeated or as a list (9600,115200); tried fastest first.
std::string parse_bauds(const std::vector<std::string>& values, std::vector<int>& bauds) {
  for (const std::string& value : values) {
    std::istringstream list(value);
    for (std::string item; std::getline(list, item, ',');) {
      const auto rate = parse_integer(item, 1, 1000000);
      if (!rate ||
          std::find(std::begin(kBaudRates), std::end(kBaudRates), *rate) == std::end(kBaudRates)) {
        return "--baud must be 9600, 19200, 28800, 38400, 57600 or 115200, not " + item;
      }
      if (std::find(bauds.begin(), bauds.end(), *rate) == bauds.end()) {
        bauds.push_back(static_cast<int>(*rate));
      }
    }
  }
  if (bauds.empty()) bauds.assign(std::begin(kBaudRates), std::end(kBaudRates));
  std::sort(bauds.begin(), bauds.end(), std::greater<>());
  return {};
}

enum class Outcome : unsigned char { kFound, kSilent, kPortFailed };

// One opening attempt; the port is closed again before it returns.
Outcome try_open(const std::string& name, int baud, std::optional<int> station, ScannedPort& port) {
  const std::int32_t dev =
      station ? tqx_open_485(name.c_str(), baud, static_cast<std::uint8_t>(*station))
              : tqx_open(name.c_str(), baud);
  const SystemError why = platform::library_system_error();
  if (dev >= 0) {
    FoundReader reader{baud, station, {}, dev};
    // The handshake answered; the status bytes are what the reader says of itself.
    // A reader that then fails to give them still answered.
    read_reader_status(dev, reader.status);
    tq_exit(dev);
    port.readers.push_back(std::move(reader));
    port.state = ScannedPort::State::kFound;
    return Outcome::kFound;
  }
  const std::string code =
      std::string("(") + tq::status_name(dev) + ", " + std::to_string(dev) + ").";
  if (dev == TQ_ERR_IN_USE) {
    port.state = ScannedPort::State::kInUse;
    port.reason = "in use by another program, left alone " + code;
  } else if (dev == TQ_ERR_GET_SETTINGS || dev == TQ_ERR_SET_SETTINGS) {
    port.state = ScannedPort::State::kNotOpened;
    port.reason = "not a serial port: it does not take a serial port's line settings " + code;
  } else if (dev == TQ_ERR_PARAM || why.kind != SystemError::Kind::kNone) {
    port.state = ScannedPort::State::kNotOpened;
    port.reason = "cannot be opened: " +
                  (why.text.empty() ? std::string(tq::status_meaning(dev)) : why.text) + " " + code;
  } else {
    return Outcome::kSilent;
  }
  port.status = dev;
  return Outcome::kPortFailed;
}

ScannedPort scan_port(const std::string& name, const ScanRequest& request) {
  ScannedPort port;
  port.name = name;
  for (int baud : request.bauds) {
    if (!request.first_station) {
      const Outcome outcome = try_open(name, baud, std::nullopt, port);
      if (outcome != Outcome::kSilent) break;  // one rate answers; a failed port has none
      continue;
    }
    for (int station = *request.first_station; station <= *request.last_station; ++station) {
      if (try_open(name, baud, station, port) == Outcome::kPortFailed) return port;
    }
    if (!port.readers.empty()) break;  // the bus runs at this rate
  }
  return port;
}

}  // namespace

int run_scan(Context& context, const ParsedArgs& args) {
  ScanRequest request;
  if (std::string error = parse_bauds(args.values("baud"), request.bauds); !error.empty()) {
    return context.usage(error);
  }
  if (const auto stations = args.value("rs485"); stations && !parse_stations(*stations, request)) {
    return context.usage("--rs485 takes station addresses A-B from 0 to 255, not " + *stations);
  }
  if (context.options.sim || context.options.rs485_address) {
    return context.usage("scan takes its ports, --baud and --rs485 after the command name");
  }
  request.ports = args.operands;
  if (request.ports.empty() && context.options.device)
    request.ports.push_back(*context.options.device);
  if (request.ports.empty()) request.ports = platform::serial_port_names();
  // The library reads TQ_TRACE when it opens a port.
  if (context.options.trace) platform::set_environment("TQ_TRACE", "1");
  ScanReport report;
  report.bauds = request.bauds;
  report.first_station = request.first_station;
  report.last_station = request.last_station;
  for (const std::string& name : request.ports) report.ports.push_back(scan_port(name, request));
  if (context.json()) {
    context.print_json(scan_json(report));
  } else {
    context.print(scan_text(report));
  }
  return report.readers_found() > 0 ? kExitOk : kExitFailed;
}

}  // namespace tqtool
