// Reading one command from its words (name first), and running it.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "input/arg_parser.h"
#include "session/tool_context.h"

namespace tqtool {

struct PreparedCommand {
  const Command* command = nullptr;
  ParsedArgs args;
};

// Finds the command and reads its options. Gives an exit code when nothing
// is left to run: the command line is wrong (kExitUsage), or the command's
// help was asked for and printed (kExitOk).
std::optional<int> prepare_command(Context& context, std::span<const std::string> words,
                                   PreparedCommand& prepared);

// Runs a prepared command; its reader must already be open if it needs one.
int run_prepared(Context& context, const PreparedCommand& prepared);

// Removes every "--json" before a "--" and reports whether there was one, so
// --json may also stand after the command name.
bool take_json_flag(std::vector<std::string>& words);
// The same for any flag of the tool's own (--trace) that may stand after the
// command name.
bool take_flag(std::vector<std::string>& words, const std::string& flag);

}  // namespace tqtool
