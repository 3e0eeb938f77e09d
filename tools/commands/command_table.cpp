/*
 * Keeps the tool's commands in one constant table and derives command lookup, spelling suggestions
 * and help text from it. Each entry ties a name and its help strings to a span of option specs and
 * to the function that runs the command. Dispatch finds the entry by name, parses the remaining
 * words against that entry's specs, then calls its function. The same specs produce the option
 * lists in the help, so parser and help stay in step. Strings and specs live for the whole run,
 * which is why views and pointers to them can be handed out freely.
 */
#include "commands/command_table.h"

#include <array>
#include <cctype>

#include "input/did_you_mean.h"
#include "session/global_options.h"
#include "session/sim_launcher.h"

namespace tqtool {
namespace {

// The key options of every command that authenticates a sector.
#define TQTOOL_KEY_OPTIONS                                                                 \
  OptionSpec{"key", 'k', "HEX", "a 6-byte key to try (repeatable; default FFFFFFFFFFFF)"}, \
      OptionSpec {                                                                         \
    "key-type", '\0', "A|B|AB", "use the keys as key A (default), key B, or try both"      \
  }

// Even a command without options of its own needs this entry: prepare_command looks for "help"
// among the parsed options before anything runs. In a spec, '\0' means there is no short letter,
// and an empty value name means the option takes no value.
constexpr OptionSpec kNoOptions[] = {{"help", 'h', "", "show this help"}};

// Names and short letters have to be distinct only within one table, because a command's words are
// parsed against its own specs and no other command's.
constexpr OptionSpec kInfoOptions[] = {
    {"verbose", 'v', "", "also show the raw bytes the words come from"},
    {"help", 'h', "", "show this help"},
};

// No key options here: the type and serial number come from request, anticollision and selection,
// which a card answers before any authentication.
constexpr OptionSpec kCardOptions[] = {
    {"halt", '\0', "", "halt the card afterwards"},
    {"help", 'h', "", "show this help"},
};

// The default of --format depends on -o: a plain `dump` prints a table, `dump -o FILE` writes raw
// bytes. The whole-image transfer matches the 1k size, where 16 sectors of 4 blocks of 16 bytes
// make 1024; a 4k image has 4096. The key macro expands to two specs without a final comma, so the
// comma after its use is required.
constexpr OptionSpec kDumpOptions[] = {
    {"output", 'o', "FILE", "write the image to FILE instead of a table on standard output"},
    {"format", 'f', "raw|table|json", "the form of the image (raw with -o, else table)"},
    {"size", '\0', "1k|4k", "the card's size (default: from the card's type)"},
    {"bulk", '\0', "", "read the 1024-byte image in one whole-image transfer"},
    {"partial", '\0', "", "write the file even when sectors are missing (with FILE.json)"},
    TQTOOL_KEY_OPTIONS,
    {"help", 'h', "", "show this help"},
};

// The image check can tell a zero-filled sector of a partial dump from real data because a trailer
// stores each access bit twice, once inverted. Access bytes 00 00 00 contradict themselves, while
// FF 07 80 agree.
constexpr OptionSpec kRestoreOptions[] = {
    {"skip-trailers", '\0', "", "leave the sector trailers (keys, access bits) as they are"},
    {"block0", '\0', "", "write block 0 too (only cards with a writable block 0 take it)"},
    {"bulk", '\0', "", "write the 1024-byte image in one whole-image transfer"},
    {"skip-bad", '\0', "", "leave sectors that fail the image check alone, restore the rest"},
    TQTOOL_KEY_OPTIONS,
    {"help", 'h', "", "show this help"},
};

// Used by `read` alone; `write` and `value` have tables of their own because each adds a --force,
// so an option added here does not reach them.
constexpr OptionSpec kBlockOptions[] = {
    TQTOOL_KEY_OPTIONS,
    {"help", 'h', "", "show this help"},
};

// --force concerns the number range here, not trailers as it does for `write`. With the signed
// 32-bit limit of 2147483647, adding 10 to 2147483640 would give 2147483650, which is the kind of
// amount the help text says is refused without it.
constexpr OptionSpec kValueOptions[] = {
    {"force", '\0', "", "change the value even when it would leave its range"},
    TQTOOL_KEY_OPTIONS,
    {"help", 'h', "", "show this help"},
};

// Trailers are singled out because they hold the sector's keys and access conditions: inconsistent
// access bytes can lock the sector for good.
constexpr OptionSpec kWriteOptions[] = {
    {"force", '\0', "", "allow writing a sector trailer (its access bytes must be consistent)"},
    TQTOOL_KEY_OPTIONS,
    {"help", 'h', "", "show this help"},
};

// A spec has no field for "required" or for options that exclude each other, so the table can
// state these rules only in its help strings. The default codes 0,0,0,1 correspond to access bytes
// FF 07 80: only the trailer's code sets a bit, seen as the 8 in 80 and, inverted, as the bit
// missing from 07.
constexpr OptionSpec kTrailerOptions[] = {
    {"new-key-a", '\0', "HEX", "the sector's new key A (required)"},
    {"new-key-b", '\0', "HEX", "the sector's new key B (required)"},
    {"codes", '\0', "C0,C1,C2,C3", "access codes 0-7 of blocks 0, 1, 2 and the trailer"},
    {"access", '\0', "HEX", "the three access bytes instead of --codes"},
    {"user-byte", '\0', "N", "the user byte, trailer byte 9 (default 0x69)"},
    TQTOOL_KEY_OPTIONS,
    {"help", 'h', "", "show this help"},
};

// One table serves both `read` and `write`, as the subcommand is an operand and not a command
// name. That is why the help strings of -o and -i begin with the subcommand they belong to.
// Addresses shift by 400 unless -a is given: address 5 means EEPROM address 405, and with -a it
// means 5.
constexpr OptionSpec kEepromOptions[] = {
    {"absolute", 'a', "", "addresses are absolute, not in the user area from 400"},
    {"output", 'o', "FILE", "read: write the bytes to FILE"},
    {"input", 'i', "FILE", "write: take the bytes from FILE instead of HEX"},
    {"help", 'h', "", "show this help"},
};

// Positions count from 1, so codes starting at P have 9 - P places left on the eight-digit
// display: from position 3 there is room for six.
constexpr OptionSpec kDisplayOptions[] = {
    {"position", '\0', "P", "show raw display codes from position P (1-8)"},
    {"help", 'h', "", "show this help"},
};

constexpr OptionSpec kAtrOptions[] = {
    {"setting", '\0', "N", "send this slot setting byte to the reader before the reset"},
    {"help", 'h', "", "show this help"},
};

// --no-reset matters most in a script, where all lines share one open reader: a reset would
// discard card state, such as a selected file, that an earlier line set up.
constexpr OptionSpec kApduOptions[] = {
    {"raw", '\0', "", "send the bytes as they are, without T=1 framing or length checks"},
    {"no-reset", '\0', "", "do not reset the card first"},
    {"help", 'h', "", "show this help"},
};

constexpr OptionSpec kDemoOptions[] = {
    {"keep-going", '\0', "", "run every step even after one failed"},
    {"help", 'h', "", "show this help"},
};

// These names also exist as global options, and the place on the command line decides which is
// meant: before the command name --rs485 takes one station address, after it a range A-B. For
// `scan` the range is what makes it try several stations on each port.
constexpr OptionSpec kScanOptions[] = {
    {"baud", 'b', "B", "try this rate (repeatable, or a list: 9600,115200; default all six)"},
    {"rs485", '\0', "A-B", "try RS-485 stations A to B (0-255) on each port"},
    {"help", 'h', "", "show this help"},
};

// A --device after the command name lands in this command's arguments, one before it in the global
// options. run_watch opens both kinds, and falls back to the global reader when no --device is
// given here. The limits 20 and 60000 and the default 250 are repeated from the constants in
// cmd_watch.cpp, so change them together.
constexpr OptionSpec kWatchOptions[] = {
    {"device", 'd', "PATH", "watch the reader at PATH or URL too (repeatable)"},
    {"once", '\0', "", "end after the first card that arrives"},
    {"period", '\0', "MS", "poll every MS milliseconds, 20-60000 (default 250)"},
    {"help", 'h', "", "show this help"},
};

// run_script applies --keep-going only to its second pass. The first pass checks every line
// regardless, and a usage mistake found there stops the script before any line is run, with or
// without this option.
constexpr OptionSpec kScriptOptions[] = {
    {"keep-going", '\0', "", "run every line even after one failed"},
    {"help", 'h', "", "show this help"},
};

#undef TQTOOL_KEY_OPTIONS

// The order here is the order of the command list in the help. Fields follow struct Command, and
// command_help relies on their form: the summary has no final full stop, since one is added, and
// the details end with a newline. A new command needs a declaration in command_table.h as well as
// an entry. Its function must also honour context.checking, returning after its argument checks
// and before any exchange with a reader, as run_watch does, because run_script first calls every
// line's command in that mode.
const std::array kCommands{
    Command{"scan", "[PORT|URL...] [--baud B]... [--rs485 A-B]", "find readers on serial ports",
            "Tries each port given (a device path or an rfc2217:// or socket:// URL), or\n"
            "without one the system's serial ports (on Linux /dev/ttyS*, /dev/ttyUSB*,\n"
            "/dev/ttyACM* and the names under /dev/serial/by-id/; on Windows COM1 to COM20),\n"
            "at each baud rate from the fastest down, and with --rs485 at each station of the\n"
            "range. Each port is opened, the reader's status read as its answer, and the port\n"
            "closed again. A port another program holds is reported as in use and never\n"
            "taken. Exit code 0 when a reader answered, 1 when none did.\n",
            kScanOptions, run_scan},
    Command{"info", "[--verbose]", "probe the reader, show what it is and its settings",
            "Opens the reader (which probes it), then shows the port, the link, the\n"
            "station address and settings the reader keeps in its EEPROM (bytes 3 and 392\n"
            "to 394, where tq_change_addr, tq_disp_mode, tq_setbright and tq_ctl_mode store\n"
            "them), its clock, and how many status bytes it answers. The meaning of the\n"
            "status bytes and of the stored display and control modes is the reader's own:\n"
            "--verbose (and --json) shows those bytes as they are.\n",
            kInfoOptions, run_info},
    Command{"card", "[--halt]", "type and serial number of the card in the field",
            "Requests the card in the field (waking a halted card too), runs anticollision and\n"
            "selection, and shows the card's type and serial number.\n",
            kCardOptions, run_card},
    Command{"watch", "[--device PATH|URL]... [--once] [--period MS]",
            "print a line whenever a card arrives or leaves",
            "Polls the field of each reader every 250 ms (--period) and prints one line per\n"
            "change: the time (UTC), arrived or left, the card's serial number and type, and\n"
            "the reader (and station, with --rs485). With --json each line is a JSON object.\n"
            "A card that takes another's place prints the departure, then the arrival.\n"
            "The readers are the one the global options name and every --device given\n"
            "after the command name; --baud and --rs485 apply to each. A poll of an empty\n"
            "field is one exchange on the line; a card costs four (request, anticollision,\n"
            "selection, halt), as every poll halts the card it finds. A reader that stops\n"
            "answering is reported once and polled on. Ctrl-C ends the watch (exit code 0);\n"
            "--once ends it at the first arrival (exit code 0, or 130 when Ctrl-C came first).\n",
            kWatchOptions, run_watch},
    Command{"dump", "[-o FILE [--partial]] [-f raw|table|json] [--size 1k|4k] [-k KEY]...",
            "read every sector of the card into an image",
            "Authenticates every sector with the given keys and reads all its blocks. With -o\n"
            "the image goes to FILE as the raw 1024- or 4096-byte image that Mifare tools\n"
            "share (the key that opened a sector is put into its trailer, since a card reads\n"
            "key A back as zeros); without it a hex table goes to standard output.\n"
            "FILE is written through a temporary file that replaces it only when complete,\n"
            "so a failed dump leaves the old FILE as it was. When sectors cannot be read\n"
            "(no key opens them, or the reader stops answering) nothing is written unless\n"
            "--partial is given: then the sectors read go to FILE, the others as zeros, and\n"
            "FILE.json (a Proxmark3-style JSON dump of the blocks read) says which are\n"
            "missing, so that restore never takes the zeros for data. Missing sectors make\n"
            "the exit code 1.\n",
            kDumpOptions, run_dump},
    Command{"restore", "FILE [--skip-bad] [--skip-trailers] [--block0] [-k KEY]...",
            "write a raw card image back to the card",
            "Checks every sector of a 1024- or 4096-byte image before anything is written: its\n"
            "trailer's access bytes must be consistent (a sector a dump could not read holds\n"
            "zeros, which are not), and when FILE.json stands beside it, all its blocks must\n"
            "be known there. If a sector fails, nothing is written (exit code 2) unless\n"
            "--skip-bad is given, which leaves those sectors alone on the card. Then each\n"
            "sector is opened with the given keys, then with the keys in the image's own\n"
            "trailer, and its data blocks are written, then its trailer. Block 0 is skipped\n"
            "unless --block0 is given. When the restore stops part way, it says which sectors\n"
            "were restored and which were not.\n",
            kRestoreOptions, run_restore},
    Command{"read", "BLOCK [-k KEY] [--key-type A|B|AB]", "read one 16-byte block",
            "Finds the card, authenticates the block's sector and reads the block.\n",
            kBlockOptions, run_read},
    Command{"write", "BLOCK HEX [--force] [-k KEY]", "write one 16-byte block",
            "Finds the card, authenticates the block's sector and writes the 16 bytes given\n"
            "as 32 hex digits. Sector trailers need --force and consistent access bytes.\n",
            kWriteOptions, run_write},
    Command{"value", "init|read|inc|dec BLOCK [AMOUNT] [--force] [-k KEY]",
            "value block operations",
            "  value init BLOCK VALUE   format BLOCK as a value block holding VALUE\n"
            "  value read BLOCK         read and check the value\n"
            "  value inc BLOCK AMOUNT   add AMOUNT (top up)\n"
            "  value dec BLOCK AMOUNT   subtract AMOUNT (debit)\n"
            "Values are signed 32-bit numbers; inc and dec read the value first and refuse an\n"
            "amount that would take it out of that range unless --force is given, and show\n"
            "the value afterwards. A block that is not a value block is refused. On a card\n"
            "with 16-bit value records (type 16) the value lives in block 4, holds 0 to\n"
            "65535 and can only be debited.\n",
            kValueOptions, run_value},
    Command{"trailer",
            "SECTOR --new-key-a HEX --new-key-b HEX [--codes C0,C1,C2,C3 | --access HEX]",
            "set a sector's keys and access conditions",
            "Writes the sector trailer: new key A, access conditions, user byte, new key B.\n"
            "The access codes default to 0,0,0,1 (the transport configuration); see\n"
            "`tqtool decode trailer` for what each code allows. -k names the key that opens the\n"
            "sector now.\n",
            kTrailerOptions, run_trailer},
    Command{"eeprom", "read ADDRESS COUNT [-o FILE] | write ADDRESS HEX|-i FILE [-a]",
            "read or write the reader's EEPROM",
            "Addresses are in the user area (address 0 is EEPROM address 400) unless\n"
            "--absolute is given. Large transfers show a progress bar on a terminal.\n",
            kEepromOptions, run_eeprom},
    Command{"clock", "get | set YYMMDDhhmmss[WD] | now", "read or set the reader's clock",
            "  clock get                  show the clock\n"
            "  clock set YYMMDDhhmmss     set it (the weekday is computed when not given)\n"
            "  clock now                  set it to this computer's local time\n"
            "The reader keeps year, month, day, hours, minutes, seconds and weekday\n"
            "(1 = Monday) as packed decimal digits.\n",
            kNoOptions, run_clock},
    Command{"beep", "[MILLISECONDS]", "sound the buzzer (default 100 ms)",
            "Sounds the buzzer for the given time, rounded up to 10 ms, and waits until it ends;\n"
            "a beep longer than a second says so on a terminal. Ctrl-C stops the waiting\n"
            "(exit code 130); the reader ends the beep on its own.\n",
            kNoOptions, run_beep},
    Command{"light", "on|off", "switch the reader's light", "Switches the light on or off.\n",
            kNoOptions, run_light},
    Command{"display", "TEXT | --position P HEX", "show digits on the display",
            "Shows up to eight hex digits, each optionally followed by a decimal point, right-\n"
            "aligned on the eight-digit display (for example 12.34 or C0FFEE). With --position\n"
            "the bytes of HEX go unchanged to the display positions from P on.\n",
            kDisplayOptions, run_display},
    Command{"atr", "[--setting N]", "reset the contact card and show its answer to reset",
            "Powers and resets the card in the contact slot and shows its ATR and protocol.\n",
            kAtrOptions, run_atr},
    Command{"apdu", "[--raw] [--no-reset] [APDU...]", "exchange APDUs with the contact card",
            "Resets the contact card, then sends each APDU (hex) and shows the response and\n"
            "its status word. Without APDUs it reads them one per line from standard input,\n"
            "with a prompt on a terminal; an empty line, quit or end of input ends it.\n"
            "An APDU has at least 5 bytes unless --raw is given.\n",
            kApduOptions, run_apdu},
    Command{"des", "encrypt|decrypt KEY DATA", "single DES of one 8-byte block",
            "Encrypts or decrypts one 8-byte block (16 hex digits) with an 8-byte key\n"
            "(16 hex digits), in electronic codebook fashion. No reader is needed.\n",
            kNoOptions, run_des},
    Command{"decode", "trailer BYTES | trailer C0 C1 C2 C3 | value HEX | value VALUE ADDRESS",
            "explain trailer access bytes or a value block (no reader needed)",
            "  decode trailer FF0780        what access bytes allow, block by block; BYTES are\n"
            "                               3 access bytes, 4 (with the user byte) or a whole\n"
            "                               16-byte trailer\n"
            "  decode trailer 0 0 0 1       the access bytes for four access codes (0-7)\n"
            "  decode value HEX             a 16-byte block as a value block, and which checks\n"
            "                               fail\n"
            "  decode value VALUE ADDRESS   the value block that holds VALUE\n",
            kNoOptions, run_decode},
    Command{"demo", "[--keep-going]", "a short tour of the reader, step by step",
            "Beeps, shows digits, finds the card, authenticates, writes and reads a block,\n"
            "tops up and debits a value block, dumps the card, resets the contact card and\n"
            "exchanges an APDU, printing each step (with --json, one object at the end).\n"
            "`tqtool --sim demo` needs no hardware.\n",
            kDemoOptions, run_demo},
    Command{"script", "[FILE]", "run tqtool commands from a file, one per line",
            "Runs each line of FILE (or standard input) as a tqtool command on the same open\n"
            "reader, so a simulated reader keeps its state from line to line. Empty lines and\n"
            "lines starting with # are skipped; words may be quoted with \"...\". Stops at\n"
            "the first failing line unless --keep-going is given. Errors name the line. With\n"
            "--json the output is JSON Lines: one object per command, each on its own line.\n",
            kScriptOptions, run_script},
};

}  // namespace

// The array has internal linkage, so this span is how other files get to walk the table. It copies
// nothing and stays valid for the whole run.
std::span<const Command> command_table() {
  return kCommands;
}

// The match is exact and case-sensitive, so "Read" or "rea" finds nothing. The pointer refers to
// the table itself: callers may keep it, as PreparedCommand does, and must not free it.
const Command* find_command(std::string_view name) {
  for (const Command& command : kCommands) {
    if (command.name == name) return &command;
  }
  // Null is the normal answer for an unknown name, so callers have to test it before use;
  // prepare_command turns it into a usage error with a suggestion.
  return nullptr;
}

std::string command_suggestion(std::string_view name) {
  // "help" has no entry in kCommands, so it is added by hand to be offered for a mistyped word
  // too. The vector holds views of static strings, so building it copies no names.
  std::vector<std::string_view> names{"help"};
  for (const Command& command : kCommands) names.push_back(command.name);
  return did_you_mean(name, names);
}

std::string tool_help() {
  // The std::string in the middle is what makes these + signs concatenate, as two bare literals
  // cannot be added. The ternary leaves --sim out of the usage line where no simulated reader is
  // available.
  std::string text =
      "Usage: tqtool [--port N | --device PATH|URL] [--rs485 ADDR] [--baud B]" +
      std::string(SimulatedReader::available() ? " [--sim]" : "") +
      "\n"
      "              [--json] [--trace] COMMAND [ARGS...]\n"
      "\n"
      "Talks to the serial card reader through libtqreader: contactless Mifare Classic\n"
      "cards, the contact CPU card, and the reader's EEPROM, clock, display, buzzer and\n"
      "light.\n"
      "\n"
      "Options:\n";
  text += options_help(shown_global_options());
  text +=
      "\n"
      "Commands:\n";
  // Taking names and summaries from the table means a new entry shows up here without further
  // edits.
  for (const Command& command : kCommands) {
    std::string line = "  ";
    line += command.name;
    // Pads the name to a fixed column: "  scan" has 6 characters and gets 6 blanks. A name of up
    // to 9 letters keeps at least one blank before the summary; 10 letters would touch it, and a
    // longer name would be cut off, since resize also shortens.
    line.resize(12, ' ');
    line += command.summary;
    text += line + '\n';
  }
  // The promise that code 2 comes before the reader is touched depends on the commands: each has
  // to report its usage errors before it opens the reader.
  text +=
      "\n"
      "Exit codes: 0 success; 1 the reader or the card refused or failed (the reason is\n"
      "printed as a sentence); 2 the command line or an input file is wrong (found before\n"
      "the reader is touched); 130 interrupted by Ctrl-C.\n";
  return text;
}

// Puts together usage line, summary, details and options, in that order. It reads only the entry,
// so prepare_command can print help without any reader being open.
std::string command_help(const Command& command) {
  std::string text = "Usage: tqtool [OPTIONS] ";
  text += command.name;
  // Skipping an empty synopsis avoids a trailing blank after the command name.
  if (!command.synopsis.empty()) {
    text += ' ';
    text += command.synopsis;
  }
  text += "\n\n";
  // The table's text is a read-only view, so a copy is made to capitalise its first letter: "find
  // readers on serial ports" becomes "Find readers on serial ports." The list in tool_help keeps
  // the lower-case form.
  std::string summary(command.summary);
  if (!summary.empty()) summary[0] = static_cast<char>(std::toupper(summary[0]));
  text += summary + ".\n\n";
  text += command.details;
  text += "\nOptions:\n";
  text += options_help(command.options);
  // Added by hand because these two options are in no command's specs; for script lines, run_line
  // takes --json out of the words before they are parsed. The blanks make both descriptions start
  // in the same column.
  text += "      --json              print the result as JSON\n";
  text += "      --trace             print every frame on the line to standard error\n";
  return text;
}

}  // namespace tqtool
