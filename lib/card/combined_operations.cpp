// Combined operations: one reader command each, naming the card by its serial
// number and answering with it. The decrement first reads the value block and
// refuses to go below zero.
#include <algorithm>
#include <array>
#include <span>

#include "card/hex_twin.h"
#include "card/little_endian.h"
#include "card/value_block.h"
#include "link/commands.h"
#include "link/frame/exchange.h"
#include "link/null_pointers.h"
#include "tqreader.h"

namespace tq {
namespace {

// The read answer: the block, then the card's serial number.
constexpr std::size_t kReadAnswerSize = kBlockSize + 4;
// The decrement itself always goes out with this mode byte.
constexpr std::uint8_t kDecrementMode = 1;

using ReadAnswer = std::span<std::uint8_t, kReadAnswerSize>;

// Value block of a sector: its block 1, in eight bits.
constexpr std::uint8_t value_block_of(std::uint8_t sector) {
  // The product is computed as int and then cut to eight bits: sector 15 gives block 61, while
  // sector 64 gives 257, which becomes 1, the same block as for sector 0.
  return static_cast<std::uint8_t>(sector * 4 + 1);
}

// Sends mode, block and serial number, six bytes in all, and needs an answer of exactly 20 bytes.
// The serial number is taken from bytes 16 to 19 of that answer, and serial_out is written only
// after the exchange has succeeded.
std::int16_t hl_read(Session& session, std::uint8_t mode, std::uint8_t block, std::uint32_t serial,
                     ReadAnswer data, std::uint32_t* serial_out) {
  std::array<std::uint8_t, 6> payload{mode, block};
  put_le32(std::span(payload).subspan<2, 4>(), serial);
  if (std::int16_t result = exchange_exact(session, cmd::kHlRead, payload, data)) return result;
  *serial_out = le32(data.subspan<kBlockSize, 4>());
  return TQ_OK;
}

// A command answered with the card's serial number alone, which replaces the
// caller's serial number on success.
std::int16_t exchange_for_serial(Session& session, std::uint8_t command,
                                 std::span<const std::uint8_t> payload, std::uint32_t* serial) {
  // The answer lands in a local buffer first, so a failed exchange leaves the caller's serial
  // number as it was and the call can be repeated with it.
  std::array<std::uint8_t, 4> answer{};
  if (std::int16_t result = exchange_exact(session, command, payload, answer)) return result;
  *serial = le32(answer);
  return TQ_OK;
}

// The serial pointer works both ways: its value names the card in the request, and the serial
// number in the answer then replaces it. It must therefore be set before the call.
std::int16_t hl_write(Session& session, std::uint8_t mode, std::uint8_t block,
                      std::uint32_t* serial, BlockIn data) {
  std::array<std::uint8_t, 6 + kBlockSize> payload{mode, block};
  put_le32(std::span(payload).subspan<2, 4>(), *serial);
  std::copy(data.begin(), data.end(), payload.begin() + 6);
  return exchange_for_serial(session, cmd::kHlWrite, payload, serial);
}

// Increment or decrement: mode, sector, amount and serial out; the reader's
// value and the serial number back.
std::int16_t change_value(Session& session, std::uint8_t command, std::uint8_t mode,
                          std::uint8_t sector, std::uint32_t amount, std::uint32_t serial,
                          std::uint32_t* value_out, std::uint32_t* serial_out) {
  // Bytes 2 to 5 carry the amount and bytes 6 to 9 the serial number, both least significant byte
  // first: an amount of 300 (0x12C) goes out as 2C 01 00 00.
  std::array<std::uint8_t, 10> payload{mode, sector};
  put_le32(std::span(payload).subspan<2, 4>(), amount);
  put_le32(std::span(payload).subspan<6, 4>(), serial);
  std::array<std::uint8_t, 8> answer{};
  // Both outputs are written together after a full eight-byte answer, or not at all.
  if (std::int16_t result = exchange_exact(session, command, payload, answer)) return result;
  *value_out = le32(std::span(answer).first<4>());
  *serial_out = le32(std::span(answer).last<4>());
  return TQ_OK;
}

}  // namespace
}  // namespace tq

extern "C" {

// The seven-byte payload puts the serial number between the two mode bytes: mode in 0, serial
// number in 1 to 4, auth_mode in 5 and sector in 6. Both modes go out as given.
TQ_API int16_t TQ_CALL tq_HL_authentication(int32_t dev, uint8_t mode, uint32_t serial,
                                            uint8_t auth_mode, uint8_t sector) {
  using namespace tq;
  Session session(dev);
  std::array<std::uint8_t, 7> payload{mode};
  put_le32(std::span(payload).subspan<1, 4>(), serial);
  payload[5] = auth_mode;
  payload[6] = sector;
  return exchange(session, cmd::kHlAuthentication, payload);
}

// The data buffer must hold 20 bytes, not 16: the card's serial number follows the block there and
// is also decoded into serial_out.
TQ_API int16_t TQ_CALL tq_HL_read(int32_t dev, uint8_t mode, uint8_t block, uint32_t serial,
                                  uint8_t* data, uint32_t* serial_out) {
  if (tq::any_null(data, serial_out)) return TQ_ERR_PARAM;
  using namespace tq;
  Session session(dev);
  return hl_read(session, mode, block, serial, ReadAnswer(data, kReadAnswerSize), serial_out);
}

TQ_API int16_t TQ_CALL tq_HL_readhex(int32_t dev, uint8_t mode, uint8_t block, uint32_t serial,
                                     char* text, uint32_t* serial_out) {
  if (tq::any_null(text, serial_out)) return TQ_ERR_PARAM;
  using namespace tq;
  Session session(dev);
  // The full answer needs a buffer of its own because only its first 16 bytes become text. The
  // caller's text therefore holds 33 characters, and the serial number is handed back through
  // serial_out alone.
  std::array<std::uint8_t, kReadAnswerSize> answer{};
  if (std::int16_t result = hl_read(session, mode, block, serial, answer, serial_out))
    return result;
  bytes_to_hex(std::span(answer).first<kBlockSize>(), std::span<char>(text, 2 * kBlockSize + 1));
  return TQ_OK;
}

TQ_API int16_t TQ_CALL tq_HL_write(int32_t dev, uint8_t mode, uint8_t block, uint32_t* serial,
                                   const uint8_t* data) {
  if (tq::any_null(serial, data)) return TQ_ERR_PARAM;
  using namespace tq;
  Session session(dev);
  return hl_write(session, mode, block, serial, BlockIn(data, kBlockSize));
}

TQ_API int16_t TQ_CALL tq_HL_writehex(int32_t dev, uint8_t mode, uint8_t block, uint32_t* serial,
                                      const char* text) {
  if (tq::any_null(serial, text)) return TQ_ERR_PARAM;
  using namespace tq;
  Session session(dev);
  // The serial number is read inside hl_write, after decoding, so bad text returns -48 with
  // *serial unchanged.
  return write_from_hex<kBlockSize>(
      text, [&](BlockIn bytes) { return hl_write(session, mode, block, serial, bytes); });
}

// No value block is read first, unlike in the decrement: the caller's mode and amount go straight
// to the reader in a single exchange.
TQ_API int16_t TQ_CALL tq_HL_increment(int32_t dev, uint8_t mode, uint8_t sector, uint32_t amount,
                                       uint32_t serial, uint32_t* value_out, uint32_t* serial_out) {
  if (tq::any_null(value_out, serial_out)) return TQ_ERR_PARAM;
  tq::Session session(dev);
  return tq::change_value(session, tq::cmd::kHlIncrement, mode, sector, amount, serial, value_out,
                          serial_out);
}

// Takes two exchanges in one session: a read of the sector's value block, then the decrement.
// value_out is written only when the second succeeds, so a refusal leaves it alone.
TQ_API int16_t TQ_CALL tq_HL_decrement(int32_t dev, uint8_t mode, uint8_t sector, uint32_t amount,
                                       uint32_t serial, uint32_t* value_out, uint32_t* serial_out) {
  if (tq::any_null(value_out, serial_out)) return TQ_ERR_PARAM;
  using namespace tq;
  Session session(dev);
  // The caller's mode serves the read only; serial_out takes the read's
  // serial number even when a check below stops the call.
  std::array<std::uint8_t, kReadAnswerSize> answer{};
  if (std::int16_t result =
          hl_read(session, mode, value_block_of(sector), serial, answer, serial_out)) {
    return result;
  }
  // Drops the four serial bytes at the end of the answer, leaving the 16 bytes the value checks
  // expect.
  const BlockIn block = std::span(answer).first<kBlockSize>();
  // This has to come before the comparison, because classic_value decodes bytes 0 to 3 without
  // checking them against their copy.
  if (!classic_value_consistent(block)) return TQ_ERR_CHECK;
  // Both sides are unsigned, so the test must precede any subtraction. With 100 stored, an amount
  // of 100 passes and leaves zero, while 101 is refused.
  if (classic_value(block) < amount) return TQ_ERR_VALUE_LOW;
  // The request names the card by the caller's serial number, not the one just read; on success
  // serial_out is overwritten with the serial number from this second answer.
  return change_value(session, cmd::kHlDecrement, kDecrementMode, sector, amount, serial, value_out,
                      serial_out);
}

// Shares the ten-byte layout of change_value, with the starting value where the amount would be,
// but the answer is the serial number alone, which replaces *serial.
TQ_API int16_t TQ_CALL tq_HL_initval(int32_t dev, uint8_t mode, uint8_t sector, uint32_t value,
                                     uint32_t* serial) {
  if (tq::any_null(serial)) return TQ_ERR_PARAM;
  using namespace tq;
  Session session(dev);
  std::array<std::uint8_t, 10> payload{mode, sector};
  put_le32(std::span(payload).subspan<2, 4>(), value);
  put_le32(std::span(payload).subspan<6, 4>(), *serial);
  return exchange_for_serial(session, cmd::kHlInitValue, payload, serial);
}

}  // extern "C"
