// What every command gets: the global options, the open reader (when the
// command needs one) and the way results and failures are printed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json_value.h"

namespace tqtool {

// Exit codes: 0 success, 1 the operation failed, 2 the command line is wrong.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

struct GlobalOptions {
  int port = 0;
  std::optional<std::string> device;
  std::optional<int> rs485_address;
  int baud = 9600;
  bool sim = false;
  std::string sim_card = "1k";  // 1k, 4k or value16
  std::string sim_cpu = "t0";   // t0, t1 or none
  std::optional<std::string> sim_image;
  bool json = false;
};

struct Context {
  GlobalOptions options;
  std::int32_t dev = 0;   // device handle, once the reader is open
  std::string port_name;  // what the reader was opened on, for `info`
  std::string command;    // the command's name, for messages

  bool json() const { return options.json; }

  // Prints the result object (--json) on one line of standard output.
  void print_json(const Json& json) const;
  // Prints text as it stands on standard output (no --json).
  void print(std::string_view text) const;

  // A failed library call: the sentence on standard error (and the failure
  // object on standard output with --json), and a hint after it when one
  // is given. Returns kExitFailed.
  int fail(std::string_view action, int status, std::string_view hint = {}) const;
  // A failure that has no status code: the sentence as given. Returns kExitFailed.
  int fail_text(std::string_view sentence) const;
  // A wrong command line: the sentence and where help is. Returns kExitUsage.
  int usage(std::string_view sentence) const;
};

}  // namespace tqtool
