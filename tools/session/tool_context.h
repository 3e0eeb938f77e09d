// What every command gets: the global options, the reader (opened when the
// command first needs it) and the way results and failures are printed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/json_value.h"
#include "messages/status_text.h"

namespace tqtool {

// Exit codes: 0 success; 1 the reader or the card refused or failed; 2
// something is wrong on the command line or in an input file, found before
// the reader is touched.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
// What open_reader() gives while a script is checked: the command's line
// was read without fault as far as the reader, and nothing is sent.
inline constexpr int kCheckedOnly = -1;

struct GlobalOptions {
  int port = 0;
  std::optional<std::string> device;
  std::optional<int> rs485_address;
  int baud = 9600;
  bool sim = false;
  std::string sim_card = "1k";  // 1k, 4k or value16
  std::string sim_cpu = "t0";   // t0, t1 or none
  std::optional<std::string> sim_image;
  std::vector<std::uint8_t> sim_image_bytes;  // the image, read while the options are checked
  bool json = false;
  bool trace = false;  // the library's line trace, through TQ_TRACE
};

class ReaderSession;

struct Context {
  GlobalOptions options;
  ReaderSession* session = nullptr;  // opens the reader for open_reader()
  std::int32_t dev = 0;              // device handle, once the reader is open
  std::string port_name;             // what the reader was opened on, for `info`
  std::string command;               // the command's name, for messages
  // Where a script's command stands, for messages: the script's name and the
  // line number (0 outside a script).
  std::string script;
  int script_line = 0;
  // A script's lines are being checked before any runs: open_reader()
  // gives kCheckedOnly, and only a wrong command line is printed.
  bool checking = false;

  bool json() const { return options.json; }

  // Opens the reader the options name, the first time it is called; every
  // command calls it once its command line has been checked, so that a wrong
  // command line never touches the reader. kExitOk, or the exit code after
  // the failure has been printed.
  int open_reader();

  // Prints the result object (--json) on one line of standard output.
  void print_json(const Json& json) const;
  // Prints text as it stands on standard output (no --json).
  void print(std::string_view text) const;

  // A failed library call: the sentence on standard error (and the failure
  // object on standard output with --json), and a hint after it when one
  // is given. Returns kExitFailed.
  int fail(const Attempt& attempt, int status, std::string_view hint = {}) const;
  // As fail, with members of the caller's own added to the --json object.
  int fail(const Attempt& attempt, int status, std::string_view hint, const Json& members) const;
  // As fail, with a sentence of the caller's own in place of the status
  // table's; the --json object still carries the status.
  int fail_explained(const Attempt& attempt, int status, std::string_view sentence) const;
  // A failure that has no status code: the sentence as given. Returns kExitFailed.
  int fail_text(std::string_view sentence) const;
  // A sentence on standard error beside a result: part of a report, or what
  // went wrong with some sectors. Nothing on standard output.
  void tell(std::string_view sentence) const;
  // A wrong command line or input file: the sentence and where help is.
  // Returns kExitUsage.
  int usage(std::string_view sentence) const;
  // A wrong or missing input file: as usage(), except while a script is
  // checked, when the file is left for its line to read (an earlier line may
  // write it) and kCheckedOnly is returned.
  int input_usage(std::string_view sentence) const;

 private:
  // tell(), also while a script is checked.
  void say(std::string_view sentence) const;
  void print_failure_json(Json json) const;
};

}  // namespace tqtool
