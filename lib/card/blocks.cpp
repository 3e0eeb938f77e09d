// Blocks and 64-byte units: read and write as bytes and as hex text, and the
// block write that names the card by its serial number.
#include "card/blocks.h"

#include <algorithm>

#include "card/hex_twin.h"
#include "card/little_endian.h"
#include "link/commands.h"
#include "link/frame/exchange.h"
#include "link/null_pointers.h"
#include "tqreader.h"

namespace tq {
namespace {

using UnitOut = std::span<std::uint8_t, kUnitSize>;
using UnitIn = std::span<const std::uint8_t, kUnitSize>;

// The fixed extent of data sets the answer length that exchange_exact insists on, here 64 bytes
// where read_card_block needs 16. The address goes out as given, with no range check.
std::int16_t read_unit(Session& session, std::uint8_t address, UnitOut data) {
  const std::array<std::uint8_t, 1> payload{address};
  return exchange_exact(session, cmd::kReadUnit, payload, data);
}

std::int16_t write_unit(Session& session, std::uint8_t address, UnitIn data) {
  // The braces set byte 0 to the address and zero the rest; the copy then fills bytes 1 to 64, so
  // the frame carries 65 bytes.
  std::array<std::uint8_t, 1 + kUnitSize> payload{address};
  std::copy(data.begin(), data.end(), payload.begin() + 1);
  return exchange(session, cmd::kWriteUnit, payload);
}

// The payload is 22 bytes: serial number in 0 to 3, mode in 4, block in 5 and data from 6. The
// offsets must stay in step with the array size, since the copy itself checks nothing.
std::int16_t check_write(Session& session, std::uint32_t serial, std::uint8_t mode,
                         std::uint8_t block, BlockIn data) {
  std::array<std::uint8_t, 6 + kBlockSize> payload{};
  // Least significant byte first: serial 0x12345678 goes out as 78 56 34 12.
  put_le32(std::span(payload).first<4>(), serial);
  payload[4] = mode;
  payload[5] = block;
  std::copy(data.begin(), data.end(), payload.begin() + 6);
  return exchange(session, cmd::kCheckWrite, payload);
}

}  // namespace

std::int16_t read_card_block(Session& session, std::uint8_t block, BlockOut data) {
  const std::array<std::uint8_t, 1> payload{block};
  return exchange_exact(session, cmd::kRead, payload, data);
}

// The block number is not examined, so a sector trailer is written as readily as a data block;
// tq_changeb3 relies on that.
std::int16_t write_card_block(Session& session, std::uint8_t block, BlockIn data) {
  std::array<std::uint8_t, 1 + kBlockSize> payload{block};
  std::copy(data.begin(), data.end(), payload.begin() + 1);
  return exchange(session, cmd::kWrite, payload);
}

// The lambda runs only once all 32 digits are decoded, so bad text never reaches write_card_block.
std::int16_t write_card_block_hex(Session& session, std::uint8_t block, const char* text) {
  return write_from_hex<kBlockSize>(
      text, [&](BlockIn bytes) { return write_card_block(session, block, bytes); });
}

}  // namespace tq

extern "C" {

// The caller must supply room for 16 bytes, because the span below takes its length from the
// constant and not from the pointer. A null pointer is refused before a session is made for dev.
TQ_API int16_t TQ_CALL tq_read(int32_t dev, uint8_t block, uint8_t* data) {
  if (tq::any_null(data)) return TQ_ERR_PARAM;
  tq::Session session(dev);
  return tq::read_card_block(session, block, tq::BlockOut(data, tq::kBlockSize));
}

TQ_API int16_t TQ_CALL tq_read_hex(int32_t dev, uint8_t block, char* text) {
  if (tq::any_null(text)) return TQ_ERR_PARAM;
  tq::Session session(dev);
  // The text buffer must hold 33 characters: 32 digits and the NUL.
  return tq::read_as_hex<tq::kBlockSize>(
      text, [&](tq::BlockOut bytes) { return tq::read_card_block(session, block, bytes); });
}

TQ_API int16_t TQ_CALL tq_write(int32_t dev, uint8_t block, const uint8_t* data) {
  if (tq::any_null(data)) return TQ_ERR_PARAM;
  tq::Session session(dev);
  return tq::write_card_block(session, block, tq::BlockIn(data, tq::kBlockSize));
}

TQ_API int16_t TQ_CALL tq_write_hex(int32_t dev, uint8_t block, const char* text) {
  if (tq::any_null(text)) return TQ_ERR_PARAM;
  tq::Session session(dev);
  return tq::write_card_block_hex(session, block, text);
}

// Here data must have room for 64 bytes, four times what tq_read needs.
TQ_API int16_t TQ_CALL tq_read_one(int32_t dev, uint8_t addr, uint8_t* data) {
  if (tq::any_null(data)) return TQ_ERR_PARAM;
  tq::Session session(dev);
  return tq::read_unit(session, addr, tq::UnitOut(data, tq::kUnitSize));
}

TQ_API int16_t TQ_CALL tq_read_onehex(int32_t dev, uint8_t addr, char* text) {
  if (tq::any_null(text)) return TQ_ERR_PARAM;
  tq::Session session(dev);
  // A unit takes 128 digits and a NUL, so text must hold 129 characters.
  return tq::read_as_hex<tq::kUnitSize>(
      text, [&](tq::UnitOut bytes) { return tq::read_unit(session, addr, bytes); });
}

TQ_API int16_t TQ_CALL tq_write_one(int32_t dev, uint8_t addr, const uint8_t* data) {
  if (tq::any_null(data)) return TQ_ERR_PARAM;
  tq::Session session(dev);
  return tq::write_unit(session, addr, tq::UnitIn(data, tq::kUnitSize));
}

TQ_API int16_t TQ_CALL tq_write_onehex(int32_t dev, uint8_t addr, const char* text) {
  if (tq::any_null(text)) return TQ_ERR_PARAM;
  tq::Session session(dev);
  // Exactly 128 characters are decoded, and the first one that is not a hex digit ends the call
  // with -48. Text after them is not looked at.
  return tq::write_from_hex<tq::kUnitSize>(
      text, [&](tq::UnitIn bytes) { return tq::write_unit(session, addr, bytes); });
}

TQ_API int16_t TQ_CALL tq_check_write(int32_t dev, uint32_t serial, uint8_t mode, uint8_t block,
                                      const uint8_t* data) {
  if (tq::any_null(data)) return TQ_ERR_PARAM;
  tq::Session session(dev);
  return tq::check_write(session, serial, mode, block, tq::BlockIn(data, tq::kBlockSize));
}

TQ_API int16_t TQ_CALL tq_check_writehex(int32_t dev, uint32_t serial, uint8_t mode, uint8_t block,
                                         const char* text) {
  if (tq::any_null(text)) return TQ_ERR_PARAM;
  tq::Session session(dev);
  // Capturing by reference is sound because write_from_hex calls the lambda before it returns and
  // does not keep it.
  return tq::write_from_hex<tq::kBlockSize>(text, [&](tq::BlockIn bytes) {
    return tq::check_write(session, serial, mode, block, bytes);
  });
}

}  // extern "C"
