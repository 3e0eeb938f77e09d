/*
 * Holds the table of global options and turns their parsed values into a GlobalOptions. The same
 * table gives the option specs, the help list and the search for the command word, so a new entry
 * reaches all three. Reading stops at the first problem and returns its sentence, with the fields
 * read so far already stored. The simulator's options come last, because they depend on whether
 * --sim was given.
 */
#include "session/global_options.h"

#include <algorithm>

#include "format/card_image.h"
#include "session/sim_launcher.h"

namespace tqtool {
namespace {

constexpr int kPortCount = 20;
constexpr int kBaudRates[] = {9600, 19200, 28800, 38400, 57600, 115200};

constexpr OptionSpec kGlobalOptions[] = {
#ifdef _WIN32
    {"port", 'p', "N", "serial port 0-19: COM<N+1>, or the name in TQ_COM<N+1>"},
#else
    {"port", 'p', "N", "serial port 0-19 (COM1-COM20): /dev/ttyS<N>, or the path in TQ_COM<N+1>"},
#endif
    {"device", 'd', "PATH",
     "the reader's serial device or URL (rfc2217://HOST:PORT, socket://HOST:PORT)"},
    {"rs485", '\0', "ADDR", "reach the reader as station ADDR (0-255) on an RS-485 bus"},
    {"baud", 'b', "B", "9600 (default), 19200, 28800, 38400, 57600 or 115200"},
    {"sim", '\0', "", "start a simulated reader in this process and use it"},
    {"sim-card", '\0', "TYPE",
     "the simulated card: 1k (default), 4k or value16 (16-bit value records)"},
    {"sim-cpu", '\0', "KIND", "the simulated contact card: t0 (default), t1 or none"},
    {"sim-image", '\0', "FILE",
     "the simulated card starts with this image; its size (1024 or 4096) gives the card"},
    {"json", '\0', "", "print each result as one JSON object on standard output"},
    {"trace", '\0', "",
     "print every frame on the line to standard error (keys as **); as TQ_TRACE=1"},
    {"help", 'h', "", "show this help; `tqtool COMMAND --help` for a command"},
    {"version", '\0', "", "show the version"},
};

// These names are compared again when the simulator is started, where an unknown one would
// silently become the default card. A new name has to be added in both places.
constexpr std::string_view kSimCards[] = {"1k", "4k", "value16"};
constexpr std::string_view kSimCpus[] = {"t0", "t1", "none"};

bool listed(std::span<const std::string_view> names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The simulated reader's card and contact card. The image is read here, so a
// missing or odd file is found before any reader is touched; its size names
// the card when --sim-card does not.
std::string read_sim_options(const ParsedArgs& args, GlobalOptions& options) {
  for (const char* name : {"sim-card", "sim-cpu", "sim-image"}) {
    // Without --sim these options would have no effect, so they are refused rather than ignored.
    if (args.has(name) && !options.sim) return std::string("--") + name + " goes with --sim";
  }
  const auto card = args.value("sim-card");
  if (card && !listed(kSimCards, *card)) {
    return "--sim-card must be 1k, 4k or value16, not " + *card;
  }
  if (const auto cpu = args.value("sim-cpu")) {
    if (!listed(kSimCpus, *cpu)) return "--sim-cpu must be t0, t1 or none, not " + *cpu;
    options.sim_cpu = *cpu;
  }
  options.sim_card = card.value_or(options.sim_card);
  options.sim_image = args.value("sim-image");
  if (!options.sim_image) return {};
  LoadedImage loaded = load_image_file(*options.sim_image);
  if (!loaded.error.empty()) return loaded.error;
  // Any size other than kImage4k counts as 1k here, so this relies on load_image_file() to report
  // an image of an odd size as an error.
  const std::string from_size = loaded.bytes.size() == kImage4k ? "4k" : "1k";
  if (!card) {
    // Only 4k against not 4k matters, since value16 has the size of a 1k card. An image of 1024
    // bytes goes with value16; one of 4096 bytes gives false != true and is refused.
    options.sim_card = from_size;
  } else if ((*card == "4k") != (from_size == "4k")) {
    return *options.sim_image + " holds " + std::to_string(loaded.bytes.size()) +
           " bytes, but the simulated " + *card + " card holds " +
           (*card == "4k" ? "4096" : "1024");
  }
  options.sim_image_bytes = std::move(loaded.bytes);
  return {};
}

}  // namespace

std::span<const OptionSpec> global_option_specs() {
  return kGlobalOptions;
}

std::vector<OptionSpec> shown_global_options() {
  std::vector<OptionSpec> shown;
  for (const OptionSpec& option : kGlobalOptions) {
    // Hides every option whose name begins with "sim", so a new option with that prefix disappears
    // from the help as well.
    if (option.name.starts_with("sim") && !SimulatedReader::available()) continue;
    shown.push_back(option);
  }
  return shown;
}

std::size_t command_start(const std::vector<std::string>& words) {
  std::size_t i = 0;
  // A lone "-" is too short to be an option and ends the search.
  while (i < words.size() && words[i].size() > 1 && words[i][0] == '-') {
    const std::string& word = words[i];
    bool takes_value = false;
    for (const OptionSpec& option_spec : kGlobalOptions) {
      // Only the exact word matches, so "--port=3" counts as one word with its value inside, while
      // "--port" also claims the next word. For "--port 3 --json info" the index goes 0, 2, 3 and
      // "info" is the command.
      const bool long_match = word == "--" + std::string(option_spec.name);
      const bool short_match =
          option_spec.short_name != '\0' && word == std::string{'-', option_spec.short_name};
      if ((long_match || short_match) && !option_spec.value_name.empty()) takes_value = true;
    }
    i += takes_value ? 2 : 1;
  }
  // An option whose value is missing at the end steps past the list: "--port" alone gives 2, cut
  // back to 1.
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
    // A value that is no number leaves rate empty, so it matches nothing and gets the same
    // sentence as an unlisted rate.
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
  // Asks the arguments and not options.port, whose default of 0 looks the same as a given --port
  // 0.
  if (options.sim && args.has("port")) return "--sim and --port exclude each other";
  if (options.device && args.has("port")) return "--device and --port exclude each other";
  options.json = args.has("json");
  options.trace = args.has("trace");
  return read_sim_options(args, options);
}

}  // namespace tqtool
