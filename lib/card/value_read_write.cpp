// Formatting and reading value blocks, in the format the last request's card
// type chooses or, for the _ml exports, always in the 16-bit format.
#include <array>

#include "card/card_state.h"
#include "card/value_block.h"
#include "codec/hex_text.h"
#include "link/null_pointers.h"
#include "tqreader.h"

namespace tq {
namespace {

// Value blocks go to the card as hex text through the hex block write.
std::int16_t write_value_block(Session& session, std::uint8_t block, BlockIn bytes) {
  std::array<char, 2 * kBlockSize + 1> text{};
  bytes_to_hex(bytes, text);
  return write_card_block_hex(session, block, text.data());
}

std::int16_t init_sixteen_bit(Session& session, std::uint16_t value) {
  return write_value_block(session, kSixteenBitValueBlock, sixteen_bit_value_block(value));
}

std::int16_t read_classic(Session& session, std::uint8_t block, std::uint32_t& value) {
  Block bytes{};
  if (std::int16_t result = read_card_block(session, block, bytes)) return result;
  if (!classic_value_consistent(bytes)) return TQ_ERR_CHECK;
  value = classic_value(bytes);
  return TQ_OK;
}

}  // namespace
}  // namespace tq

extern "C" {

TQ_API int16_t TQ_CALL tq_initval(int32_t dev, uint8_t block, uint32_t value) {
  using namespace tq;
  Session session(dev);
  if (sixteen_bit_format(session))
    return init_sixteen_bit(session, static_cast<std::uint16_t>(value));
  return write_value_block(session, block, classic_value_block(value, block));
}

TQ_API int16_t TQ_CALL tq_initval_ml(int32_t dev, uint16_t value) {
  tq::Session session(dev);
  return tq::init_sixteen_bit(session, value);
}

TQ_API int16_t TQ_CALL tq_readval(int32_t dev, uint8_t block, uint32_t* value) {
  if (tq::any_null(value)) return TQ_ERR_PARAM;
  using namespace tq;
  Session session(dev);
  if (!sixteen_bit_format(session)) return read_classic(session, block, *value);
  ValueRecord record{};
  if (std::int16_t result = read_value_record(session, TQ_ERR_INVALID, record)) return result;
  // Only the low half of the caller's variable takes the 16-bit value.
  *value = (*value & 0xFFFF0000U) | record.value;
  return TQ_OK;
}

TQ_API int16_t TQ_CALL tq_readval_ml(int32_t dev, uint16_t* value) {
  if (tq::any_null(value)) return TQ_ERR_PARAM;
  using namespace tq;
  Session session(dev);
  ValueRecord record{};
  if (std::int16_t result = read_value_record(session, TQ_ERR_CHECK, record)) return result;
  *value = record.value;
  return TQ_OK;
}

}  // extern "C"
