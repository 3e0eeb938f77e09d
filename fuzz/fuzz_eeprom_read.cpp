// tq_srd_eeprom and tq_srd_eepromhex over the user area. The first three
// input bytes choose the address (16 bits, low first, any sign) and the count
// (8 bits, signed, so refused counts come too); the rest are the reader's
// replies to as many frames of 40 bytes as the count needs. The destination
// is exactly count bytes and the text exactly 2 * count + 1 characters.
#include <algorithm>

#include "fuzzed_reader.h"
#include "tqreader.h"

using namespace tq::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const auto address = static_cast<std::int16_t>(data[0] | data[1] << 8);
  const auto count = static_cast<std::int16_t>(static_cast<std::int8_t>(data[2]));
  FuzzedRun run({data + 3, size - 3});
  const auto room = static_cast<std::size_t>(std::max<std::int16_t>(count, 0));
  // A run must lie in 0 to 8190 once 400 is added, and hold at least a byte.
  const bool valid = count >= 1 && address + 400 >= 0 && address + 400 + count <= 8191;

  ExactBuffer bytes(room);
  const std::int16_t result =
      traced("tq_srd_eeprom", tq_srd_eeprom(kDevice, address, count, bytes.data()));
  if (!valid) {
    require(result == TQ_ERR_PARAM && bytes.untouched(), "tq_srd_eeprom took a refused run");
    return 0;
  }
  // Frames already read stay read when a later one fails, so only the result
  // is checked here.
  require(link_result(result), "tq_srd_eeprom returned a code outside the link's results");

  ExactBuffer text(2 * room + 1);
  require_hex_text("tq_srd_eepromhex", tq_srd_eepromhex(kDevice, address, count, text.text()),
                   text);
  return 0;
}
