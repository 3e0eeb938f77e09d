// The options that stand before the command: how to reach the reader, and
// the --json switch.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "input/arg_parser.h"
#include "session/tool_context.h"

namespace tqtool {

std::span<const OptionSpec> global_option_specs();
// The options `tqtool --help` lists: without the --sim options in a build
// without the simulated reader.
std::vector<OptionSpec> shown_global_options();

// Where the command starts: the first word that is neither a global option
// nor the value of one.
std::size_t command_start(const std::vector<std::string>& words);

// Applies the global options; an error sentence, or empty.
std::string read_global_options(const ParsedArgs& args, GlobalOptions& options);

}  // namespace tqtool
