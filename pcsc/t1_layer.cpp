// T=1 block layer. Errors are retried up to three times per block, as
// ISO/IEC 7816-3 allows, before the exchange fails and the next one starts
// with a resynchronisation.
#include "t1_layer.h"

#include <algorithm>

namespace tq::pcsc {
namespace {

constexpr std::uint8_t kMore = 0x20;       // I-block: more data follows
constexpr std::uint8_t kIns = 0x40;        // I-block: N(S)
constexpr std::uint8_t kRBlock = 0x80;     // R-block marker (10xx xxxx)
constexpr std::uint8_t kRNr = 0x10;        // R-block: N(R)
constexpr std::uint8_t kRErrorLrc = 0x01;  // R-block: redundancy or parity error
constexpr std::uint8_t kSBlock = 0xC0;     // S-block marker (11xx xxxx)
constexpr std::uint8_t kSResponse = 0x20;
constexpr std::uint8_t kSResynch = 0x00;
constexpr std::uint8_t kSIfs = 0x01;
constexpr std::uint8_t kSWtx = 0x03;
constexpr int kRetries = 3;
// The reader carries at most 251 bytes to the card: the largest IFSD it can take.
constexpr std::uint8_t kReaderIfsd = 247;

bool is_r(std::uint8_t pcb) {
  return (pcb & 0xC0) == kRBlock;
}
bool is_s(std::uint8_t pcb) {
  return (pcb & 0xC0) == kSBlock;
}

bool well_formed(const std::vector<std::uint8_t>& block) {
  if (block.size() < 4 || block[2] != block.size() - 4 || block[2] == 0xFF) return false;
  std::uint8_t lrc = 0;
  for (const std::uint8_t b : block) lrc ^= b;
  return lrc == 0;
}

std::vector<std::uint8_t> r_block(std::uint8_t nr, std::uint8_t error = 0) {
  return t1_block(static_cast<std::uint8_t>(kRBlock | (nr ? kRNr : 0) | error), {});
}

std::int16_t resynchronise(T1State& state, const BlockExchange& exchange) {
  const std::vector<std::uint8_t> request = t1_block(kSBlock | kSResynch, {});
  for (int attempt = 0; attempt <= kRetries; ++attempt) {
    std::vector<std::uint8_t> answer;
    if (const std::int16_t status = exchange(request, answer)) return status;
    if (well_formed(answer) && answer[1] == (kSBlock | kSResponse | kSResynch)) {
      state.ns = 0;
      state.nr = 0;
      state.resync = false;
      return 0;
    }
  }
  return kT1ProtocolError;
}

}  // namespace

std::vector<std::uint8_t> t1_block(std::uint8_t pcb, std::span<const std::uint8_t> inf) {
  std::vector<std::uint8_t> block{0x00, pcb, static_cast<std::uint8_t>(inf.size())};
  block.insert(block.end(), inf.begin(), inf.end());
  std::uint8_t lrc = 0;
  for (const std::uint8_t b : block) lrc ^= b;
  block.push_back(lrc);
  return block;
}

std::size_t ifsc_from_atr(std::span<const std::uint8_t> atr) {
  if (atr.size() < 2) return 32;
  std::size_t at = 1;
  std::uint8_t y = atr[at] >> 4;
  int group = 1;
  bool t1_seen = false;
  ++at;
  while (true) {
    // TAi is the first byte of group i when its bit is set.
    if ((y & 0x1) && at < atr.size()) {
      if (t1_seen && group >= 3) {
        const std::uint8_t ifsc = atr[at];
        return ifsc == 0 || ifsc == 0xFF ? 32 : ifsc;
      }
    }
    at += (y & 0x1) + ((y >> 1) & 0x1) + ((y >> 2) & 0x1);
    if (!(y & 0x8) || at >= atr.size()) break;
    const std::uint8_t td = atr[at++];
    if ((td & 0x0F) == 1) t1_seen = true;
    y = td >> 4;
    ++group;
  }
  return 32;
}

std::int16_t t1_transceive(T1State& state, std::span<const std::uint8_t> apdu,
                           std::vector<std::uint8_t>& response, const BlockExchange& exchange) {
  response.clear();
  if (state.resync) {
    if (const std::int16_t status = resynchronise(state, exchange)) return status;
  }
  const auto fail = [&state](std::int16_t status) {
    state.resync = true;
    return status;
  };
  const std::size_t ifsc = std::clamp<std::size_t>(state.ifsc, 1, kReaderIfsd);
  std::size_t offset = 0;
  bool sending = true;
  std::size_t chunk = 0;
  bool more = false;
  std::vector<std::uint8_t> last;  // our last I- or R-block, sent again on request
  const auto next_information = [&] {
    chunk = std::min(ifsc, apdu.size() - offset);
    more = offset + chunk < apdu.size();
    last = t1_block(static_cast<std::uint8_t>((state.ns ? kIns : 0) | (more ? kMore : 0)),
                    apdu.subspan(offset, chunk));
  };
  next_information();
  std::vector<std::uint8_t> pending = last;
  int errors = 0;
  for (;;) {
    std::vector<std::uint8_t> answer;
    if (const std::int16_t status = exchange(pending, answer)) return fail(status);
    if (!well_formed(answer)) {
      if (++errors > kRetries) return fail(kT1ProtocolError);
      pending = r_block(state.nr, kRErrorLrc);
      continue;
    }
    const std::uint8_t pcb = answer[1];
    const std::span<const std::uint8_t> inf(answer.data() + 3, answer[2]);
    if (is_s(pcb)) {
      if (pcb & kSResponse) return fail(kT1ProtocolError);
      const std::uint8_t kind = pcb & 0x1F;
      if (kind == kSWtx && inf.size() == 1) {
        pending = t1_block(static_cast<std::uint8_t>(kSBlock | kSResponse | kSWtx), inf);
      } else if (kind == kSIfs && inf.size() == 1 && inf[0] != 0 && inf[0] != 0xFF) {
        state.ifsc = inf[0];
        pending = t1_block(static_cast<std::uint8_t>(kSBlock | kSResponse | kSIfs), inf);
      } else {
        return fail(kT1ProtocolError);  // abort, or a request we do not serve
      }
      continue;
    }
    if (is_r(pcb)) {
      const std::uint8_t nr = (pcb & kRNr) ? 1 : 0;
      if (sending && more && nr != state.ns) {
        // The card took our chunk and asks for the next.
        state.ns ^= 1;
        offset += chunk;
        errors = 0;
        next_information();
        pending = last;
        continue;
      }
      // The card asks for our last block again.
      if (++errors > kRetries) return fail(kT1ProtocolError);
      pending = last;
      continue;
    }
    // An information block from the card.
    if (sending) {
      if (more) return fail(kT1ProtocolError);  // it should have acknowledged the chunk
      state.ns ^= 1;  // our last block is acknowledged by the card's answer
      sending = false;
    }
    const std::uint8_t ns = (pcb & kIns) ? 1 : 0;
    if (ns != state.nr) {
      if (++errors > kRetries) return fail(kT1ProtocolError);
      pending = r_block(state.nr, kRErrorLrc);
      continue;
    }
    response.insert(response.end(), inf.begin(), inf.end());
    state.nr ^= 1;
    errors = 0;
    if (!(pcb & kMore)) return 0;
    last = r_block(state.nr);
    pending = last;
  }
}

}  // namespace tq::pcsc
