// What the block, value and trailer commands do first: find the card, make
// sure the block or sector is on it, and open the sector with the keys the
// command line names.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cards/card_access.h"
#include "input/arg_parser.h"
#include "session/tool_context.h"

namespace tqtool {

// The sector to open and, for a block command, the block in it.
struct CardTarget {
  int sector = 0;
  std::optional<int> block;
};

struct OpenedSector {
  KeyChoice key;      // the key that opened it
  CardIdentity card;  // the card in the field
};

// Opens the reader, finds the card, refuses a block or sector beyond the
// card's memory before anything is read or written, and authenticates with
// the keys. kExitOk, or the exit code after the failure has been printed.
int open_sector(Context& context, std::span<const KeyChoice> keys, const CardTarget& target,
                OpenedSector& opened);

// A block number operand 0-255; nothing after printing a usage error.
std::optional<int> block_operand(Context& context, const std::string& text, int& exit_code);

// The --key and --key-type options; nothing after printing a usage error.
std::optional<std::vector<KeyChoice>> key_options(Context& context, const ParsedArgs& args,
                                                  int& exit_code);

}  // namespace tqtool
