#include "sector_session.h"

#include "tqreader.h"

namespace tqtool {

int open_sector(Context& context, const ParsedArgs& args, int sector, KeyChoice& used) {
  std::string error;
  const auto keys = keys_from_options(args, error);
  if (!keys) return context.usage(error);
  std::uint32_t serial = 0;
  int status = find_card(context.dev, serial);
  if (status != TQ_OK) {
    return context.fail("Finding a card in the field", status,
                        status > 0 ? "Is a card on the reader?" : "");
  }
  const KeyChoice* key = nullptr;
  status = authenticate_any(context.dev, sector, *keys, &key);
  if (status != TQ_OK) {
    std::string action = "Authenticating sector " + std::to_string(sector) + " with ";
    action += keys->size() == 1 ? key_text(keys->front())
                                : "any of " + std::to_string(keys->size()) + " keys";
    // A reader status here is the card refusing every key; a link failure
    // says nothing about the keys.
    return context.fail(action, status,
                        status > 0 ? "Check the key and its type (--key, --key-type)." : "");
  }
  used = *key;
  return kExitOk;
}

std::optional<int> block_operand(Context& context, const std::string& text, int& exit_code) {
  const auto block = parse_integer(text, 0, 255);
  if (!block) {
    exit_code = context.usage("a block number is 0 to 255, not " + text);
    return std::nullopt;
  }
  return static_cast<int>(*block);
}

}  // namespace tqtool
