// The EEPROM exports: raw runs at absolute addresses, the same in the user
// area, and their hex text twins.
#include <array>
#include <cstddef>
#include <span>

#include "codec/hex_text.h"
#include "device/eeprom_map.h"
#include "device/eeprom_transfer.h"
#include "link/null_pointers.h"
#include "tqreader.h"

namespace tq {
namespace {

// The hex twins pass their bytes through this much room on the stack: the
// longest run the reader accepts.
using EepromRun = std::array<std::uint8_t, kEepromEnd>;

// The run is judged while address and count are still signed 32-bit values; the casts below would
// turn an address of -1 into 65535.
std::int16_t read_run(Session& session, std::int32_t address, std::int32_t count,
                      std::uint8_t* data) {
  if (!eeprom_run_valid(address, count)) return TQ_ERR_PARAM;
  return read_eeprom(session, static_cast<std::uint16_t>(address),
                     {data, static_cast<std::size_t>(count)});
}

// Checks the run as read_run does, so a run that is out of range is refused before any frame is
// sent.
std::int16_t write_run(Session& session, std::int32_t address, std::int32_t count,
                       const std::uint8_t* data) {
  if (!eeprom_run_valid(address, count)) return TQ_ERR_PARAM;
  return write_eeprom(session, static_cast<std::uint16_t>(address),
                      {data, static_cast<std::size_t>(count)});
}

// The sum is made in 32 bits: 32767 becomes 33167, which the range check refuses, where 16 bits
// would wrap to a negative address.
std::int32_t user_to_absolute(std::int16_t address) {
  return address + kUserAreaStart;
}

}  // namespace
}  // namespace tq

using namespace tq;

extern "C" {

// Takes absolute addresses. data must have room for count bytes; only a null pointer is noticed
// here.
TQ_API int16_t TQ_CALL srd_alleeprom(int32_t dev, int16_t address, int16_t count, uint8_t* data) {
  if (tq::any_null(data)) return TQ_ERR_PARAM;
  Session session(dev);
  return read_run(session, address, count, data);
}

// Absolute addresses also reach the stored settings in cells 3 and 392 to 394, which lie below the
// user area, so a write here can change them.
TQ_API int16_t TQ_CALL swr_alleeprom(int32_t dev, int16_t address, int16_t count,
                                     const uint8_t* data) {
  if (tq::any_null(data)) return TQ_ERR_PARAM;
  Session session(dev);
  return write_run(session, address, count, data);
}

TQ_API int16_t TQ_CALL tq_srd_eeprom(int32_t dev, int16_t address, int16_t count, uint8_t* data) {
  if (tq::any_null(data)) return TQ_ERR_PARAM;
  Session session(dev);
  // User address 0 with count 40 reads the absolute bytes 400 to 439. The shift makes 7791 the
  // highest user address plus count that passes.
  return read_run(session, user_to_absolute(address), count, data);
}

TQ_API int16_t TQ_CALL tq_swr_eeprom(int32_t dev, int16_t address, int16_t count,
                                     const uint8_t* data) {
  if (tq::any_null(data)) return TQ_ERR_PARAM;
  Session session(dev);
  return write_run(session, user_to_absolute(address), count, data);
}

TQ_API int16_t TQ_CALL tq_srd_eepromhex(int32_t dev, int16_t address, int16_t count, char* text) {
  if (tq::any_null(text)) return TQ_ERR_PARAM;
  Session session(dev);
  const std::int32_t absolute = user_to_absolute(address);
  // Judged before count becomes a size, since a negative count would turn into a huge one.
  if (!eeprom_run_valid(absolute, count)) return TQ_ERR_PARAM;
  const auto size = static_cast<std::size_t>(count);
  // Left uninitialised: only its first size bytes are filled by the read, and only those may be
  // used.
  EepromRun run;
  if (std::int16_t result = read_run(session, absolute, count, run.data())) return result;
  // The caller's text needs room for 2 * count + 1 characters, 21 for 10 bytes. It is written only
  // after the whole run has been read, so a failed read leaves it as it was.
  bytes_to_hex(std::span<const std::uint8_t>(run).first(size), {text, 2 * size + 1});
  return TQ_OK;
}

TQ_API int16_t TQ_CALL tq_swr_eepromhex(int32_t dev, int16_t address, int16_t count,
                                        const char* text) {
  if (tq::any_null(text)) return TQ_ERR_PARAM;
  Session session(dev);
  const std::int32_t absolute = user_to_absolute(address);
  // Judged before the text is read, so a bad count never reads a character.
  if (!eeprom_run_valid(absolute, count)) return TQ_ERR_PARAM;
  const auto size = static_cast<std::size_t>(count);
  EepromRun run;
  // The whole text is converted before the first frame goes out, so a text that is refused changes
  // nothing in the EEPROM.
  if (hex_to_bytes(text, 2 * size, run) != TQ_OK) return TQ_ERR_PARAM;
  return write_run(session, absolute, count, run.data());
}

}  // extern "C"
