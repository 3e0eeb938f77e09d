// The card's own value operations: increment and decrement (each followed by
// a transfer into the same block in the Mifare Classic format), restore and
// transfer, and the 16-bit decrement of a record of block 4.
#include <array>
#include <span>

#include "card/card_state.h"
#include "card/little_endian.h"
#include "card/value_block.h"
#include "link/commands.h"
#include "link/frame/exchange.h"
#include "tqreader.h"
#include "tqreader_ext.h"

namespace tq {
namespace {

std::int16_t block_command(Session& session, std::uint8_t command, std::uint8_t block) {
  const std::array<std::uint8_t, 1> payload{block};
  return exchange(session, command, payload);
}

// Increment or decrement by value, then transfer the result into the block.
std::int16_t change_and_transfer(Session& session, std::uint8_t command, std::uint8_t block,
                                 std::uint32_t value) {
  std::array<std::uint8_t, 5> payload{block};
  put_le32(std::span(payload).subspan<1, 4>(), value);
  if (std::int16_t result = exchange(session, command, payload)) return result;
  return block_command(session, cmd::kTransfer, block);
}

// Decrements the valid record of block 4, named by its number; no transfer.
std::int16_t decrement_sixteen_bit(Session& session, std::uint16_t amount) {
  ValueRecord record{};
  if (std::int16_t result = read_value_record(session, TQ_ERR_CHECK, record)) return result;
  std::array<std::uint8_t, 5> payload{record.name};
  put_le16(std::span(payload).subspan<1, 2>(), amount);
  return exchange(session, cmd::kDecrement, payload);
}

}  // namespace
}  // namespace tq

extern "C" {

TQ_API int16_t TQ_CALL tq_restore(int32_t dev, uint8_t block) {
  tq::Session session(dev);
  return tq::block_command(session, tq::cmd::kRestore, block);
}

TQ_API int16_t TQ_CALL tq_transfer(int32_t dev, uint8_t block) {
  tq::Session session(dev);
  return tq::block_command(session, tq::cmd::kTransfer, block);
}

TQ_API int16_t TQ_CALL tq_increment(int32_t dev, uint8_t block, uint32_t value) {
  tq::Session session(dev);
  return tq::change_and_transfer(session, tq::cmd::kIncrement, block, value);
}

TQ_API int16_t TQ_CALL tq_decrement(int32_t dev, uint8_t block, uint32_t value) {
  using namespace tq;
  Session session(dev);
  if (sixteen_bit_format(session))
    return decrement_sixteen_bit(session, static_cast<std::uint16_t>(value));
  return change_and_transfer(session, cmd::kDecrement, block, value);
}

TQ_API int16_t TQ_CALL tqx_decrement_block(int32_t dev, uint8_t block, uint32_t value) {
  tq::Session session(dev);
  return tq::change_and_transfer(session, tq::cmd::kDecrement, block, value);
}

TQ_API int16_t TQ_CALL tq_decrement_ml(int32_t dev, uint16_t amount) {
  tq::Session session(dev);
  return tq::decrement_sixteen_bit(session, amount);
}

}  // extern "C"
