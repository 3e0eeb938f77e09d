// The commands that need no reader: des and decode.
#include <array>
#include <cstring>

#include "commands/command_table.h"
#include "format/decode_reports.h"
#include "input/hex_input.h"
#include "tqreader.h"

namespace tqtool {
namespace {

// Runs DES on one block through the reader library and explains sector trailers and value blocks,
// all from operands alone. run_des and run_decode are the entry points; run_decode strips the
// first operand and hands the rest to decode_trailer or decode_value. Both decoders accept either
// plain numbers or raw hex, bring them to one common form, and then share the same report and exit
// code path. Operands that cannot be parsed end in context.usage before anything is printed.
constexpr std::size_t kDesBlock = 8;

// Four access codes from "0 0 0 1" (four operands) or "0,0,0,1" (one).
std::optional<AccessCodes> codes_from(std::span<const std::string> words) {
  // A word without a comma becomes a single part and fails the count below, which is how a lone
  // hex string falls through to the hex reading.
  std::vector<std::string> parts;
  if (words.size() == 1) {
    std::string_view text = words[0];
    while (true) {
      const std::size_t comma = text.find(',');
      // With no comma left, substr takes the whole remainder, so the last part is stored before
      // the break. "0,,0,1" yields an empty second part, which the length check rejects.
      parts.emplace_back(text.substr(0, comma));
      if (comma == std::string_view::npos) break;
      text.remove_prefix(comma + 1);
    }
  } else {
    parts.assign(words.begin(), words.end());
  }
  if (parts.size() != 4) return std::nullopt;
  AccessCodes codes{};
  for (std::size_t i = 0; i < 4; ++i) {
    // The one-character rule keeps hex apart from codes: "FF 07 80 69" also has four parts, but
    // each is two characters long, so the caller joins them as hex.
    if (parts[i].size() != 1 || parts[i][0] < '0' || parts[i][0] > '7') return std::nullopt;
    codes[i] = static_cast<std::uint8_t>(parts[i][0] - '0');
  }
  return codes;
}

int decode_trailer(Context& context, std::span<const std::string> words) {
  if (words.empty()) return context.usage("decode trailer needs access bytes or four codes");
  TrailerParts parts;
  std::string heading;
  // Codes are tried first, so four single digits 0-7 are never read as hex.
  if (const auto codes = codes_from(words)) {
    parts.access = encode_access(*codes);
    heading = "Access codes " + std::to_string((*codes)[0]) + " " + std::to_string((*codes)[1]) +
              " " + std::to_string((*codes)[2]) + " " + std::to_string((*codes)[3]) +
              " give the access bytes " + format_hex(parts.access, ' ') + ".\n";
  } else {
    std::string text;
    // Joining the words lets the bytes be typed with or without spaces. The heading stays empty on
    // this path.
    for (const std::string& word : words) text += word;
    const auto bytes = parse_hex(text);
    const auto decoded = bytes ? trailer_parts(*bytes) : std::nullopt;
    if (!decoded) {
      // Hex that parsed but was refused is reported by its byte count; otherwise hex_fault
      // explains the text itself.
      const std::string fault =
          bytes ? "they are " + std::to_string(bytes->size()) + " bytes" : hex_fault(text);
      return context.usage("the bytes " + text + " cannot be decoded: " + fault +
                           "; decode trailer takes 3 access bytes, 4 (with the user byte) or a "
                           "16-byte trailer in hex, or four access codes 0-7");
    }
    parts = *decoded;
  }
  if (context.json()) {
    context.print_json(trailer_json(parts));
  } else {
    context.print(heading + trailer_report(parts));
  }
  // Bytes that contradict themselves are decoded all the same, but are no
  // trailer a card takes: the exit code says so.
  return decode_access(parts.access).consistent() ? kExitOk : kExitFailed;
}

int decode_value(Context& context, std::span<const std::string> words) {
  // The operand count alone picks the form: two are a value and an address, any other number is
  // joined into one hex block.
  Block block{};
  if (words.size() == 2) {
    // The range spans signed and unsigned 32-bit notation, so -1 and 4294967295 are both accepted
    // and the casts below turn both into the same stored value, -1.
    const auto value = parse_integer(words[0], INT32_MIN, UINT32_MAX);
    const auto address = parse_integer(words[1], 0, 255);
    if (!value || !address) {
      return context.usage("decode value VALUE ADDRESS takes a 32-bit value and an address 0-255");
    }
    block = build_value_block(static_cast<std::int32_t>(static_cast<std::uint32_t>(*value)),
                              static_cast<std::uint8_t>(*address));
  } else {
    std::string text;
    for (const std::string& word : words) text += word;
    const auto bytes = parse_hex_exact(text, block.size());
    if (!bytes) {
      return context.usage("the block " + text +
                           " is not 16 bytes of hex (32 digits): " + hex_fault(text, block.size()));
    }
    std::copy(bytes->begin(), bytes->end(), block.begin());
  }
  if (context.json()) {
    context.print_json(value_json(block));
  } else {
    context.print(value_report(block));
  }
  // A block that fails the value block's checks is decoded all the same, but
  // holds no value a card would take: the exit code says so, as for a trailer.
  return decode_value_block(block).valid() ? kExitOk : kExitFailed;
}

}  // namespace

int run_des(Context& context, const ParsedArgs& args) {
  const auto& words = args.operands;
  if (words.size() != 3 || (words[0] != "encrypt" && words[0] != "decrypt")) {
    return context.usage("des needs encrypt or decrypt, a key and a block");
  }
  const auto key = parse_hex_exact(words[1], kDesBlock);
  const auto data = parse_hex_exact(words[2], kDesBlock);
  if (!key || !data) {
    // When both are malformed, only the key is reported.
    const bool key_wrong = !key;
    const std::string& text = key_wrong ? words[1] : words[2];
    return context.usage(std::string("the ") + (key_wrong ? "key " : "block ") + text +
                         " is not 8 bytes of hex (16 digits): " + hex_fault(text, kDesBlock));
  }
  // The library reads 16 characters of each text and upper-cases them in
  // place; its result is 16 characters without a NUL.
  std::array<char, 2 * kDesBlock + 1> key_text{};
  std::array<char, 2 * kDesBlock + 1> data_text{};
  // The extra zeroed element ends the text, so building a string from result.data() stops after
  // the 16 characters.
  std::array<char, 2 * kDesBlock + 1> result{};
  // These strings stay untouched by the library, which works on the copies, so the JSON can show
  // the key and data as they were passed in.
  const std::string key_hex = format_hex(*key);
  const std::string data_hex = format_hex(*data);
  std::memcpy(key_text.data(), key_hex.data(), 2 * kDesBlock);
  std::memcpy(data_text.data(), data_hex.data(), 2 * kDesBlock);
  const bool encrypt = words[0] == "encrypt";
  const int status = tqdeshex(key_text.data(), data_text.data(), result.data(), encrypt ? 1 : 0);
  if (status != TQ_OK) return context.fail({"DES " + words[0], "tqdeshex"}, status);
  if (context.json()) {
    context.print_json(Json::object({{"ok", true},
                                     {"operation", words[0]},
                                     {"key", key_hex},
                                     {"data", data_hex},
                                     {"result", std::string(result.data())}}));
  } else {
    context.print(std::string(result.data()) + "\n");
  }
  return kExitOk;
}

int run_decode(Context& context, const ParsedArgs& args) {
  const auto& words = args.operands;
  if (words.empty()) return context.usage("decode needs trailer or value");
  // The check above makes data() + 1 valid; a lone "trailer" gives an empty span. The span borrows
  // from args, which outlives the call.
  const std::span<const std::string> rest(words.data() + 1, words.size() - 1);
  if (words[0] == "trailer") return decode_trailer(context, rest);
  if (words[0] == "value") return decode_value(context, rest);
  return context.usage("decode knows trailer and value, not " + words[0]);
}

}  // namespace tqtool
