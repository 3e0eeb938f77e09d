// APDU exchange with the card: raw, or in T=1 information blocks when the
// last reset's ATR announced T=1.
#include <algorithm>
#include <array>

#include "commands.h"
#include "cpu_exchange.h"
#include "cpu_state.h"
#include "frame_link.h"
#include "null_pointers.h"
#include "t1_block.h"
#include "tqreader.h"

namespace tq {
namespace {

// The shortest command that is a whole APDU: CLA, INS, P1, P2 and one more.
constexpr std::size_t kMinApdu = 5;

std::int16_t t1_apdu(Session& session, std::span<const std::uint8_t> apdu, std::uint8_t& resp_len,
                     std::span<std::uint8_t> resp) {
  if (apdu.size() > kMaxT1Apdu) return TQ_ERR_PARAM;
  LinkState& state = session.state();
  const T1Block block = information_block(state.cpu_block_number, apdu);
  // Toggled before sending and kept on failure: the card may have taken the
  // block even when its answer never arrived.
  state.cpu_block_number ^= kT1SequenceBit;

  std::array<std::uint8_t, kMaxCardBytes> answer{};
  std::uint8_t answer_len = 0;
  if (std::int16_t result = cpu_apdu_source(session, block.view(), answer_len, answer)) {
    return result;
  }
  std::span<const std::uint8_t> information;
  if (std::int16_t result = answer_information(std::span(answer).first(answer_len), information)) {
    return result;
  }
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
  if (command.size() < kMinApdu) return TQ_ERR_PARAM;
  if (session.state().cpu_protocol_t1 != 1)
    return cpu_apdu_source(session, command, resp_len, resp);
  return t1_apdu(session, command, resp_len, resp);
}

}  // namespace tq

using tq::kMaxCardBytes;

extern "C" {

TQ_API int16_t TQ_CALL tq_cpuapdusource(int32_t dev, uint8_t len, const uint8_t* cmd,
                                        uint8_t* resp_len, uint8_t* resp) {
  if (tq::any_null(resp_len, resp) || (len > 0 && cmd == nullptr)) return TQ_ERR_PARAM;
  tq::Session session(dev);
  return tq::cpu_apdu_source(session, std::span<const std::uint8_t>(cmd, len), *resp_len,
                             std::span<std::uint8_t>(resp, kMaxCardBytes));
}

TQ_API int16_t TQ_CALL tq_cpuapdu(int32_t dev, uint8_t len, const uint8_t* cmd, uint8_t* resp_len,
                                  uint8_t* resp) {
  if (tq::any_null(resp_len, resp) || (len > 0 && cmd == nullptr)) return TQ_ERR_PARAM;
  tq::Session session(dev);
  return tq::cpu_apdu(session, std::span<const std::uint8_t>(cmd, len), *resp_len,
                      std::span<std::uint8_t>(resp, kMaxCardBytes));
}

}  // extern "C"
