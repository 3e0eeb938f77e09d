// Card activation: request, anticollision, selection and halt, and the
// one-call chain of the first three that hands back the serial number.
#include <array>
#include <cstdint>
#include <span>

#include "card/little_endian.h"
#include "codec/hex_text.h"
#include "link/commands.h"
#include "link/frame/exchange.h"
#include "link/null_pointers.h"
#include "link/session.h"
#include "tqreader.h"
#include "tqreader_ext.h"

namespace tq {
namespace {

// Bits 0 and 7 of the request mode reach the reader; the rest are cleared.
constexpr std::uint8_t kRequestModeBits = 0x81;
// A request is sent at most twice: once, and once more after any failure.
constexpr int kRequestExchanges = 2;
// Room for the reader's select answer.
constexpr std::size_t kSelectAnswerSize = 4;

std::int16_t anticollision(Session& session, std::uint8_t command, std::uint8_t count,
                           std::uint32_t& serial) {
  std::array<std::uint8_t, 5> payload{count};
  put_le32(std::span(payload).subspan<1, 4>(), serial);
  std::array<std::uint8_t, 4> answer{};
  if (std::int16_t result = exchange_exact(session, command, payload, answer)) return result;
  serial = le32(answer);
  return TQ_OK;
}

// The select answer is passed on as the reader gives it, up to four bytes;
// a longer one is refused with -16 and the answer buffer left untouched.
std::int16_t select_card(Session& session, std::uint8_t command, std::uint32_t serial,
                         std::span<std::uint8_t, kSelectAnswerSize> answer) {
  std::array<std::uint8_t, 4> payload{};
  put_le32(payload, serial);
  return exchange(session, command, payload, answer, nullptr);
}

// One request frame and its answer; card_type is written on success and
// nothing else changes, so a poll leaves the process-wide card type alone.
std::int16_t request_once(Session& session, std::uint8_t mode, std::uint16_t& card_type) {
  const std::array<std::uint8_t, 1> payload{static_cast<std::uint8_t>(mode & kRequestModeBits)};
  if (std::int16_t sent = send_frame(session, cmd::kRequest, payload)) return sent;
  std::array<std::uint8_t, 2> answer{};
  const std::int16_t result = receive_exact(session, answer);
  if (result == TQ_OK) card_type = le16(answer);
  return result > 1 ? std::int16_t{1} : result;
}

// Sends the request at most twice, once more after any failure. card_type
// is written on success; last_card_type takes the caller's variable after
// every answer, as it stands then.
std::int16_t request(Session& session, std::uint8_t mode, std::uint16_t& card_type) {
  const std::array<std::uint8_t, 1> payload{static_cast<std::uint8_t>(mode & kRequestModeBits)};
  std::int16_t result = TQ_OK;
  for (int attempt = 0; attempt < kRequestExchanges; ++attempt) {
    if (std::int16_t sent = send_frame(session, cmd::kRequest, payload)) return sent;
    std::array<std::uint8_t, 2> answer{};
    result = receive_exact(session, answer);
    if (result == TQ_OK) card_type = le16(answer);
    // After a failed receive the caller's own value is what is recorded.
    session.set_card_type(card_type);
    if (result == TQ_OK) break;
  }
  // Every reader status comes back as 1.
  return result > 1 ? std::int16_t{1} : result;
}

// Request, anticollision at count 0 and selection; serial is written only
// when all three succeed.
std::int16_t find_card(Session& session, std::uint8_t mode, std::uint32_t& serial) {
  std::uint16_t card_type = 0;  // reaches last_card_type even when both requests fail
  if (std::int16_t result = request(session, mode, card_type)) return result;
  std::uint32_t found = 0;
  if (std::int16_t result = anticollision(session, cmd::kAnticoll, 0, found)) return result;
  std::array<std::uint8_t, kSelectAnswerSize> answer{};
  if (std::int16_t result = select_card(session, cmd::kSelect, found, answer)) return result;
  serial = found;
  return TQ_OK;
}

}  // namespace
}  // namespace tq

extern "C" {

TQ_API int16_t TQ_CALL tq_request(int32_t dev, uint8_t mode, uint16_t* card_type) {
  if (tq::any_null(card_type)) return TQ_ERR_PARAM;
  tq::Session session(dev);
  return tq::request(session, mode, *card_type);
}

TQ_API int16_t TQ_CALL tqx_request_once(int32_t dev, uint8_t mode, uint16_t* card_type) {
  if (card_type == nullptr) return TQ_ERR_PARAM;
  tq::Session session(dev);
  return tq::request_once(session, mode, *card_type);
}

TQ_API int16_t TQ_CALL tq_anticoll(int32_t dev, uint8_t count, uint32_t* serial) {
  if (tq::any_null(serial)) return TQ_ERR_PARAM;
  tq::Session session(dev);
  return tq::anticollision(session, tq::cmd::kAnticoll, count, *serial);
}

TQ_API int16_t TQ_CALL tq_anticoll2(int32_t dev, uint8_t count, uint32_t* serial) {
  if (tq::any_null(serial)) return TQ_ERR_PARAM;
  tq::Session session(dev);
  return tq::anticollision(session, tq::cmd::kAnticoll2, count, *serial);
}

TQ_API int16_t TQ_CALL tq_select(int32_t dev, uint32_t serial, uint8_t* answer) {
  if (tq::any_null(answer)) return TQ_ERR_PARAM;
  tq::Session session(dev);
  return tq::select_card(
      session, tq::cmd::kSelect, serial,
      std::span<std::uint8_t, tq::kSelectAnswerSize>(answer, tq::kSelectAnswerSize));
}

TQ_API int16_t TQ_CALL tq_select2(int32_t dev, uint32_t serial, uint8_t* answer) {
  if (tq::any_null(answer)) return TQ_ERR_PARAM;
  tq::Session session(dev);
  return tq::select_card(
      session, tq::cmd::kSelect2, serial,
      std::span<std::uint8_t, tq::kSelectAnswerSize>(answer, tq::kSelectAnswerSize));
}

TQ_API int16_t TQ_CALL tq_halt(int32_t dev) {
  tq::Session session(dev);
  return tq::exchange(session, tq::cmd::kHalt, {});
}

TQ_API int16_t TQ_CALL tq_card(int32_t dev, uint8_t mode, uint32_t* serial) {
  if (tq::any_null(serial)) return TQ_ERR_PARAM;
  tq::Session session(dev);
  return tq::find_card(session, mode, *serial);
}

TQ_API int16_t TQ_CALL tq_card_hex(int32_t dev, uint8_t mode, char* text) {
  if (tq::any_null(text)) return TQ_ERR_PARAM;
  using namespace tq;
  Session session(dev);
  std::uint32_t serial = 0;
  if (std::int16_t result = find_card(session, mode, serial)) return result;
  // The text reads as the serial number in hexadecimal: last byte received first.
  std::array<std::uint8_t, 4> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<std::uint8_t>(serial >> (8 * (bytes.size() - 1 - i)));
  }
  bytes_to_hex(bytes, std::span<char>(text, 2 * bytes.size() + 1));
  return TQ_OK;
}

}  // extern "C"
