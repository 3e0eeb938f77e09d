// APDU exchange with the card: raw, or in T=1 information blocks when the
// last reset's ATR announced T=1.
#include <algorithm>
#include <array>
#include <vector>

#include "cpucard/cpu_exchange.h"
#include "cpucard/cpu_state.h"
#include "cpucard/t1_block.h"
#include "cpucard/t1_engine.h"
#include "link/commands.h"
#include "link/frame/frame_link.h"
#include "link/null_pointers.h"
#include "tqreader.h"
#include "tqreader_ext.h"

namespace tq {
namespace {

// The shortest command that is a whole APDU: CLA, INS, P1, P2 and one more.
constexpr std::size_t kMinApdu = 5;

// Each T=1 block goes to the card as the reader's APDU command carries it.
BlockExchange card_blocks(Session& session) {
  // The callback holds the session by reference, so it must not be used after that session ends.
  return [&session](std::span<const std::uint8_t> block, std::vector<std::uint8_t>& answer) {
    std::array<std::uint8_t, kMaxCardBytes> bytes{};
    std::uint8_t length = 0;
    if (std::int16_t result = cpu_apdu_source(session, block, length, bytes)) return result;
    // Reached on success alone: a failed exchange leaves answer as it was, a good one replaces its
    // whole content.
    answer.assign(bytes.begin(), bytes.begin() + length);
    return std::int16_t{TQ_OK};
  };
}

// Sends the APDU through t1_single_block, which is given card_blocks and so cpu_apdu_source to
// reach the card. The information gathers in a local vector, so resp and resp_len stay untouched
// until it is known to fit.
std::int16_t t1_apdu(Session& session, std::span<const std::uint8_t> apdu, std::uint8_t& resp_len,
                     std::span<std::uint8_t> resp) {
  if (apdu.size() > kMaxT1Apdu) return TQ_ERR_PARAM;
  std::vector<std::uint8_t> information;
  if (std::int16_t result = t1_single_block(session.line().memory.contact, apdu, information,
                                            card_blocks(session))) {
    return result;
  }
  // Must come before the copy, which does not check for room. With the 251-byte resp of the
  // exports it also keeps the count within a uint8_t.
  if (information.size() > resp.size()) return TQ_ERR_LINK;
  std::copy(information.begin(), information.end(), resp.begin());
  resp_len = static_cast<std::uint8_t>(information.size());
  return TQ_OK;
}

}  // namespace

std::int16_t cpu_apdu_source(Session& session, std::span<const std::uint8_t> command,
                             std::uint8_t& resp_len, std::span<std::uint8_t> resp) {
  if (command.size() > kMaxCardBytes) return TQ_ERR_PARAM;
  std::array<std::uint8_t, kMaxFrameData> payload{};
  // A count byte goes ahead of the command: 00 84 00 00 08 is sent as 05 00 84 00 00 08, six
  // bytes, hence the size + 1 below.
  payload[0] = static_cast<std::uint8_t>(command.size());
  std::copy(command.begin(), command.end(), payload.begin() + 1);
  if (std::int16_t result =
          send_frame(session, cmd::kCpuApdu, std::span(payload).first(command.size() + 1))) {
    return result;
  }
  return receive_card_bytes(session, resp, resp_len);
}

std::int16_t cpu_apdu(Session& session, std::span<const std::uint8_t> command,
                      std::uint8_t& resp_len, std::span<std::uint8_t> resp) {
  // Tested before the framing is chosen, so a four-byte APDU is refused here either way, while
  // cpu_transmit accepts that length.
  if (command.size() < kMinApdu) return TQ_ERR_PARAM;
  if (!session.line().memory.contact.t1) return cpu_apdu_source(session, command, resp_len, resp);
  return t1_apdu(session, command, resp_len, resp);
}

std::int16_t cpu_transmit(Session& session, std::span<const std::uint8_t> apdu,
                          std::vector<std::uint8_t>& response) {
  if (apdu.size() < kMinTransmitApdu) return TQ_ERR_PARAM;
  ContactCard& card = session.line().memory.contact;
  if (card.t1) {
    // This upper limit belongs to T=1. A raw APDU meets the kMaxCardBytes limit in cpu_apdu_source
    // instead, so 255 bytes pass here but are refused raw.
    if (apdu.size() > kMaxShortApdu) return TQ_ERR_PARAM;
    return t1_transceive(card, apdu, response, card_blocks(session));
  }
  // Raw: the APDU goes to the card as one block would.
  return card_blocks(session)(apdu, response);
}

}  // namespace tq

using tq::kMaxCardBytes;

extern "C" {

TQ_API int16_t TQ_CALL tq_cpuapdusource(int32_t dev, uint8_t len, const uint8_t* cmd,
                                        uint8_t* resp_len, uint8_t* resp) {
  // With len 0 a null cmd is allowed and gives an empty span; the reader is then sent a lone count
  // byte of 0.
  if (tq::any_null(resp_len, resp) || (len > 0 && cmd == nullptr)) return TQ_ERR_PARAM;
  tq::Session session(dev);
  return tq::cpu_apdu_source(session, std::span<const std::uint8_t>(cmd, len), *resp_len,
                             std::span<std::uint8_t>(resp, kMaxCardBytes));
}

TQ_API int16_t TQ_CALL tq_cpuapdu(int32_t dev, uint8_t len, const uint8_t* cmd, uint8_t* resp_len,
                                  uint8_t* resp) {
  // A len of 0 passes this test even with a null cmd, but cpu_apdu then refuses it as shorter than
  // kMinApdu.
  if (tq::any_null(resp_len, resp) || (len > 0 && cmd == nullptr)) return TQ_ERR_PARAM;
  tq::Session session(dev);
  return tq::cpu_apdu(session, std::span<const std::uint8_t>(cmd, len), *resp_len,
                      std::span<std::uint8_t>(resp, kMaxCardBytes));
}

}  // extern "C"

extern "C" {

TQ_API int16_t TQ_CALL tqx_cpu_transmit(int32_t dev, const uint8_t* apdu, uint16_t apdu_len,
                                        uint8_t* resp, uint16_t resp_size, uint16_t* resp_len) {
  if (tq::any_null(apdu, resp, resp_len)) return TQ_ERR_PARAM;
  tq::Session session(dev);
  std::vector<std::uint8_t> response;
  if (std::int16_t result =
          tq::cpu_transmit(session, std::span<const std::uint8_t>(apdu, apdu_len), response)) {
    return result;
  }
  // The card has already answered by now, so this error does not mean that the APDU had no effect.
  // Both resp and resp_len stay unwritten.
  if (response.size() > resp_size) return TQ_ERR_LINK;
  std::copy(response.begin(), response.end(), resp);
  *resp_len = static_cast<uint16_t>(response.size());
  return TQ_OK;
}

TQ_API int16_t TQ_CALL tqx_cpu_protocol(int32_t dev) {
  tq::Session session(dev);
  // Tested before line() is used. The negative error code keeps a missing port apart from the two
  // answers, 1 for T=1 and 0 for raw.
  if (!session.has_port()) return TQ_ERR_PARAM;
  return session.line().memory.contact.t1 ? 1 : 0;
}

}  // extern "C"
