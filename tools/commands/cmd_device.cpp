// The reader's own devices: info, beep, light, display, clock, eeprom.
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <optional>
#include <vector>

#include "cards/reader_status.h"
#include "commands/command_table.h"
#include "files/replace_file.h"
#include "format/progress_bar.h"
#include "input/clock_fields.h"
#include "input/display_text.h"
#include "input/hex_input.h"
#include "platform/files/input_file.h"
#include "platform/interrupt_exit.h"
#include "platform/system.h"
#include "platform/terminal.h"
#include "tqreader.h"

namespace tqtool {
namespace {

// Carries out the commands that use the reader without a card. Each command checks its operands
// first, so that a usage mistake is reported without opening the port, then calls
// context.open_reader, makes its library calls on context.dev and turns a bad status into
// context.fail. It prints only after the calls have succeeded, as one JSON object or as plain
// text. EEPROM transfers go through eeprom_transfer, which splits long ones into pieces and can
// say how far a write got. The info command combines several reads and goes on when the reader
// refuses to give its stored settings.
constexpr int kUserAreaStart = 400;  // user address 0 is EEPROM address 400
// The last byte that fits is EEPROM address 8190, user address 7790: one byte there gives 8190 + 1
// = 8191, and two bytes would give 8192.
constexpr int kEepromEnd = 8191;     // address + count may reach this, not pass it
constexpr int kEepromStep = 400;     // bytes per library call when a bar is shown
constexpr int kBeepUnitMs = 10;      // the buzzer's time counts in 10 ms units
constexpr int kQuietBeepMs = 1000;   // longer beeps say that the tool is waiting

// Each line starts with the address of its first byte: 20 bytes from address 100 give a line at
// 100 with 16 bytes and one at 116 with 4. The addresses are numbered as in the command, so user
// addresses stay user addresses.
std::string eeprom_lines(int first_address, std::span<const std::uint8_t> bytes) {
  std::string text;
  for (std::size_t at = 0; at < bytes.size(); at += 16) {
    const auto line = bytes.subspan(at, std::min<std::size_t>(16, bytes.size() - at));
    char address[16];
    std::snprintf(address, sizeof address, "%5d  ", first_address + static_cast<int>(at));
    text += address + format_hex(line, ' ') + '\n';
  }
  return text;
}

// Where a write of several pieces stopped, in the command's addresses.
struct EepromWriteStop {
  // For 1000 bytes from address 100 whose second piece fails, this holds address 100, written 400,
  // piece 400 and count 1000, which leaves 200 bytes that were not sent.
  int address = 0;  // the first address of the write
  int written = 0;  // bytes written for certain, from `address` on
  int piece = 0;    // bytes after those that may be written in part
  int count = 0;    // bytes the write had to write
};

// The last address is first + count - 1, so the count must be at least 1: first 500 and count 400
// give "addresses 500 to 899".
std::string address_range(int first, int count) {
  return count == 1
             ? "address " + std::to_string(first)
             : "addresses " + std::to_string(first) + " to " + std::to_string(first + count - 1);
}

// Splits the write into written, uncertain and unsent runs. In the example of EepromWriteStop, 100
// to 499 were written, 500 to 899 are uncertain and 900 to 1099 were not sent. The last run is
// left out when the failing piece was the final one.
std::string eeprom_write_stop_text(const EepromWriteStop& stop, bool absolute) {
  const std::string area = absolute ? "EEPROM " : "user ";
  std::string text;
  if (stop.written > 0) {
    text += "The bytes at " + area + address_range(stop.address, stop.written) + " were written; ";
  } else {
    text += "Nothing was written for certain; ";
  }
  text += "those at " + address_range(stop.address + stop.written, stop.piece) +
          " may have been written in part";
  const int rest = stop.count - stop.written - stop.piece;
  if (rest > 0) {
    text += "; those at " + address_range(stop.address + stop.written + stop.piece, rest) +
            " were not written";
  }
  return text + ". Write them again once the reader answers.";
}

// The same split in numbers: the example of EepromWriteStop gives written 400, unknown_from 500,
// unknown_count 400 and not_written 200.
Json eeprom_write_stop_json(const EepromWriteStop& stop) {
  return Json::object({{"written", stop.written},
                       {"unknown_from", stop.address + stop.written},
                       {"unknown_count", stop.piece},
                       {"not_written", stop.count - stop.written - stop.piece}});
}

// Works in both directions: the vector's size sets the count, a read fills the vector and a write
// sends it. The result is kExitOk or the code from context.fail, which callers pass on unchanged.
// An empty vector would make no library call and still count as success, so both callers make sure
// of at least one byte.
int eeprom_transfer(Context& context, bool absolute, int address, std::vector<std::uint8_t>& bytes,
                    bool write) {
  const int count = static_cast<int>(bytes.size());
  // The range check needs the EEPROM address, while the library calls below get the address as the
  // command gave it, because the user-area calls count from the start of that area themselves.
  const int first = absolute ? address : address + kUserAreaStart;
  const std::string action = std::string(write ? "Writing " : "Reading ") + std::to_string(count) +
                             " EEPROM bytes at " + (absolute ? "address " : "user address ") +
                             std::to_string(address);
  // Pieces only for a transfer the library takes as a whole; anything else
  // goes in one call, so the library itself refuses it before sending.
  const bool in_range = first >= 0 && count >= 1 && first + count <= kEepromEnd;
  // In range, 1000 bytes go as 400, 400 and 200. Out of range the step equals the count, so the
  // loop makes exactly one call.
  const int step = in_range ? kEepromStep : count;
  std::optional<ProgressBar> bar;
  if (in_range && count > step) bar.emplace("eeprom", bytes.size(), "bytes");
  for (int done = 0; done < count; done += step) {
    const int piece = std::min(step, count - done);
    // The casts lose nothing: the callers keep address between -400 and 8191 and the count at 8191
    // or less, and done rises above 0 only for a transfer that ends within the EEPROM.
    const auto at = static_cast<std::int16_t>(address + done);
    const auto size = static_cast<std::int16_t>(piece);
    std::uint8_t* data = bytes.data() + done;
    int status = 0;
    if (write) {
      status = absolute ? swr_alleeprom(context.dev, at, size, data)
                        : tq_swr_eeprom(context.dev, at, size, data);
    } else {
      status = absolute ? srd_alleeprom(context.dev, at, size, data)
                        : tq_srd_eeprom(context.dev, at, size, data);
    }
    if (status != TQ_OK) {
      // The bar is finished before the failure is reported, so that nothing more is drawn after
      // the error.
      if (bar) bar->finish();
      const char* call = write ? (absolute ? "swr_alleeprom" : "tq_swr_eeprom")
                               : (absolute ? "srd_alleeprom" : "tq_srd_eeprom");
      // A parameter error is answered with the valid range, for reads and writes alike, and comes
      // before the report of a partial write.
      if (status == TQ_ERR_PARAM) {
        return context.fail({action, call}, status,
                            "The user area runs from address 0 to 7790 (EEPROM addresses 400 "
                            "to 8190).");
      }
      if (!write) return context.fail({action, call}, status);
      // The library sends a piece as several frames: some of the failing
      // piece may be in the EEPROM already. What the caller can rely on:
      const EepromWriteStop stop{address, done, piece, count};
      return context.fail({action, call}, status, eeprom_write_stop_text(stop, absolute),
                          eeprom_write_stop_json(stop));
    }
    if (bar) bar->update(static_cast<std::size_t>(done + piece));
  }
  return kExitOk;
}

// The count is checked before the reader opens, and it sizes the buffer that eeprom_transfer
// fills.
int eeprom_read(Context& context, const ParsedArgs& args, bool absolute, int address) {
  if (args.operands.size() != 3) return context.usage("eeprom read needs ADDRESS and COUNT");
  const auto count = parse_integer(args.operands[2], 1, kEepromEnd);
  if (!count) return context.usage("COUNT must be from 1 to 8191");
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(*count));
  if (const int code = context.open_reader(); code != kExitOk) return code;
  if (const int code = eeprom_transfer(context, absolute, address, bytes, false); code != kExitOk) {
    return code;
  }
  // The file is saved before anything is printed, so a reported success includes the file.
  if (const auto output = args.value("output")) {
    if (std::string error = replace_file(*output, bytes); !error.empty()) {
      return context.fail_text(error);
    }
  }
  // JSON carries the data even when it also went to a file, while plain text prints either the
  // bytes or the file's name.
  if (context.json()) {
    context.print_json(Json::object({{"ok", true},
                                     {"address", address},
                                     {"absolute", absolute},
                                     {"count", *count},
                                     {"data", format_hex(bytes)}}));
  } else if (!args.has("output")) {
    context.print(eeprom_lines(address, bytes));
  } else {
    context.print("Read " + std::to_string(*count) + " bytes to " + *args.value("output") + ".\n");
  }
  return kExitOk;
}

// Takes its bytes from a file or from a hex operand, not from both: with --input, an operand after
// ADDRESS is a usage error.
int eeprom_write(Context& context, const ParsedArgs& args, bool absolute, int address) {
  std::vector<std::uint8_t> bytes;
  if (const auto input = args.value("input")) {
    if (args.operands.size() != 2) return context.usage("eeprom write -i FILE takes only ADDRESS");
    // The size limit goes along with the read, and an oversized file is tested for first, so that
    // its message can name the allowed range.
    InputFile file = read_input_file(*input, kEepromEnd);
    if (file.too_large) {
      return context.input_usage("eeprom write takes 1 to 8191 bytes; " + file.error);
    }
    if (!file.error.empty()) return context.input_usage(file.error);
    bytes = std::move(file.bytes);
  } else {
    if (args.operands.size() != 3) return context.usage("eeprom write needs ADDRESS and HEX");
    auto parsed = parse_hex(args.operands[2]);
    if (!parsed) {
      return context.usage("the data " + args.operands[2] +
                           " is not hex bytes: " + hex_fault(args.operands[2]));
    }
    bytes = std::move(*parsed);
  }
  // Holds for both sources, so an empty file ends here too. eeprom_transfer counts on this lower
  // bound.
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(kEepromEnd)) {
    return context.usage("eeprom write takes 1 to 8191 bytes");
  }
  if (const int code = context.open_reader(); code != kExitOk) return code;
  if (const int code = eeprom_transfer(context, absolute, address, bytes, true); code != kExitOk) {
    return code;
  }
  if (context.json()) {
    context.print_json(Json::object(
        {{"ok", true}, {"address", address}, {"absolute", absolute}, {"count", bytes.size()}}));
  } else {
    context.print("Wrote " + std::to_string(bytes.size()) + " bytes.\n");
  }
  return kExitOk;
}

// Shared by reading and setting the clock. The verb appears in plain text only, and after a set
// the bytes shown are those sent to the reader, not read back from it.
int print_clock(Context& context, const ClockBytes& clock, const char* verb) {
  if (context.json()) {
    context.print_json(
        Json::object({{"ok", true}, {"clock", format_hex(clock)}, {"text", clock_text(clock)}}));
  } else {
    context.print(std::string(verb) + clock_text(clock) + "\n");
  }
  return kExitOk;
}

// Sounds the buzzer and waits with the library until the beep is over. A
// beep longer than a second says so on a terminal; Ctrl-C ends the program
// then, since the library's wait cannot be cut short.
int sound_buzzer(std::int32_t dev, std::uint16_t units) {
  // The limit itself stays quiet: 100 units are 1000 ms and print nothing, 101 units are 1010 ms
  // and are announced. The product is computed as an int, which holds the largest case, 65535 * 10
  // = 655350.
  const bool shown = units * kBeepUnitMs > kQuietBeepMs && is_terminal(StandardStream::kError);
  if (shown) {
    char line[128];
    std::snprintf(line, sizeof line,
                  "tqtool: beeping for %.2f s; waiting until it ends (Ctrl-C stops waiting)...",
                  units * kBeepUnitMs / 1000.0);
    std::fputs(line, stderr);
    // The line has no newline yet, so that " done." can follow it. The flush makes sure it is
    // visible before tq_beep blocks.
    std::fflush(stderr);
  }
  // A named object, so that it lives through the tq_beep call. Its message starts with a newline
  // only when the waiting line stands unfinished on the terminal.
  const InterruptExit on_interrupt(
      std::string(shown ? "\n" : "") +
      "tqtool: Interrupted while the reader beeps: the port is closed as the program ends, and "
      "the reader ends the beep on its own.");
  const int status = tq_beep(dev, units);
  if (shown) std::fputs(status == TQ_OK ? " done.\n" : "\n", stderr);
  return status;
}

// The settings the reader keeps in its EEPROM where the library's setters
// store them: the RS-485 station address (tq_change_addr) at byte 3, the
// display mode, display brightness and control mode (tq_disp_mode,
// tq_setbright, tq_ctl_mode) at bytes 392 to 394. A reader that refuses to
// read them leaves them unknown; a link failure ends the command.
constexpr int kStationAddressCell = 3;
constexpr int kFirstSettingCell = 392;  // display mode, brightness, control mode
constexpr int kSettingCount = 3;

// An empty optional means that the reader refused that read. This is something to show, not an
// error of the command.
struct StoredSettings {
  std::optional<std::uint8_t> station_address;
  std::optional<std::array<std::uint8_t, kSettingCount>> settings;
  int refused = 0;  // the reader status that refused a read, when one did
};

// Tells results apart by sign: a negative one ends the command through context.fail, a positive
// one is the reader's refusal, which goes into refused and leaves the matching field empty. The
// two reads are independent, so after a refused station address the settings are still tried.
int read_stored_settings(Context& context, StoredSettings& stored) {
  std::uint8_t address = 0;
  int result = srd_alleeprom(context.dev, kStationAddressCell, 1, &address);
  if (result < 0) {
    return context.fail({"Reading the stored station address (EEPROM byte 3)", "srd_alleeprom"},
                        result);
  }
  if (result == TQ_OK) stored.station_address = address;
  if (result > 0) stored.refused = result;
  // One read brings all three cells in address order: index 0 is byte 392 (display mode), index 1
  // is 393 (brightness) and index 2 is 394 (control mode). The text and the JSON below both rely
  // on this order.
  std::array<std::uint8_t, kSettingCount> settings{};
  result = srd_alleeprom(context.dev, kFirstSettingCell, kSettingCount, settings.data());
  if (result < 0) {
    return context.fail({"Reading the stored settings (EEPROM bytes 392 to 394)", "srd_alleeprom"},
                        result);
  }
  if (result == TQ_OK) stored.settings = settings;
  if (result > 0) stored.refused = result;
  return kExitOk;
}

// The span points at the function's own parameter, which lives until format_hex has returned its
// string.
std::string byte_hex(std::uint8_t byte) {
  return format_hex(std::span(&byte, 1));
}

// Verbose adds the raw bytes with their EEPROM addresses, but only for values that were read; an
// unknown value shows the refusing status instead.
std::string stored_settings_text(const StoredSettings& stored, bool verbose) {
  std::string text = "Station  ";
  text += stored.station_address
              ? std::to_string(*stored.station_address) +
                    " (the RS-485 address the reader keeps; it answers to it on a bus)"
              : "unknown: the reader refused to read EEPROM byte 3 (status " +
                    std::to_string(stored.refused) + ")";
  if (verbose && stored.station_address) {
    text += ", EEPROM byte 3 = " + byte_hex(*stored.station_address);
  }
  text += "\nSettings ";
  if (stored.settings) {
    const auto& bytes = *stored.settings;
    text += "display mode " + byte_hex(bytes[0]) + ", brightness " + byte_hex(bytes[1]) +
            ", control mode " + byte_hex(bytes[2]) +
            " (stored bytes, whose values only the reader interprets)";
    if (verbose) text += ", EEPROM bytes 392-394 = " + format_hex(bytes, ' ');
  } else {
    text += "unknown: the reader refused to read EEPROM bytes 392 to 394 (status " +
            std::to_string(stored.refused) + ")";
  }
  return text + "\n";
}

// The keys of the single settings are there in both cases, with an empty Json when the value is
// unknown, so a script need not test for them. settings_bytes appears only after a successful
// read. The casts to int make the bytes go out as numbers.
Json stored_settings_json(const StoredSettings& stored) {
  Json json = Json::object();
  json.set("station_address",
           stored.station_address ? Json(static_cast<int>(*stored.station_address)) : Json());
  if (stored.settings) {
    const auto& bytes = *stored.settings;
    json.set("display_mode", static_cast<int>(bytes[0]));
    json.set("brightness", static_cast<int>(bytes[1]));
    json.set("control_mode", static_cast<int>(bytes[2]));
    json.set("settings_bytes", format_hex(bytes));
  } else {
    json.set("display_mode", Json());
    json.set("brightness", Json());
    json.set("control_mode", Json());
  }
  return json;
}

}  // namespace

// Makes all its reads before it prints, so a failure part way leaves no half-finished report. Only
// a refusal of the stored settings is tolerated; a bad status from the status or clock read ends
// the command.
int run_info(Context& context, const ParsedArgs& args) {
  if (!args.operands.empty()) return context.usage("info takes no operands");
  if (const int code = context.open_reader(); code != kExitOk) return code;
  std::vector<std::uint8_t> status;
  const int status_result = read_reader_status(context.dev, status);
  if (status_result != TQ_OK) {
    return context.fail({"Reading the reader's status", "tq_get_status"}, status_result);
  }
  ClockBytes clock{};
  const int clock_result = tq_gettime(context.dev, clock.data());
  if (clock_result != TQ_OK) {
    return context.fail({"Reading the reader's clock", "tq_gettime"}, clock_result);
  }
  StoredSettings stored;
  if (const int code = read_stored_settings(context, stored); code != kExitOk) return code;
  const std::span<const std::uint8_t> shown(status);
  const std::string link = context.options.rs485_address
                               ? "RS-485, station " + std::to_string(*context.options.rs485_address)
                               : std::string("RS-232");
  // A reader opened by its name has no port number.
  const Json port = context.options.device ? Json() : Json(context.options.port);
  if (context.json()) {
    Json json = Json::object({{"ok", true},
                              {"port", port},
                              {"path", context.port_name},
                              {"handle", context.dev},
                              {"link", link},
                              {"baud", context.options.baud},
                              {"status", format_hex(shown)},
                              {"clock", format_hex(clock)},
                              {"clock_text", clock_text(clock)}});
    // The settings join the top-level object, so their key names must not clash with those set
    // above.
    json.merge(stored_settings_json(stored));
    context.print_json(json);
    return kExitOk;
  }
  const bool verbose = args.has("verbose");
  const std::string where =
      context.options.device
          ? context.port_name
          : "port " + std::to_string(context.options.port) + " (" + context.port_name + ")";
  std::string text = "Reader   answered the probe on " + where + ", device handle " +
                     std::to_string(context.dev) + "\n" + "Link     " + link + " at " +
                     std::to_string(context.options.baud) + " baud\n" +
                     stored_settings_text(stored, verbose);
  text += "Clock    " + clock_text(clock) + "\n";
  text += verbose ? "Status   " + format_hex(shown, ' ') +
                        " (tq_get_status; what the bytes mean is the reader's own)\n"
                  : "Status   " + std::to_string(shown.size()) +
                        " bytes that only the reader interprets (--verbose shows them)\n";
  text += "Version  not available: the library has no call that reads it\n";
  context.print(text);
  return kExitOk;
}

int run_beep(Context& context, const ParsedArgs& args) {
  long long milliseconds = 100;
  if (!args.operands.empty()) {
    const auto given =
        args.operands.size() == 1 ? parse_integer(args.operands[0], 0, 655350) : std::nullopt;
    if (!given) return context.usage("beep takes one time in milliseconds, 0 to 655350");
    milliseconds = *given;
  }
  // Rounds up to whole units: 100 ms gives 10, 101 ms gives 11 and 0 stays 0. The upper bound
  // gives (655350 + 9) / 10 = 65535, the most that 16 bits hold, so the cast is exact. The output
  // reports units * 10, the time asked of the reader: 110 ms when 101 was given.
  const auto units = static_cast<std::uint16_t>((milliseconds + 9) / 10);
  if (const int code = context.open_reader(); code != kExitOk) return code;
  const int status = sound_buzzer(context.dev, units);
  if (status != TQ_OK) return context.fail({"Sounding the buzzer", "tq_beep"}, status);
  if (context.json()) {
    context.print_json(Json::object({{"ok", true}, {"milliseconds", units * 10}}));
  } else {
    context.print("Beeped for " + std::to_string(units * 10) + " ms.\n");
  }
  return kExitOk;
}

int run_light(Context& context, const ParsedArgs& args) {
  // A wrong number of operands becomes an empty state, which matches none of the four accepted
  // words and so ends in the same usage error.
  const std::string state = args.operands.size() == 1 ? args.operands[0] : "";
  const bool on = state == "on" || state == "1";
  if (!on && state != "off" && state != "0") return context.usage("light takes on or off");
  if (const int code = context.open_reader(); code != kExitOk) return code;
  const int status = tq_light(context.dev, on ? 1 : 0);
  if (status != TQ_OK) {
    return context.fail({on ? "Switching the light on" : "Switching the light off", "tq_light"},
                        status);
  }
  if (context.json()) {
    context.print_json(Json::object({{"ok", true}, {"light", on}}));
  } else {
    context.print(on ? "Light on.\n" : "Light off.\n");
  }
  return kExitOk;
}

// Two forms share one ending: text goes through tq_disp_str, raw codes with --position through
// tq_high_disp. Each branch checks its operand before it opens the reader, then leaves its status
// and the call's name for the common failure and output code.
int run_display(Context& context, const ParsedArgs& args) {
  if (args.operands.size() != 1)
    return context.usage("display takes one text (or --position P HEX)");
  int status = 0;
  std::string shown = args.operands[0];
  const char* call = "tq_disp_str";
  if (const auto position_text = args.value("position")) {
    const auto position = parse_integer(*position_text, 1, kDisplayDigits);
    if (!position) return context.usage("--position takes 1 to 8, not " + *position_text);
    const auto codes = parse_hex(args.operands[0]);
    if (!codes) {
      return context.usage("the display codes " + args.operands[0] +
                           " are not hex bytes: " + hex_fault(args.operands[0]));
    }
    // Positions count from 1, so the sum may reach 9: one code at position 8 gives 9 and fits,
    // while three codes at position 7 give 10 and do not.
    if (*position + codes->size() > kDisplayDigits + 1) {
      return context.usage(std::to_string(codes->size()) + " codes from position " +
                           std::to_string(*position) + " run past position 8");
    }
    if (const int code = context.open_reader(); code != kExitOk) return code;
    call = "tq_high_disp";
    status = tq_high_disp(context.dev, static_cast<std::uint8_t>(*position),
                          static_cast<std::uint8_t>(codes->size()), codes->data());
  } else {
    if (const std::string fault = display_text_fault(shown); !fault.empty()) {
      return context.usage("the display cannot show " + shown + ": " + fault +
                           " (it shows up to eight hex digits, each with an optional point)");
    }
    if (const int code = context.open_reader(); code != kExitOk) return code;
    // The library upper-cases the text in its caller's buffer.
    std::vector<char> text(shown.begin(), shown.end());
    text.push_back('\0');
    status = tq_disp_str(context.dev, text.data());
    // Takes the text back as the library left it, so "ab" is reported as "AB".
    shown = text.data();
  }
  if (status != TQ_OK) return context.fail({"Showing " + shown + " on the display", call}, status);
  if (context.json()) {
    context.print_json(Json::object({{"ok", true}, {"display", shown}}));
  } else {
    context.print("Display shows " + shown + ".\n");
  }
  return kExitOk;
}

// Without operands it acts as get. The set and now forms only fill the clock bytes and then share
// the tq_settime call at the end. A known word with the wrong number of operands falls through to
// the usage message.
int run_clock(Context& context, const ParsedArgs& args) {
  const std::string what = args.operands.empty() ? "get" : args.operands[0];
  ClockBytes clock{};
  if (what == "get" && args.operands.size() <= 1) {
    if (const int code = context.open_reader(); code != kExitOk) return code;
    const int status = tq_gettime(context.dev, clock.data());
    if (status != TQ_OK) return context.fail({"Reading the clock", "tq_gettime"}, status);
    return print_clock(context, clock, "");
  }
  if (what == "set" && args.operands.size() == 2) {
    const auto parsed = clock_from_digits(args.operands[1]);
    if (!parsed) return context.usage("clock set takes YYMMDDhhmmss, a valid date and time");
    clock = *parsed;
  } else if (what == "now" && args.operands.size() == 1) {
    const std::time_t now = std::time(nullptr);
    clock = clock_from_tm(platform::local_time(now));
  } else {
    return context.usage("clock takes get, set YYMMDDhhmmss or now");
  }
  if (const int code = context.open_reader(); code != kExitOk) return code;
  const int status = tq_settime(context.dev, clock.data());
  if (status != TQ_OK) {
    return context.fail({"Setting the clock to " + clock_text(clock), "tq_settime"}, status);
  }
  return print_clock(context, clock, "Clock set to ");
}

int run_eeprom(Context& context, const ParsedArgs& args) {
  if (args.operands.size() < 2) return context.usage("eeprom needs read or write and an ADDRESS");
  const bool absolute = args.has("absolute");
  // A coarse bound that serves both kinds of address. Whether the whole transfer fits is settled
  // in eeprom_transfer, where the count is known: absolute address 8191 passes here but has no
  // room for even one byte.
  const auto address = parse_integer(args.operands[1], -kUserAreaStart, kEepromEnd);
  if (!address) return context.usage("ADDRESS must be a number within the EEPROM");
  if (args.operands[0] == "read")
    return eeprom_read(context, args, absolute, static_cast<int>(*address));
  if (args.operands[0] == "write") {
    return eeprom_write(context, args, absolute, static_cast<int>(*address));
  }
  return context.usage("eeprom takes read or write, not " + args.operands[0]);
}

}  // namespace tqtool
