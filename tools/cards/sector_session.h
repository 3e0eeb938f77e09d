// What the block, value and trailer commands do first: find the card and
// open one sector with the keys the command line names.
#pragma once

#include <string>

#include "arg_parser.h"
#include "card_access.h"
#include "tool_context.h"

namespace tqtool {

// kExitOk with the key that opened the sector in `used`, or the exit code
// after the failure has been printed.
int open_sector(Context& context, const ParsedArgs& args, int sector, KeyChoice& used);

// A block number operand 0-255; nothing after printing a usage error.
std::optional<int> block_operand(Context& context, const std::string& text, int& exit_code);

}  // namespace tqtool
