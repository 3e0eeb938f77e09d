// Hex text twins of the contact-card exports: the ATR, the command and the
// response as hex text; lengths stay counts of bytes.
#include <array>

#include "codec/hex_text.h"
#include "cpucard/cpu_exchange.h"
#include "cpucard/cpu_state.h"
#include "link/null_pointers.h"
#include "tqreader.h"

namespace tq {
namespace {

// Room for the longest answer as hex digits and its NUL.
constexpr std::size_t kMaxCardText = 2 * kMaxCardBytes + 1;

using CardBytes = std::array<std::uint8_t, kMaxCardBytes>;
using ApduExchange = std::int16_t (*)(Session&, std::span<const std::uint8_t>, std::uint8_t&,
                                      std::span<std::uint8_t>);

// Decodes the command into a local buffer, runs the given exchange on bytes, then encodes the
// answer. Text and length are written after success, and the length counts bytes: an answer of 90
// 00 gives the text 9000 and the length 2.
std::int16_t exchange_hex(ApduExchange card_exchange, Session& session, std::uint8_t len,
                          const char* cmd, std::uint8_t& resp_len, std::span<char> resp_text) {
  CardBytes command{};
  // A uint8_t can reach 255 but the buffer holds 251 bytes, so 252 to 255 stop here, before the
  // text is read.
  if (len > command.size()) return TQ_ERR_PARAM;
  // Each byte takes two characters, so a len of 5 reads ten. With len 0 the decoding loop does not
  // run, and a null cmd is not read.
  if (std::int16_t result = hex_to_bytes(cmd, 2 * std::size_t{len}, command)) return result;
  CardBytes response{};
  std::uint8_t length = 0;
  if (std::int16_t result =
          card_exchange(session, std::span(command).first(len), length, response)) {
    return result;
  }
  bytes_to_hex(std::span(response).first(length), resp_text);
  resp_len = length;
  return TQ_OK;
}

}  // namespace
}  // namespace tq

extern "C" {

TQ_API int16_t TQ_CALL tq_cpureset_hex(int32_t dev, uint8_t* atr_len, char* atr_text) {
  if (tq::any_null(atr_len, atr_text)) return TQ_ERR_PARAM;
  tq::Session session(dev);
  tq::CardBytes atr{};
  std::uint8_t length = 0;
  if (std::int16_t result = tq::cpu_reset(session, length, atr)) return result;
  // The caller passes no size, so atr_text must have room for kMaxCardText characters, 503 with
  // the NUL, however short the ATR is.
  tq::bytes_to_hex(std::span(atr).first(length), std::span<char>(atr_text, tq::kMaxCardText));
  *atr_len = length;
  return TQ_OK;
}

TQ_API int16_t TQ_CALL tq_cpuapdusource_hex(int32_t dev, uint8_t len, const char* cmd,
                                            uint8_t* resp_len, char* resp_text) {
  if (tq::any_null(resp_len, resp_text) || (len > 0 && cmd == nullptr)) return TQ_ERR_PARAM;
  tq::Session session(dev);
  return tq::exchange_hex(tq::cpu_apdu_source, session, len, cmd, *resp_len,
                          std::span<char>(resp_text, tq::kMaxCardText));
}

TQ_API int16_t TQ_CALL tq_cpuapdu_hex(int32_t dev, uint8_t len, const char* cmd, uint8_t* resp_len,
                                      char* resp_text) {
  // A len of 0 passes here and decodes to an empty command, which cpu_apdu then refuses.
  if (tq::any_null(resp_len, resp_text) || (len > 0 && cmd == nullptr)) return TQ_ERR_PARAM;
  tq::Session session(dev);
  return tq::exchange_hex(tq::cpu_apdu, session, len, cmd, *resp_len,
                          std::span<char>(resp_text, tq::kMaxCardText));
}

}  // extern "C"
