/*
 * Prepares one sector for a command: the option helpers parse the block number and the keys, then
 * open_sector opens the reader, finds the card, checks the target against its memory and
 * authenticates. Failures are reported through the Context, whose exit code open_sector returns
 * and the helpers store in `exit_code`. The helpers write `exit_code` only on failure, so the
 * returned optional has to be tested first.
 */
#include "cards/sector_session.h"

#include "tqreader.h"

namespace tqtool {

int open_sector(Context& context, std::span<const KeyChoice> keys, const CardTarget& target,
                OpenedSector& opened) {
  if (const int code = context.open_reader(); code != kExitOk) return code;
  CallResult result = find_card(context.dev, opened.card);
  if (!result.ok()) {
    return context.fail({"Finding a card in the field", result.call}, result.status);
  }
  // A type without a known layout, such as Ultralight, skips the range check and goes straight to
  // authentication.
  if (const auto layout = layout_of_type(opened.card.type)) {
    const bool block_beyond = target.block && *target.block >= layout->block_count();
    if (block_beyond || target.sector >= layout->sector_count()) {
      const std::string what = block_beyond ? "Block " + std::to_string(*target.block)
                                            : "Sector " + std::to_string(target.sector);
      return context.fail_text(what + " is beyond the card in the field, " +
                               card_size_text(opened.card.type, *layout) +
                               ". Nothing was read or written.");
    }
  }
  const KeyChoice* key = nullptr;
  result = authenticate_any(context.dev, target.sector, keys, &key);
  if (!result.ok()) {
    std::string action = "Authenticating sector " + std::to_string(target.sector) + " with ";
    action += keys.size() == 1 ? key_text(keys.front())
                               : "any of " + std::to_string(keys.size()) + " keys";
    // A reader status here is the card refusing every key; a link failure
    // says nothing about the keys.
    return context.fail({action, result.call}, result.status,
                        result.status > 0 ? "Check the key and its type (--key, --key-type)." : "");
  }
  // Copied, because `key` points into the caller's list.
  opened.key = *key;
  return kExitOk;
}

std::optional<int> block_operand(Context& context, const std::string& text, int& exit_code) {
  // Only the widest range is checked here: block 100 passes, and open_sector refuses it on a 1K
  // card, whose last block is 63.
  const auto block = parse_integer(text, 0, 255);
  if (!block) {
    exit_code = context.usage("a block number is 0 to 255, not " + text);
    return std::nullopt;
  }
  return static_cast<int>(*block);
}

std::optional<std::vector<KeyChoice>> key_options(Context& context, const ParsedArgs& args,
                                                  int& exit_code) {
  std::string error;
  auto keys = keys_from_options(args, error);
  if (!keys) exit_code = context.usage(error);
  return keys;
}

}  // namespace tqtool
