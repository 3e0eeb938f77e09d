#include "global_options.h"

#include <algorithm>

namespace tqtool {
namespace {

constexpr int kPortCount = 20;
constexpr int kBaudRates[] = {9600, 19200, 28800, 38400, 57600, 115200};

constexpr OptionSpec kGlobalOptions[] = {
    {"port", 'p', "N", "serial port 0-19 (COM1-COM20): /dev/ttyS<N>, or the path in TQ_COM<N+1>"},
    {"device", 'd', "PATH", "the reader's serial device (sets TQ_COM1=PATH, uses port 0)"},
    {"rs485", '\0', "ADDR", "reach the reader as station ADDR (0-255) on an RS-485 bus"},
    {"baud", 'b', "B", "9600 (default), 19200, 28800, 38400, 57600 or 115200"},
    {"sim", '\0', "", "start a simulated reader in this process and use it"},
    {"sim-card", '\0', "TYPE", "the simulated card: 1k (default), 4k or value16"},
    {"sim-cpu", '\0', "KIND", "the simulated contact card: t0 (default), t1 or none"},
    {"sim-image", '\0', "FILE", "the simulated card starts with this 1024/4096-byte image"},
    {"json", '\0', "", "print each result as one JSON object on standard output"},
    {"help", 'h', "", "show this help; `tqtool COMMAND --help` for a command"},
    {"version", '\0', "", "show the version"},
};

}  // namespace

std::span<const OptionSpec> global_option_specs() {
  return kGlobalOptions;
}

std::size_t command_start(const std::vector<std::string>& words) {
  std::size_t i = 0;
  while (i < words.size() && words[i].size() > 1 && words[i][0] == '-') {
    const std::string& word = words[i];
    bool takes_value = false;
    for (const OptionSpec& option_spec : kGlobalOptions) {
      const bool long_match = word == "--" + std::string(option_spec.name);
      const bool short_match =
          option_spec.short_name != '\0' && word == std::string{'-', option_spec.short_name};
      if ((long_match || short_match) && !option_spec.value_name.empty()) takes_value = true;
    }
    i += takes_value ? 2 : 1;
  }
  return std::min(i, words.size());
}

std::string read_global_options(const ParsedArgs& args, GlobalOptions& options) {
  if (auto port = args.value("port")) {
    const auto number = parse_integer(*port, 0, kPortCount - 1);
    if (!number) return "--port must be a port number from 0 to 19, not " + *port;
    options.port = static_cast<int>(*number);
  }
  if (auto baud = args.value("baud")) {
    const auto rate = parse_integer(*baud, 1, 1000000);
    bool known = false;
    for (int listed : kBaudRates) known = known || (rate && *rate == listed);
    if (!known) return "--baud must be 9600, 19200, 28800, 38400, 57600 or 115200, not " + *baud;
    options.baud = static_cast<int>(*rate);
  }
  if (auto address = args.value("rs485")) {
    const auto number = parse_integer(*address, 0, 255);
    if (!number) return "--rs485 must be a station address from 0 to 255, not " + *address;
    options.rs485_address = static_cast<int>(*number);
  }
  options.device = args.value("device");
  options.sim = args.has("sim");
  if (options.sim && options.device) return "--sim and --device exclude each other";
  if (options.sim && args.has("port")) return "--sim and --port exclude each other";
  if (options.device && args.has("port")) return "--device and --port exclude each other";
  options.sim_card = args.value("sim-card").value_or(options.sim_card);
  options.sim_cpu = args.value("sim-cpu").value_or(options.sim_cpu);
  options.sim_image = args.value("sim-image");
  options.json = args.has("json");
  return {};
}

}  // namespace tqtool
