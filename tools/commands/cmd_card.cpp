// The contactless card: card, read, write, value, trailer.
#include <algorithm>
#include <array>
#include <cstdio>

#include "access_bits.h"
#include "card_access.h"
#include "card_layout.h"
#include "command_table.h"
#include "hex_input.h"
#include "sector_session.h"
#include "tqreader.h"

namespace tqtool {
namespace {

constexpr int kSectorCount4k = 40;
constexpr int kChangeb3Sectors = 32;  // the sectors of 4 blocks, whose trailer is sector * 4 + 3
constexpr std::uint8_t kDefaultUserByte = 0x69;

std::array<std::uint8_t, 4> serial_bytes(std::uint32_t serial) {
  return {static_cast<std::uint8_t>(serial), static_cast<std::uint8_t>(serial >> 8),
          static_cast<std::uint8_t>(serial >> 16), static_cast<std::uint8_t>(serial >> 24)};
}

int print_value(Context& context, int block, std::uint32_t value, const char* verb) {
  const auto signed_value = static_cast<std::int32_t>(value);
  if (context.json()) {
    context.print_json(Json::object({{"ok", true}, {"block", block}, {"value", signed_value}}));
  } else {
    context.print(std::string(verb) + "Block " + std::to_string(block) + " holds the value " +
                  std::to_string(signed_value) + ".\n");
  }
  return kExitOk;
}

int read_value(Context& context, int block, const char* verb) {
  std::uint32_t value = 0;
  const int status = tq_readval(context.dev, static_cast<std::uint8_t>(block), &value);
  if (status != TQ_OK) {
    return context.fail("Reading the value of block " + std::to_string(block), status);
  }
  return print_value(context, block, value, verb);
}

std::optional<AccessCodes> trailer_codes(Context& context, const ParsedArgs& args, int& code) {
  if (args.has("codes") && args.has("access")) {
    code = context.usage("give --codes or --access, not both");
    return std::nullopt;
  }
  if (const auto access = args.value("access")) {
    const auto bytes = parse_hex_exact(*access, 3);
    if (!bytes) {
      code = context.usage("--access takes the 3 access bytes in hex");
      return std::nullopt;
    }
    const AccessDecoding decoding = decode_access({(*bytes)[0], (*bytes)[1], (*bytes)[2]});
    if (!decoding.consistent()) {
      code = context.fail_text("The access bytes " + format_hex(*bytes, ' ') +
                               " contradict themselves (" + decoding.faults.front() +
                               "); writing them would lock the sector. Nothing was written.");
      return std::nullopt;
    }
    return decoding.codes;
  }
  const std::string text = args.value("codes").value_or("0,0,0,1");
  AccessCodes codes{};
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool last = i + 1 == text.size();
    const bool digit_ok = c >= '0' && c <= '7' && i % 2 == 0 && count < 4;
    const bool comma_ok = c == ',' && i % 2 == 1 && !last;
    if (digit_ok) codes[count++] = static_cast<std::uint8_t>(c - '0');
    if (!digit_ok && !comma_ok) count = 5;
  }
  if (count != 4) {
    code = context.usage("--codes takes four access codes 0-7, as in 0,0,0,1");
    return std::nullopt;
  }
  return codes;
}

}  // namespace

int run_card(Context& context, const ParsedArgs& args) {
  if (!args.operands.empty()) return context.usage("card takes no operands");
  std::uint16_t type = 0;
  int status = request_card(context.dev, type);
  if (status != TQ_OK) return context.fail("Looking for a card in the field", status);
  std::uint32_t serial = 0;
  status = tq_anticoll(context.dev, 0, &serial);
  if (status != TQ_OK) return context.fail("Anticollision", status);
  std::array<std::uint8_t, 4> answer{};
  status = tq_select(context.dev, serial, answer.data());
  if (status != TQ_OK) return context.fail("Selecting the card", status);
  std::vector<std::uint8_t> uid;
  const auto first = serial_bytes(serial);
  if (first[0] == kCascadeTag) {
    // A double-size serial number: three bytes from this level, four from the next.
    uid.assign(first.begin() + 1, first.end());
    status = tq_anticoll2(context.dev, 0, &serial);
    if (status != TQ_OK) return context.fail("Anticollision at the second cascade level", status);
    answer = {};
    status = tq_select2(context.dev, serial, answer.data());
    if (status != TQ_OK) return context.fail("Selecting the card at the second level", status);
  }
  const auto last = serial_bytes(serial);
  uid.insert(uid.end(), last.begin(), last.end());
  if (args.has("halt")) {
    status = tq_halt(context.dev);
    if (status != TQ_OK) return context.fail("Halting the card", status);
  }
  char type_hex[8];
  std::snprintf(type_hex, sizeof type_hex, "%04X", type);
  char serial_hex[12];
  std::snprintf(serial_hex, sizeof serial_hex, "%08X", serial);
  if (context.json()) {
    context.print_json(Json::object({{"ok", true},
                                     {"type", type},
                                     {"type_name", card_type_name(type)},
                                     {"serial", serial_hex},
                                     {"uid", format_hex(uid)},
                                     {"select_answer", static_cast<int>(answer[0])},
                                     {"halted", args.has("halt")}}));
  } else {
    context.print(std::string("Card     ") + card_type_name(type) + " (type " + type_hex + ")\n" +
                  "Serial   " + serial_hex + "  (bytes as received: " + format_hex(uid, ' ') +
                  ")\n" + "Select   answer " + format_hex(std::span(answer).first(1)) + "\n");
  }
  return kExitOk;
}

int run_read(Context& context, const ParsedArgs& args) {
  if (args.operands.size() != 1) return context.usage("read takes one BLOCK");
  int code = kExitOk;
  const auto block = block_operand(context, args.operands[0], code);
  if (!block) return code;
  KeyChoice used;
  if (code = open_sector(context, args, CardLayout::sector_of(*block), used); code != kExitOk) {
    return code;
  }
  std::array<std::uint8_t, kBlockSize> data{};
  const int status = tq_read(context.dev, static_cast<std::uint8_t>(*block), data.data());
  if (status != TQ_OK) return context.fail("Reading block " + std::to_string(*block), status);
  if (context.json()) {
    context.print_json(Json::object(
        {{"ok", true}, {"block", *block}, {"data", format_hex(data)}, {"key", key_text(used)}}));
  } else {
    char head[16];
    std::snprintf(head, sizeof head, "Block %3d  ", *block);
    context.print(head + format_hex(data, ' ') + "  |" + printable_text(data) + "|\n");
  }
  return kExitOk;
}

int run_write(Context& context, const ParsedArgs& args) {
  if (args.operands.size() != 2) return context.usage("write takes BLOCK and 16 bytes of HEX");
  int code = kExitOk;
  const auto block = block_operand(context, args.operands[0], code);
  if (!block) return code;
  const auto data = parse_hex_exact(args.operands[1], kBlockSize);
  if (!data) return context.usage("a block holds 16 bytes: give 32 hex digits");
  if (CardLayout::is_trailer(*block)) {
    if (!args.has("force")) {
      return context.usage("block " + std::to_string(*block) +
                           " is a sector trailer; use the trailer command, or --force");
    }
    const AccessDecoding decoding = decode_access(
        trailer_access(std::span<const std::uint8_t, kBlockSize>(data->data(), kBlockSize)));
    if (!decoding.consistent()) {
      return context.fail_text("The trailer's access bytes contradict themselves (" +
                               decoding.faults.front() +
                               "); writing them would lock the sector. Nothing was written.");
    }
  }
  KeyChoice used;
  if (code = open_sector(context, args, CardLayout::sector_of(*block), used); code != kExitOk) {
    return code;
  }
  const int status = tq_write(context.dev, static_cast<std::uint8_t>(*block), data->data());
  if (status != TQ_OK) return context.fail("Writing block " + std::to_string(*block), status);
  if (context.json()) {
    context.print_json(
        Json::object({{"ok", true}, {"block", *block}, {"data", format_hex(*data)}}));
  } else {
    context.print("Wrote block " + std::to_string(*block) + ".\n");
  }
  return kExitOk;
}

int run_value(Context& context, const ParsedArgs& args) {
  const auto& words = args.operands;
  if (words.size() < 2) return context.usage("value needs init, read, inc or dec and a BLOCK");
  const std::string& what = words[0];
  const bool needs_amount = what == "init" || what == "inc" || what == "dec";
  if (!needs_amount && what != "read") return context.usage("value takes init, read, inc or dec");
  if (words.size() != (needs_amount ? 3u : 2u)) {
    return context.usage(needs_amount ? "value " + what + " needs BLOCK and a number"
                                      : "value read needs only BLOCK");
  }
  int code = kExitOk;
  const auto block = block_operand(context, words[1], code);
  if (!block) return code;
  if (CardLayout::is_trailer(*block)) {
    return context.usage("block " + std::to_string(*block) + " is a sector trailer, not a value");
  }
  std::uint32_t amount = 0;
  if (needs_amount) {
    const auto number = parse_integer(words[2], what == "init" ? INT32_MIN : 0, UINT32_MAX);
    if (!number) return context.usage("the number must fit in 32 bits, not " + words[2]);
    amount = static_cast<std::uint32_t>(*number);
  }
  KeyChoice used;
  if (code = open_sector(context, args, CardLayout::sector_of(*block), used); code != kExitOk) {
    return code;
  }
  const auto block_byte = static_cast<std::uint8_t>(*block);
  const std::string block_text = "block " + std::to_string(*block);
  const std::string amount_text = std::to_string(amount);
  int status = TQ_OK;
  std::string action;
  const char* verb = "";
  if (what == "init") {
    status = tq_initval(context.dev, block_byte, amount);
    action = "Formatting " + block_text + " as a value";
    verb = "Formatted. ";
  } else if (what == "inc") {
    status = tq_increment(context.dev, block_byte, amount);
    action = "Adding " + amount_text + " to " + block_text;
    verb = "Added. ";
  } else if (what == "dec") {
    status = tq_decrement(context.dev, block_byte, amount);
    action = "Subtracting " + amount_text + " from " + block_text;
    verb = "Subtracted. ";
  }
  if (status != TQ_OK) return context.fail(action, status);
  return read_value(context, *block, verb);
}

int run_trailer(Context& context, const ParsedArgs& args) {
  if (args.operands.size() != 1) return context.usage("trailer takes one SECTOR");
  const auto sector = parse_integer(args.operands[0], 0, kSectorCount4k - 1);
  if (!sector) return context.usage("a sector is 0 to 39, not " + args.operands[0]);
  const auto key_a = parse_hex_exact(args.value("new-key-a").value_or(""), kKeySize);
  const auto key_b = parse_hex_exact(args.value("new-key-b").value_or(""), kKeySize);
  if (!key_a || !key_b) {
    return context.usage("--new-key-a and --new-key-b are both needed, 6 hex bytes each");
  }
  const auto user_byte =
      parse_integer(args.value("user-byte").value_or(std::to_string(kDefaultUserByte)), 0, 255);
  if (!user_byte) return context.usage("--user-byte is 0 to 255");
  int code = kExitOk;
  const auto codes = trailer_codes(context, args, code);
  if (!codes) return code;
  const int number = static_cast<int>(*sector);
  KeyChoice used;
  if (code = open_sector(context, args, number, used); code != kExitOk) return code;
  const auto user = static_cast<std::uint8_t>(*user_byte);
  int status = TQ_OK;
  std::array<std::uint8_t, kBlockSize> trailer{};
  std::copy(key_a->begin(), key_a->end(), trailer.begin() + kTrailerKeyA);
  const AccessBytes access = encode_access(*codes);
  std::copy(access.begin(), access.end(), trailer.begin() + kTrailerAccess);
  trailer[kTrailerUserByte] = user;
  std::copy(key_b->begin(), key_b->end(), trailer.begin() + kTrailerKeyB);
  if (number < kChangeb3Sectors) {
    status = tq_changeb3(context.dev, static_cast<std::uint8_t>(number), key_a->data(), (*codes)[0],
                         (*codes)[1], (*codes)[2], (*codes)[3], user, key_b->data());
  } else {
    // A sector of 16 blocks: its trailer is not at sector * 4 + 3.
    status = tq_write(context.dev, static_cast<std::uint8_t>(CardLayout::trailer_block(number)),
                      trailer.data());
  }
  if (status != TQ_OK) {
    return context.fail("Writing the trailer of sector " + std::to_string(number), status);
  }
  if (context.json()) {
    context.print_json(Json::object({{"ok", true},
                                     {"sector", number},
                                     {"block", CardLayout::trailer_block(number)},
                                     {"trailer", format_hex(trailer)}}));
  } else {
    context.print("Sector " + std::to_string(number) + " trailer (block " +
                  std::to_string(CardLayout::trailer_block(number)) + ") is now " +
                  format_hex(trailer, ' ') + ".\n");
  }
  return kExitOk;
}

}  // namespace tqtool
