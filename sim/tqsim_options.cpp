/*
 * Turns the command line into the stations, faults and paths that tqsim runs with. Arguments are
 * read from left to right, and a station option applies to the station begun last, so their order
 * matters. Each station is collected in a draft that keeps its cards and their image paths in
 * step. The drafts move into the result once the whole line has been accepted; a refused argument
 * gives an empty result and a message in error.
 */
#include "tqsim_options.h"

#include <cstdlib>

#include "card_text.h"

namespace tq::sim {
namespace {

// One station while its options are being read. image_paths[i] belongs to options.cards[i], so
// whatever changes one vector must change the other; an empty path means the card is not saved.
struct StationDraft {
  StationOptions options;
  std::vector<std::string> image_paths;
  bool cards_given = false;
};

std::optional<std::uint8_t> parse_address(const std::string& text) {
  char* end = nullptr;
  // Base 0 accepts decimal, hexadecimal and octal: 10, 0x0A and 012 all give 10.
  const unsigned long value = std::strtoul(text.c_str(), &end, 0);
  // The end test refuses trailing text such as "12x", and empty text needs its own test because
  // strtoul stops at the terminator there too. "-1" is refused by the range test, since strtoul
  // wraps it to a huge value.
  if (text.empty() || *end != '\0' || value > 255) return std::nullopt;
  return static_cast<std::uint8_t>(value);
}

// TYPE[:SERIAL[:IMAGE]]
bool parse_card(const std::string& text, StationDraft& station, std::string& error) {
  std::string image_path;
  std::optional<CardSpec> card_spec = parse_card_text(text, image_path, error);
  // Nothing has been changed yet, so a bad card text leaves the station as it was.
  if (!card_spec) return false;
  if (!station.cards_given) {  // the first --card replaces the default card
    station.options.cards.clear();
    station.image_paths.clear();
    station.cards_given = true;
  }
  station.options.cards.push_back(std::move(*card_spec));
  station.image_paths.push_back(image_path);
  return true;
}

std::optional<CpuCardKind> parse_cpu(const std::string& text) {
  // Names match exactly, so "T0" is refused.
  if (text == "none") return CpuCardKind::none;
  if (text == "t0") return CpuCardKind::t0;
  if (text == "t1") return CpuCardKind::t1;
  return std::nullopt;
}

}  // namespace

std::optional<TqsimOptions> parse_tqsim_options(std::span<char* const> args, std::string& error) {
  TqsimOptions options;
  std::vector<StationDraft> stations(1);
  // The first station starts with its default card, so it gets one empty path to match.
  stations.front().image_paths.resize(stations.front().options.cards.size());
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string arg = args[i];
    // Takes the next argument as the value of this option and moves i past it, so call it at most
    // once per option. The argument is taken whatever it looks like: "--link --save" makes a link
    // named "--save" and does not turn on saving.
    const auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) {
        error = arg + " needs a value";
        return std::nullopt;
      }
      return std::string(args[++i]);
    };
    // A true result means only that this was a fault option. Whether it was a good one shows in
    // error, which main passes in empty.
    if (parse_fault_option(arg, value, options.faults, error)) {
      if (!error.empty()) return std::nullopt;
    } else if (arg == "--help" || arg == "-h") {
      // Parsing goes on after this, so a bad argument later in the line still gives an error
      // instead of the help text.
      options.help = true;
    } else if (arg == "--verbose" || arg == "-v") {
      options.verbose = true;
    } else if (arg == "--save") {
      options.save_images = true;
    } else if (arg == "--no-card") {
      // This also drops cards given earlier for the station, with their paths. A --card after it
      // adds to the empty field.
      stations.back().options.cards.clear();
      stations.back().image_paths.clear();
      stations.back().cards_given = true;
    } else if (arg == "--control") {
      const auto text = value();
      if (!text) return std::nullopt;
      options.control_path = *text;
    } else if (arg == "--link" || arg == "--card" || arg == "--cpu" || arg == "--station" ||
               arg == "--address") {
      // These options share one fetch of the value; the branches below only interpret it.
      const auto text = value();
      if (!text) return std::nullopt;
      if (arg == "--link") {
        options.link_path = *text;
      } else if (arg == "--card") {
        if (!parse_card(*text, stations.back(), error)) return std::nullopt;
      } else if (arg == "--cpu") {
        const auto kind = parse_cpu(*text);
        if (!kind) {
          error = "--cpu takes none, t0 or t1, not \"" + *text + "\"";
          return std::nullopt;
        }
        stations.back().options.cpu_card = *kind;
      } else {
        const auto address = parse_address(*text);
        if (!address) {
          error = arg + " takes an address of 0 to 255, not \"" + *text + "\"";
          return std::nullopt;
        }
        if (arg == "--station") {
          // The new station has its own defaults and becomes the current one. The first station
          // stays, so "--station 2" alone gives two stations, at addresses 1 and 2, each with a
          // default card.
          stations.emplace_back();
          // Called together with emplace_back, so that the fault options learn of each new station
          // in the same order.
          begin_fault_station(options.faults);
          stations.back().image_paths.resize(stations.back().options.cards.size());
        }
        // Reached by both options: --station sets the address of the station it has just added,
        // --address that of the current one.
        stations.back().options.address = *address;
      }
    } else {
      error = "unknown option \"" + arg + "\"";
      return std::nullopt;
    }
  }
  // The same index names the same station in both result vectors, which main relies on when it
  // arms faults and saves images.
  for (StationDraft& station : stations) {
    options.stations.push_back(std::move(station.options));
    options.image_paths.push_back(std::move(station.image_paths));
  }
  return options;
}

// Joins two raw strings with the help of the fault options between them. Spaces and line breaks
// inside the raw strings are printed as typed, so indenting them with the code would change the
// output.
std::string tqsim_help() {
  return R"(tqsim: a simulated card reader on a pseudo-terminal.

Usage: tqsim [options]

It prints the path of its pseudo-terminal and serves until stopped (Ctrl-C).
An application reaches it through port 0 with TQ_COM1 set to that path:

  TQ_COM1=/dev/pts/N ./your-program      (then tq_init(0, 9600) in the program)

Options:
  --link PATH        also make a symbolic link to the pseudo-terminal at PATH,
                     so that TQ_COM1=PATH stays the same from run to run
  --control FIFO     take field commands, one a line, from a FIFO made at
                     that path while serving: "remove" empties the field,
                     "insert CARD" puts a card into it (CARD as for --card),
                     "cpu none|t0|t1" changes the contact card; "@ADDR "
                     before a command names another station. Example:
                     echo "insert 4k:04A1B2C3D4E5F6" > FIFO
  --card CARD        put a card into the field of the current station;
                     CARD is TYPE[:SERIAL[:IMAGE]] with TYPE 1k, 4k or value16
                     (1K memory with 16-bit value records), SERIAL 8 (or 14)
                     hex digits in the order the reader sends them, IMAGE a
                     raw card dump of 1024 (4K: 4096) bytes; may be repeated.
                     Without it a station holds one factory-fresh 1K card
                     with serial 11223344.
  --no-card          an empty field for the current station
  --cpu KIND         the contact card of the current station: none, t0, t1
                     (default t0)
  --address ADDR     the RS-485 address of the current station (default 1)
  --station ADDR     begin another RS-485 station with that address; the
                     options after it are for that station. On RS-485 the
                     application calls tq_set_addr(ADDR) and tq_init_485.
  --save             at exit, write each card that came from an image back
                     to its file
  --verbose, -v      print every request and answer
  --help, -h         this text

)" + fault_options_help() +
         R"(
Key modes 0 to 3 stand for key A, 4 to 7 for key B; the reader's key store
holds FF FF FF FF FF FF in every slot. The clock is YY MM DD hh mm ss weekday.
)";
}

}  // namespace tq::sim
