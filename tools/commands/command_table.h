// The commands of tqtool: name, synopsis, help text, options, and the
// function that runs it (which opens the reader when it needs one).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "input/arg_parser.h"
#include "session/tool_context.h"

namespace tqtool {

using CommandFunction = int (*)(Context& context, const ParsedArgs& args);

struct Command {
  std::string_view name;
  std::string_view synopsis;  // operands and options after the name
  std::string_view summary;   // one line for the command list
  std::string_view details;   // paragraphs for `tqtool NAME --help`
  std::span<const OptionSpec> options;
  CommandFunction run;
};

std::span<const Command> command_table();
const Command* find_command(std::string_view name);
// "; did you mean NAME?" for a mistyped command name, else empty.
std::string command_suggestion(std::string_view name);

// `tqtool --help`, and `tqtool NAME --help`.
std::string tool_help();
std::string command_help(const Command& command);

// The commands, one function each (cmd_*.cpp).
int run_scan(Context&, const ParsedArgs&);
int run_info(Context&, const ParsedArgs&);
int run_card(Context&, const ParsedArgs&);
int run_watch(Context&, const ParsedArgs&);
int run_dump(Context&, const ParsedArgs&);
int run_restore(Context&, const ParsedArgs&);
int run_read(Context&, const ParsedArgs&);
int run_write(Context&, const ParsedArgs&);
int run_value(Context&, const ParsedArgs&);
int run_trailer(Context&, const ParsedArgs&);
int run_eeprom(Context&, const ParsedArgs&);
int run_clock(Context&, const ParsedArgs&);
int run_beep(Context&, const ParsedArgs&);
int run_light(Context&, const ParsedArgs&);
int run_display(Context&, const ParsedArgs&);
int run_atr(Context&, const ParsedArgs&);
int run_apdu(Context&, const ParsedArgs&);
int run_des(Context&, const ParsedArgs&);
int run_decode(Context&, const ParsedArgs&);
int run_demo(Context&, const ParsedArgs&);
int run_script(Context&, const ParsedArgs&);

}  // namespace tqtool
