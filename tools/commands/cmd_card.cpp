// The contactless card: card, read, write, value, trailer.
#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "cards/card_access.h"
#include "cards/sector_session.h"
#include "commands/command_table.h"
#include "format/access_bits.h"
#include "format/card_layout.h"
#include "format/value_block_format.h"
#include "input/hex_input.h"
#include "tqreader.h"

namespace tqtool {
namespace {

// Shows a contactless card, reads or writes one of its blocks, changes a value block, and rewrites
// a sector trailer. The commands check their operands first, then find the card or open the
// sector, make the library call and print the outcome as text or JSON. Helpers that return an
// optional report a failure through the `code` reference, which the caller returns as the exit
// code. A value change is picked by the type of the opened card, and the value is read again after
// it, so the number shown comes from the card and not from arithmetic.
constexpr int kSectorCount4k = 40;
constexpr int kChangeb3Sectors = 32;  // the sectors of 4 blocks, whose trailer is sector * 4 + 3
constexpr std::uint8_t kDefaultUserByte = 0x69;
constexpr std::uint8_t kValue16Block = 4;  // where a card with 16-bit values keeps its records

// What `card` says was being done when a call of find_card failed.
const char* finding_action(std::string_view call) {
  struct Step {
    std::string_view call;
    const char* action;
  };
  static constexpr Step kSteps[] = {
      {"tq_anticoll", "Anticollision"},
      {"tq_select", "Selecting the card"},
      {"tq_anticoll2", "Anticollision at the second cascade level"},
      {"tq_select2", "Selecting the card at the second level"},
  };
  // The comparison is by content, so `call` need not point at the same literal as the table entry.
  for (const Step& step : kSteps) {
    if (step.call == call) return step.action;
  }
  // A call that is not in the table falls back to the general search wording, so a new step in
  // find_card needs an entry above to get its own text.
  return "Looking for a card in the field";
}

// `verb` is a finished sentence with its trailing space ("Added. "), or empty for a plain read,
// and shows up only in the text output. `value` is 64 bits wide so that a signed 32-bit value and
// an unsigned 16-bit one both pass through unchanged.
int print_value(Context& context, int block, std::int64_t value, const char* verb,
                bool sixteen_bit) {
  if (context.json()) {
    Json json = Json::object({{"ok", true}, {"block", block}, {"value", value}});
    if (sixteen_bit) json.set("format", "16-bit");
    context.print_json(json);
  } else {
    context.print(std::string(verb) + "Block " + std::to_string(block) + " holds the value " +
                  std::to_string(value) + ".\n");
  }
  return kExitOk;
}

// Reads a Mifare Classic value block and checks the whole value-block format:
// kExitOk with the value, or the exit code after the failure was printed.
int read_classic_value(Context& context, int block, std::int32_t& value) {
  std::array<std::uint8_t, kBlockSize> data{};
  const int status = tq_read(context.dev, static_cast<std::uint8_t>(block), data.data());
  if (status != TQ_OK)
    return context.fail({"Reading block " + std::to_string(block), "tq_read"}, status);
  const ValueDecoding decoding = decode_value_block(data);
  if (!decoding.valid()) {
    // Names the first check that did not pass. The dereference below relies on an invalid decoding
    // having at least one such check.
    const auto failed = std::find_if(decoding.checks.begin(), decoding.checks.end(),
                                     [](const ValueCheck& check) { return !check.passed; });
    return context.fail_text("Block " + std::to_string(block) +
                             " is not a value block: the check \"" + failed->what +
                             "\" fails on its bytes " + format_hex(data, ' ') +
                             ". `value init` formats it; `decode value` shows every check.");
  }
  // `value` is set only on success; after a failure the caller's variable keeps what it had.
  value = decoding.value;
  return kExitOk;
}

// Reads the 16-bit value of a card with 16-bit value records (block 4).
int read_value_record(Context& context, std::uint16_t& value) {
  std::array<std::uint8_t, kBlockSize> data{};
  const int status = tq_read(context.dev, kValue16Block, data.data());
  if (status != TQ_OK) return context.fail({"Reading block 4", "tq_read"}, status);
  // One good record is enough. With 64 00 in bytes 0-1, for example, a record needs 9B FF in bytes
  // 2-3.
  const auto record = decode_value_records(data);
  if (!record) {
    return context.fail_text(
        "Block 4 holds no valid 16-bit value record: in neither record are bytes 2-3 the "
        "complement of bytes 0-1 (the block holds " +
        format_hex(data, ' ') + "). `value init 4 VALUE` formats it.");
  }
  value = record->value;
  return kExitOk;
}

// A link failure ends an exchange without saying whether the reader executed
// the request: the card may hold the changed value.
bool is_link_failure(int status) {
  // Any other failure counts as a definite answer: the callers then report it as it is, without
  // reading the value back.
  return status == TQ_ERR_LINK || status == TQ_ERR_TIMEOUT || status == TQ_ERR_READ ||
         status == TQ_ERR_WRITE;
}

// After a value change failed on the link: reads the value back and says
// what the card now holds and, when the value before is known, whether the
// change landed. `step` is the change asked for (init: none).
std::string value_read_back(Context& context, int block, bool sixteen_bit,
                            std::optional<std::int64_t> before, std::optional<std::int64_t> step,
                            std::optional<std::int64_t> init_value) {
  // Wide enough for both formats, and for the sum of `before` and `step` further down, which could
  // overflow in 32 bits.
  std::int64_t now = 0;
  int status = TQ_OK;
  if (sixteen_bit) {
    std::uint16_t value = 0;
    status = tq_readval_ml(context.dev, &value);
    now = value;
  } else {
    std::uint32_t value = 0;
    status = tq_readval(context.dev, static_cast<std::uint8_t>(block), &value);
    // The library hands over raw 32 bits while the block's value is signed: 0xFFFFFFFF has to
    // become -1 to compare equal with the values kept by the caller.
    now = static_cast<std::int32_t>(value);
  }
  if (status != TQ_OK) {
    return "Reading the value back failed too (status " + std::to_string(status) +
           "): the change may have been applied. Read the value before trying again.";
  }
  std::string text =
      "Read back: block " + std::to_string(block) + " now holds " + std::to_string(now) + ". ";
  // The order of these tests matters. With 100 before and a step of -30, reading 70 means applied,
  // 100 means not applied, and 85 asks the user to check. A step of 0 matches both of the later
  // tests and is reported as applied. Without `before`, as after --force, a change ends in the
  // last branch, since there is nothing to compare with.
  if (init_value && now == *init_value) {
    text += "The value was written although the call failed: do not send it again.";
  } else if (before && step && now == *before + *step) {
    text += "The change was applied although the call failed: do not send it again.";
  } else if (before && now == *before) {
    text += "The change was not applied.";
  } else {
    text += "Check it before trying again.";
  }
  return text;
}

// When the change went through and only the value shown afterwards could
// not be read: the change must not be sent again.
constexpr const char* kChangeDone =
    "The change itself was done (the reader confirmed it); only reading the value back "
    "failed: do not send it again.";

// Filled in by run_value and passed on to one of the two handlers below. `number` is 64 bits wide
// because it may hold anything from INT32_MIN to UINT32_MAX; for a read it stays 0. `force`
// matters for inc and dec on a value block and for dec on a 16-bit record: it skips the read and
// the range check before the change.
struct ValueRequest {
  std::string what;  // init, read, inc or dec
  int block = 0;
  std::int64_t number = 0;  // the value to init, or the amount
  bool force = false;
};

// value on a card with 16-bit value records: one value in block 4, which can
// be set, read and debited.
int value16_command(Context& context, const ValueRequest& request) {
  // This test and the two after it come before any card access in this function, which is what
  // lets their messages say that nothing was changed.
  if (request.block != kValue16Block) {
    return context.fail_text(
        "The card in the field keeps its 16-bit value records in block 4, not in block " +
        std::to_string(request.block) + ". Nothing was read or written.");
  }
  if (request.what == "inc") {
    return context.fail_text(
        "A card with 16-bit value records can only be debited (value dec). Nothing was changed.");
  }
  // Must come before the narrowing below: an amount of 65536 would otherwise turn into 0 without
  // notice. A read is exempt because it carries no number.
  if (request.what != "read" && (request.number < 0 || request.number > UINT16_MAX)) {
    return context.fail_text(
        "A card with 16-bit value records takes values and amounts from 0 to "
        "65535, not " +
        std::to_string(request.number) + ". Nothing was changed.");
  }
  const auto number = static_cast<std::uint16_t>(request.number);
  int status = TQ_OK;
  const char* verb = "";
  if (request.what == "init") {
    status = tq_initval_ml(context.dev, number);
    if (status != TQ_OK) {
      const Attempt attempt{"Formatting block 4 as a 16-bit value", "tq_initval_ml"};
      if (!is_link_failure(status)) return context.fail(attempt, status);
      // An init has no earlier value to compare with, so the read-back is judged against the
      // number that was to be written.
      return context.fail(attempt, status,
                          value_read_back(context, kValue16Block, true, std::nullopt, std::nullopt,
                                          std::int64_t{number}));
    }
    verb = "Formatted. ";
  } else if (request.what == "dec") {
    std::optional<std::int64_t> before;
    // With --force, `before` stays empty, so a later read-back can report the value held but not
    // whether the debit landed.
    if (!request.force) {
      std::uint16_t held = 0;
      // The failure has already been printed at this point, so the code is just passed on; the
      // debit is not sent when the record cannot be read.
      if (const int code = read_value_record(context, held); code != kExitOk) return code;
      before = held;
      // Taking away exactly what is held is allowed and leaves 0: with 50 held, 50 goes through
      // and 51 is refused.
      if (number > held) {
        return context.fail_text("Subtracting " + std::to_string(number) +
                                 " from block 4 would take its 16-bit value below 0 (it holds " +
                                 std::to_string(held) +
                                 "). Nothing was changed; --force sends it anyway.");
      }
    }
    status = tq_decrement_ml(context.dev, number);
    if (status != TQ_OK) {
      const Attempt attempt{"Subtracting " + std::to_string(number) + " from block 4",
                            "tq_decrement_ml"};
      if (!is_link_failure(status)) return context.fail(attempt, status);
      return context.fail(attempt, status,
                          value_read_back(context, kValue16Block, true, before,
                                          -std::int64_t{number}, std::nullopt));
    }
    verb = "Subtracted. ";
  }
  // All three requests arrive here. A read skipped both branches above, so its `verb` is still
  // empty; init and dec get the new value from the card.
  std::uint16_t value = 0;
  if (const int code = read_value_record(context, value); code != kExitOk) {
    // Added after the read failure so that the user does not repeat a change that took effect. The
    // exit code still reports a failure.
    if (request.what != "read") context.tell(kChangeDone);
    return code;
  }
  return print_value(context, request.block, value, verb, true);
}

// value on a Mifare Classic value block.
int classic_value_command(Context& context, const ValueRequest& request) {
  const auto block_byte = static_cast<std::uint8_t>(request.block);
  const std::string block_text = "block " + std::to_string(request.block);
  // Keeps the low 32 bits, so an init value of -1 is sent as 4294967295, the same bit pattern. For
  // inc and dec the number is already known not to be negative, so the text made from it below is
  // the amount the user typed.
  const auto amount = static_cast<std::uint32_t>(request.number);
  const std::string amount_text = std::to_string(amount);
  const bool add = request.what == "inc";
  std::optional<std::int64_t> before;
  // Reading first does two jobs: it refuses a block that is not in value format before anything is
  // sent, and it supplies `before` for the report after a link failure. --force gives up both.
  if ((add || request.what == "dec") && !request.force) {
    std::int32_t held = 0;
    if (const int code = read_classic_value(context, request.block, held); code != kExitOk) {
      return code;
    }
    before = held;
    // An empty result means the new value would leave the signed 32-bit range: adding 1 to
    // 2147483647 is refused, while adding 0 to it is fine.
    if (!changed_value(held, add ? ValueChange::kAdd : ValueChange::kSubtract, amount)) {
      return context.fail_text(
          std::string(add ? "Adding " : "Subtracting ") + amount_text + (add ? " to " : " from ") +
          block_text + " would take its value " + (add ? "past 2147483647" : "below -2147483648") +
          " (it holds " + std::to_string(held) +
          "): a value block holds a signed 32-bit number. Nothing was changed; --force sends it "
          "anyway.");
    }
  }
  // For a read none of the branches below applies: the status stays TQ_OK, `attempt` and `verb`
  // stay empty, and control falls through to the read at the end.
  int status = TQ_OK;
  Attempt attempt;
  const char* verb = "";
  if (request.what == "init") {
    status = tq_initval(context.dev, block_byte, amount);
    attempt = {"Formatting " + block_text + " as a value", "tq_initval"};
    verb = "Formatted. ";
  } else if (add) {
    status = tq_increment(context.dev, block_byte, amount);
    attempt = {"Adding " + amount_text + " to " + block_text, "tq_increment"};
    verb = "Added. ";
  } else if (request.what == "dec") {
    status = tq_decrement(context.dev, block_byte, amount);
    attempt = {"Subtracting " + amount_text + " from " + block_text, "tq_decrement"};
    verb = "Subtracted. ";
  }
  if (status != TQ_OK && is_link_failure(status)) {
    // The increment and decrement change the value by the amount modulo 2^32.
    std::optional<std::int64_t> step;
    if (add || request.what == "dec") {
      step = static_cast<std::int32_t>(add ? amount : 0U - amount);
    }
    // Set for init alone, which tells value_read_back to compare with the written value instead of
    // with a step.
    std::optional<std::int64_t> init_value;
    // Made signed to match what the read-back yields: an init with 4294967295 reads back as -1,
    // and the two would not be equal without this conversion.
    if (request.what == "init") init_value = static_cast<std::int32_t>(amount);
    return context.fail(attempt, status,
                        value_read_back(context, request.block, false, before, step, init_value));
  }
  if (status != TQ_OK) return context.fail(attempt, status);
  std::int32_t value = 0;
  // Reads through the full format check, so a change that leaves the block malformed is reported
  // as a failure and not shown as a number.
  if (const int code = read_classic_value(context, request.block, value); code != kExitOk) {
    if (request.what != "read") context.tell(kChangeDone);
    return code;
  }
  return print_value(context, request.block, value, verb, false);
}

// Takes the four access codes from --access (three raw bytes) or --codes (four digits), or uses
// 0,0,0,1 when neither is given. `code` is written only when the result is empty, so the caller
// must look at the optional first.
std::optional<AccessCodes> trailer_codes(Context& context, const ParsedArgs& args, int& code) {
  if (args.has("codes") && args.has("access")) {
    code = context.usage("give --codes or --access, not both");
    return std::nullopt;
  }
  if (const auto access = args.value("access")) {
    const auto bytes = parse_hex_exact(*access, 3);
    if (!bytes) {
      code = context.usage("--access " + *access +
                           " is not the 3 access bytes in hex: " + hex_fault(*access, 3));
      return std::nullopt;
    }
    // The access bytes hold each access bit twice, once inverted, so three arbitrary bytes can
    // disagree with themselves. Only the decoded codes are handed back; run_trailer encodes them
    // into bytes again.
    const AccessDecoding decoding = decode_access({(*bytes)[0], (*bytes)[1], (*bytes)[2]});
    if (!decoding.consistent()) {
      code = context.usage("the access bytes " + format_hex(*bytes, ' ') +
                           " contradict themselves (" + decoding.faults.front() +
                           "); writing them would lock the sector. Nothing was written");
      return std::nullopt;
    }
    return decoding.codes;
  }
  const std::string text = args.value("codes").value_or("0,0,0,1");
  AccessCodes codes{};
  std::size_t count = 0;
  // Digits belong at even positions and commas at odd ones, so "0,0,0,1" takes its digits from
  // positions 0, 2, 4 and 6. The `count < 4` test also keeps the write into `codes` within its
  // four entries.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool last = i + 1 == text.size();
    const bool digit_ok = c >= '0' && c <= '7' && i % 2 == 0 && count < 4;
    const bool comma_ok = c == ',' && i % 2 == 1 && !last;
    if (digit_ok) codes[count++] = static_cast<std::uint8_t>(c - '0');
    // A count of 5 marks the text as bad for good: no later digit is accepted and the test after
    // the loop fails. That catches a trailing comma ("0,0,0,1,"), a fifth digit and a digit above
    // 7, while a text that is too short ends with a count below 4.
    if (!digit_ok && !comma_ok) count = 5;
  }
  if (count != 4) {
    code = context.usage("--codes takes four access codes 0-7, as in 0,0,0,1");
    return std::nullopt;
  }
  return codes;
}

}  // namespace

// Finds the card, optionally halts it, then prints what find_card collected. Needs no key, since
// no block is read.
int run_card(Context& context, const ParsedArgs& args) {
  if (!args.operands.empty()) return context.usage("card takes no operands");
  if (const int code = context.open_reader(); code != kExitOk) return code;
  CardIdentity card;
  const CallResult found = find_card(context.dev, card);
  if (!found.ok()) return context.fail({finding_action(found.call), found.call}, found.status);
  // Halting comes after the search because it needs a selected card. The output below uses the
  // copy in `card`, so it does not depend on the card still answering.
  if (args.has("halt")) {
    const int status = tq_halt(context.dev);
    if (status != TQ_OK) return context.fail({"Halting the card", "tq_halt"}, status);
  }
  const std::uint16_t type = card.type;
  // A card without a select answer is shown as 00, so the output does not tell the two cases
  // apart.
  const std::uint8_t answer = card.select_answer.value_or(0);
  char type_hex[8];
  std::snprintf(type_hex, sizeof type_hex, "%04X", type);
  char serial_hex[12];
  // Eight digits and the terminator take 9 of the 12 bytes.
  std::snprintf(serial_hex, sizeof serial_hex, "%08X", card.serial);
  if (context.json()) {
    context.print_json(Json::object({{"ok", true},
                                     {"type", type},
                                     {"type_name", card_type_name(type)},
                                     {"serial", serial_hex},
                                     {"uid", format_hex(card.uid)},
                                     {"select_answer", static_cast<int>(answer)},
                                     {"halted", args.has("halt")}}));
  } else {
    context.print(std::string("Card     ") + card_type_name(type) + " (type " + type_hex + ")\n" +
                  "Serial   " + serial_hex + "  (bytes as received: " + format_hex(card.uid, ' ') +
                  ")\n" + "Select   answer " + format_hex(std::span(&answer, 1)) + "\n");
  }
  return kExitOk;
}

// Checks the block number and the key options first, then opens the sector that holds the block;
// tq_read depends on that sector being open. The JSON output also names the key that opened it.
int run_read(Context& context, const ParsedArgs& args) {
  if (args.operands.size() != 1) return context.usage("read takes one BLOCK");
  int code = kExitOk;
  const auto block = block_operand(context, args.operands[0], code);
  if (!block) return code;
  const auto keys = key_options(context, args, code);
  if (!keys) return code;
  OpenedSector opened;
  code = open_sector(context, *keys, {CardLayout::sector_of(*block), *block}, opened);
  if (code != kExitOk) return code;
  std::array<std::uint8_t, kBlockSize> data{};
  const int status = tq_read(context.dev, static_cast<std::uint8_t>(*block), data.data());
  if (status != TQ_OK) {
    return context.fail({"Reading block " + std::to_string(*block), "tq_read"}, status);
  }
  if (context.json()) {
    context.print_json(Json::object({{"ok", true},
                                     {"block", *block},
                                     {"data", format_hex(data)},
                                     {"key", key_text(opened.key)}}));
  } else {
    char head[16];
    // A block number of up to three digits gives 11 characters and the terminator, which fits in
    // the 16 bytes.
    std::snprintf(head, sizeof head, "Block %3d  ", *block);
    context.print(head + format_hex(data, ' ') + "  |" + printable_text(data) + "|\n");
  }
  return kExitOk;
}

// Writes 16 bytes to one block. The data and the trailer rules are checked before the sector is
// opened, so a refusal there leaves the card untouched. Nothing is read back: the output repeats
// the bytes that were sent.
int run_write(Context& context, const ParsedArgs& args) {
  if (args.operands.size() != 2) return context.usage("write takes BLOCK and 16 bytes of HEX");
  int code = kExitOk;
  const auto block = block_operand(context, args.operands[0], code);
  if (!block) return code;
  const auto data = parse_hex_exact(args.operands[1], kBlockSize);
  if (!data) {
    return context.usage(
        "the block data " + args.operands[1] +
        " is not 16 bytes of hex (32 digits): " + hex_fault(args.operands[1], kBlockSize));
  }
  // A trailer holds the sector's keys and access bits, so a mistaken write can shut the user out.
  // --force lifts the first refusal but not the consistency check after it.
  if (CardLayout::is_trailer(*block)) {
    if (!args.has("force")) {
      return context.usage("block " + std::to_string(*block) +
                           " is a sector trailer; use the trailer command, or --force");
    }
    const AccessDecoding decoding = decode_access(
        trailer_access(std::span<const std::uint8_t, kBlockSize>(data->data(), kBlockSize)));
    if (!decoding.consistent()) {
      return context.usage("the trailer's access bytes contradict themselves (" +
                           decoding.faults.front() +
                           "); writing them would lock the sector. Nothing was written");
    }
  }
  const auto keys = key_options(context, args, code);
  if (!keys) return code;
  OpenedSector opened;
  code = open_sector(context, *keys, {CardLayout::sector_of(*block), *block}, opened);
  if (code != kExitOk) return code;
  const int status = tq_write(context.dev, static_cast<std::uint8_t>(*block), data->data());
  if (status != TQ_OK) {
    return context.fail({"Writing block " + std::to_string(*block), "tq_write"}, status);
  }
  if (context.json()) {
    context.print_json(
        Json::object({{"ok", true}, {"block", *block}, {"data", format_hex(*data)}}));
  } else {
    context.print("Wrote block " + std::to_string(*block) + ".\n");
  }
  return kExitOk;
}

// Turns the words of the command into a ValueRequest, opens the sector and hands over to the
// handler for the card's value format.
int run_value(Context& context, const ParsedArgs& args) {
  const auto& words = args.operands;
  if (words.size() < 2) return context.usage("value needs init, read, inc or dec and a BLOCK");
  ValueRequest request;
  request.what = words[0];
  const bool needs_amount =
      request.what == "init" || request.what == "inc" || request.what == "dec";
  if (!needs_amount && request.what != "read") {
    return context.usage("value takes init, read, inc or dec");
  }
  // The request word and BLOCK make two words, and init, inc and dec add a number as the third.
  if (words.size() != (needs_amount ? 3u : 2u)) {
    return context.usage(needs_amount ? "value " + request.what + " needs BLOCK and a number"
                                      : "value read needs only BLOCK");
  }
  int code = kExitOk;
  const auto block = block_operand(context, words[1], code);
  if (!block) return code;
  // Refused even with --force, unlike in run_write: formatting a trailer as a value would
  // overwrite its keys and access bits.
  if (CardLayout::is_trailer(*block)) {
    return context.usage("block " + std::to_string(*block) + " is a sector trailer, not a value");
  }
  request.block = *block;
  if (needs_amount) {
    // An init value may be written as signed or as unsigned 32 bits, so -1 and 4294967295 are both
    // accepted and mean the same bits. An amount starts at 0, since the direction comes from inc
    // or dec.
    const auto number = parse_integer(words[2], request.what == "init" ? INT32_MIN : 0, UINT32_MAX);
    if (!number) {
      return context.usage(request.what == "init"
                               ? "a value must fit in 32 bits, not " + words[2]
                               : "an amount is 0 to 4294967295, not " + words[2]);
    }
    request.number = *number;
  }
  request.force = args.has("force");
  const auto keys = key_options(context, args, code);
  if (!keys) return code;
  OpenedSector opened;
  code = open_sector(context, *keys, {CardLayout::sector_of(*block), *block}, opened);
  if (code != kExitOk) return code;
  // The card's type is known only once the sector is open, which is why the 16-bit limits are
  // checked in value16_command and not with the operands above.
  if (opened.card.type == kTypeValue16) return value16_command(context, request);
  return classic_value_command(context, request);
}

// Replaces both keys, the access bits and the user byte of a sector in one write. All options are
// checked before the sector is opened, as a wrong trailer can make the sector unusable. The
// trailer shown at the end is the one that was sent, not one read back.
int run_trailer(Context& context, const ParsedArgs& args) {
  if (args.operands.size() != 1) return context.usage("trailer takes one SECTOR");
  const auto sector = parse_integer(args.operands[0], 0, kSectorCount4k - 1);
  if (!sector) return context.usage("a sector is 0 to 39, not " + args.operands[0]);
  const auto key_a = parse_hex_exact(args.value("new-key-a").value_or(""), kKeySize);
  const auto key_b = parse_hex_exact(args.value("new-key-b").value_or(""), kKeySize);
  if (!key_a || !key_b) {
    // Finds the first key that was given but malformed, to quote it in the message. If the loop
    // finds none, a key option was left out, and the message after the loop applies.
    for (const char* name : {"new-key-a", "new-key-b"}) {
      const auto text = args.value(name);
      if (text && !parse_hex_exact(*text, kKeySize)) {
        return context.usage(std::string("--") + name + " " + *text +
                             " is not 6 bytes of hex (12 digits): " + hex_fault(*text, kKeySize));
      }
    }
    return context.usage("--new-key-a and --new-key-b are both needed, 6 hex bytes each");
  }
  const auto user_byte =
      parse_integer(args.value("user-byte").value_or(std::to_string(kDefaultUserByte)), 0, 255);
  if (!user_byte) return context.usage("--user-byte is 0 to 255");
  int code = kExitOk;
  const auto codes = trailer_codes(context, args, code);
  if (!codes) return code;
  const auto keys = key_options(context, args, code);
  if (!keys) return code;
  const int number = static_cast<int>(*sector);
  OpenedSector opened;
  // No block is named, because the whole sector is meant; its trailer is worked out from the
  // sector number below.
  if (code = open_sector(context, *keys, {number, std::nullopt}, opened); code != kExitOk) {
    return code;
  }
  const auto user = static_cast<std::uint8_t>(*user_byte);
  int status = TQ_OK;
  // Built for both branches: the second one sends these bytes, while the first passes the parts to
  // the library and uses them just for the output. The two must therefore be kept describing the
  // same trailer.
  std::array<std::uint8_t, kBlockSize> trailer{};
  std::copy(key_a->begin(), key_a->end(), trailer.begin() + kTrailerKeyA);
  const AccessBytes access = encode_access(*codes);
  std::copy(access.begin(), access.end(), trailer.begin() + kTrailerAccess);
  trailer[kTrailerUserByte] = user;
  std::copy(key_b->begin(), key_b->end(), trailer.begin() + kTrailerKeyB);
  Attempt attempt{"Writing the trailer of sector " + std::to_string(number), "tq_changeb3"};
  // Sectors 0 to 31 have 4 blocks, so sector 5 has its trailer at block 23. From sector 32 on that
  // formula would hit a wrong block: the trailer of sector 32 is block 143, not 131.
  if (number < kChangeb3Sectors) {
    status = tq_changeb3(context.dev, static_cast<std::uint8_t>(number), key_a->data(), (*codes)[0],
                         (*codes)[1], (*codes)[2], (*codes)[3], user, key_b->data());
  } else {
    // A sector of 16 blocks: its trailer is not at sector * 4 + 3.
    attempt.call = "tq_write";
    status = tq_write(context.dev, static_cast<std::uint8_t>(CardLayout::trailer_block(number)),
                      trailer.data());
  }
  if (status != TQ_OK) return context.fail(attempt, status);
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
