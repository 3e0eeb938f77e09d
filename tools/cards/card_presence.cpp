#include "cards/card_presence.h"

#include <array>

#include "tqreader.h"
#include "tqreader_ext.h"

namespace tqtool {
namespace {

void append_serial_bytes(std::uint32_t serial, std::vector<std::uint8_t>& uid, int from) {
  for (int i = from; i < 4; ++i) uid.push_back(static_cast<std::uint8_t>(serial >> (8 * i)));
}

}  // namespace

CallResult poll_card(std::int32_t dev, std::optional<SeenCard>& card) {
  SeenCard seen;
  const int request = tqx_request_once(dev, kRequestWakeUp, &seen.type);
  if (request == TQ_READER_NO_CARD) {
    card.reset();
    return {TQ_OK, "tqx_request_once"};
  }
  if (request != TQ_OK) return {request, "tqx_request_once"};
  std::uint32_t serial = 0;
  if (const int status = tq_anticoll(dev, 0, &serial); status != TQ_OK) {
    return {status, "tq_anticoll"};
  }
  std::array<std::uint8_t, 4> answer{};
  if (const int status = tq_select(dev, serial, answer.data()); status != TQ_OK) {
    return {status, "tq_select"};
  }
  // A double-size serial number: the first level answers the cascade tag and
  // three bytes, the second level the last four.
  if (static_cast<std::uint8_t>(serial) == kCascadeTag) {
    append_serial_bytes(serial, seen.uid, 1);
    serial = 0;
    if (const int status = tq_anticoll2(dev, 0, &serial); status != TQ_OK) {
      return {status, "tq_anticoll2"};
    }
    if (const int status = tq_select2(dev, serial, answer.data()); status != TQ_OK) {
      return {status, "tq_select2"};
    }
  }
  append_serial_bytes(serial, seen.uid, 0);
  seen.serial = serial;
  seen.type_name = card_type_name(seen.type);
  if (const int status = tq_halt(dev); status != TQ_OK) return {status, "tq_halt"};
  card = std::move(seen);
  return {TQ_OK, "tq_halt"};
}

}  // namespace tqtool
