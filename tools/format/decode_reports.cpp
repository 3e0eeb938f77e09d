/*
 * Turns the bytes of a sector trailer or a value block into a readable report or a JSON object.
 * For a trailer, trailer_parts() first sorts the input by its length, and the report and the JSON
 * form then each run decode_access() on the result, taking codes 0 to 2 for the data blocks and
 * code 3 for the trailer itself. The two value functions share decode_value_block() in the same
 * way. Bytes that fail their consistency checks are still shown in full, with the verdict beside
 * them. No state is kept between calls.
 */
#include "format/decode_reports.h"

#include <algorithm>
#include <cstdio>

#include "format/card_layout.h"
#include "input/hex_input.h"

namespace tqtool {
namespace {

// C1 is the highest bit of the code, so code 6 (binary 110) prints as 1 1 0. The result is 16
// characters wide and follows a 9-character row label, which puts the digits under the C1 C2 C3 of
// both headings.
std::string code_columns(std::uint8_t code) {
  char text[32];
  std::snprintf(text, sizeof text, "%4d   %d  %d  %d  ", code, (code >> 2) & 1, (code >> 1) & 1,
                code & 1);
  return text;
}

// The column widths match kDataHeading and have to change together with it. snprintf cuts a row at
// 159 characters, its newline included, so longer texts need a larger buffer.
std::string data_rights_line(int block, std::uint8_t code) {
  const DataBlockRights rights = data_block_rights(code);
  char text[160];
  std::snprintf(text, sizeof text, "  block %d%s%-6s %-6s %-10s %-26s  %s\n", block,
                code_columns(code).c_str(), keys_short_text(rights.read),
                keys_short_text(rights.write), keys_short_text(rights.increment),
                keys_short_text(rights.decrement), rights.use);
  return text;
}

// Laid out to match kTrailerHeading; the label "  trailer" is as wide as "  block 0", so
// code_columns() serves both tables.
std::string trailer_rights_line(std::uint8_t code) {
  const TrailerRights rights = trailer_rights(code);
  char text[200];
  std::snprintf(text, sizeof text, "  trailer%s%-12s %-12s %-13s %-11s %s\n",
                code_columns(code).c_str(), keys_short_text(rights.write_key_a),
                keys_short_text(rights.read_access), keys_short_text(rights.write_access),
                keys_short_text(rights.read_key_b), keys_short_text(rights.write_key_b));
  std::string line = text;
  // The row already ends in a newline, so the remark goes on an indented line of its own.
  if (rights.remark != nullptr) line += std::string("          (") + rights.remark + ")\n";
  return line;
}

constexpr char kDataHeading[] =
    "         code  C1 C2 C3  read   write  increment  decrement/transfer/restore  use\n";
constexpr char kTrailerHeading[] =
    "         code  C1 C2 C3  write key A  read access  write access  read key B  write key B\n";

// Takes the wording of keys_text(), where the table uses keys_short_text() to fit its columns.
Json data_rights_json(std::uint8_t code) {
  const DataBlockRights rights = data_block_rights(code);
  return Json::object({{"use", rights.use},
                       {"read", keys_text(rights.read)},
                       {"write", keys_text(rights.write)},
                       {"increment", keys_text(rights.increment)},
                       {"decrement_transfer_restore", keys_text(rights.decrement)}});
}

// read_key_a is a fixed text because it does not depend on the code; the other rights come from
// trailer_rights().
Json trailer_rights_json(std::uint8_t code) {
  const TrailerRights rights = trailer_rights(code);
  Json json = Json::object({{"read_key_a", "never"},
                            {"write_key_a", keys_text(rights.write_key_a)},
                            {"read_access_bits", keys_text(rights.read_access)},
                            {"write_access_bits", keys_text(rights.write_access)},
                            {"read_key_b", keys_text(rights.read_key_b)},
                            {"write_key_b", keys_text(rights.write_key_b)}});
  // The member is present even without a remark, as null, so a consumer finds the same keys for
  // every code.
  json.set("remark", rights.remark != nullptr ? Json(rights.remark) : Json());
  return json;
}

// Printed by the text report alone; the JSON form carries the same fact as the flag
// key_b_readable.
const char kKeyBNote[] =
    "Key B is readable under the trailer's code, so the card does not take it for\n"
    "authentication: what the blocks grant to key B alone cannot be used.";

}  // namespace

// The length alone decides what the bytes are taken for; their content is not checked here, and
// contradictions in the access bytes come out later in decode_access().
std::optional<TrailerParts> trailer_parts(std::span<const std::uint8_t> bytes) {
  TrailerParts parts;
  // Stays 0 for the short forms, which begin with the access bytes; in a whole trailer they follow
  // the 6 bytes of key A.
  std::size_t access_at = 0;
  if (bytes.size() == 16) {
    access_at = kTrailerAccess;
    // The optionals need a value before the copies below can write through them.
    parts.key_a.emplace();
    parts.key_b.emplace();
    std::copy_n(bytes.begin() + kTrailerKeyA, kKeySize, parts.key_a->begin());
    std::copy_n(bytes.begin() + kTrailerKeyB, kKeySize, parts.key_b->begin());
    parts.user_byte = bytes[kTrailerUserByte];
  } else if (bytes.size() == 4) {
    parts.user_byte = bytes[3];
  } else if (bytes.size() != 3) {
    return std::nullopt;
  }
  // Reached with 3, 4 or 16 bytes only, so three bytes from access_at are in range: at most 6 + 3
  // = 9 of 16.
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(access_at), 3, parts.access.begin());
  return parts;
}

// Keys and user byte appear only if the input held them, so a report on 3 bytes starts at the
// access bytes.
std::string trailer_report(const TrailerParts& parts) {
  const AccessDecoding decoding = decode_access(parts.access);
  std::string text;
  if (parts.key_a) text += "Key A         " + format_hex(*parts.key_a, ' ') + '\n';
  text += "Access bytes  " + format_hex(parts.access, ' ');
  text += decoding.consistent() ? "  (consistent)\n" : "  (INCONSISTENT)\n";
  // format_hex() is given a range, so the single byte is passed as a span of length one.
  if (parts.user_byte)
    text += "User byte     " + format_hex(std::span(&*parts.user_byte, 1)) + '\n';
  if (parts.key_b) text += "Key B         " + format_hex(*parts.key_b, ' ') + '\n';
  // The faults come before the tables because the rights below then rest on codes that the access
  // bytes themselves contradict.
  if (!decoding.consistent()) {
    text +=
        "These access bytes contradict themselves; a card refuses them or locks the sector for "
        "good, so never write them:\n";
    for (const std::string& fault : decoding.faults) text += "  " + fault + '\n';
    text += "Codes as the plain bits read:\n";
  }
  text += '\n';
  text += kDataHeading;
  for (int block = 0; block < 3; ++block) text += data_rights_line(block, decoding.codes[block]);
  text += '\n';
  text += kTrailerHeading;
  text += trailer_rights_line(decoding.codes[3]);
  text += "Key A is never readable.\n";
  // The trailer's own code decides this, not those of the data blocks, so the note stands once
  // under both tables.
  if (key_b_readable(decoding.codes[3])) {
    text += kKeyBNote;
    text += '\n';
  }
  return text;
}

// Keys and user byte are left out, not set to null, when the input had none. The user byte is a
// number, while the keys and access bytes are hex strings.
Json trailer_json(const TrailerParts& parts) {
  const AccessDecoding decoding = decode_access(parts.access);
  // Bytes that contradict themselves are no trailer a card takes.
  Json json = Json::object({{"ok", decoding.consistent()}});
  if (parts.key_a) json.set("key_a", format_hex(*parts.key_a));
  json.set("access_bytes", format_hex(parts.access));
  if (parts.user_byte) json.set("user_byte", static_cast<int>(*parts.user_byte));
  if (parts.key_b) json.set("key_b", format_hex(*parts.key_b));
  json.set("consistent", decoding.consistent());
  Json faults = Json::array();
  for (const std::string& fault : decoding.faults) faults.push(fault);
  json.set("faults", std::move(faults));
  Json codes = Json::array();
  // Four entries in the order of decode_access(): the three data blocks, then the trailer.
  for (std::uint8_t code : decoding.codes) codes.push(static_cast<int>(code));
  json.set("codes", std::move(codes));
  Json blocks = Json::array();
  for (int block = 0; block < 3; ++block) blocks.push(data_rights_json(decoding.codes[block]));
  json.set("data_blocks", std::move(blocks));
  json.set("trailer", trailer_rights_json(decoding.codes[3]));
  json.set("key_b_readable", key_b_readable(decoding.codes[3]));
  return json;
}

// The span's type fixes the length at 16, so the caller checks the size before building it.
std::string value_report(std::span<const std::uint8_t, 16> block) {
  const ValueDecoding decoding = decode_value_block(block);
  char line[96];
  std::string text = "Block    " + format_hex(block, ' ') + '\n';
  // The same 32 bits are shown signed and as hex: a value of -2 prints as -2 (0xFFFFFFFE).
  std::snprintf(line, sizeof line, "Value    %d (0x%08X)\n", decoding.value,
                static_cast<unsigned>(decoding.value));
  text += line;
  std::snprintf(line, sizeof line, "Address  %u (0x%02X)\n", decoding.address, decoding.address);
  text += line;
  // Counted while the checks are listed, for the closing sentence on an invalid block.
  int failed = 0;
  for (const ValueCheck& check : decoding.checks) {
    text += check.passed ? "  ok    " : "  FAIL  ";
    text += check.what;
    text += '\n';
    if (!check.passed) ++failed;
  }
  // Two separate verdicts: a block can fail valid() and still pass library_accepts(), so the
  // report names the second one whenever the first is no.
  if (decoding.valid()) {
    text += "A valid value block.\n";
  } else {
    std::snprintf(line, sizeof line, "Not a valid value block: %d of %zu checks fail.", failed,
                  decoding.checks.size());
    text += line;
    text += decoding.library_accepts()
                ? " The library's value read still accepts it: it compares only the plain value "
                  "copies and the address copies.\n"
                : " The library's value read refuses it with TQ_ERR_CHECK.\n";
  }
  return text;
}

// Every check is listed with its result, passed ones too, so a consumer can see which rule an
// invalid block breaks.
Json value_json(std::span<const std::uint8_t, 16> block) {
  const ValueDecoding decoding = decode_value_block(block);
  Json checks = Json::array();
  for (const ValueCheck& check : decoding.checks) {
    checks.push(Json::object({{"check", check.what}, {"passed", check.passed}}));
  }
  // As for a trailer: ok says whether the block is one a card takes.
  return Json::object({{"ok", decoding.valid()},
                       {"block", format_hex(block)},
                       {"value", decoding.value},
                       {"address", static_cast<int>(decoding.address)},
                       {"valid", decoding.valid()},
                       {"library_accepts", decoding.library_accepts()},
                       {"checks", std::move(checks)}});
}

}  // namespace tqtool
