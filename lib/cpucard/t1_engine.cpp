/*
 * Carries one APDU to the contact card and its answer back, either in a single block or through
 * the full chained protocol. Both ways number their blocks from the sequence bits in ContactCard,
 * which outlive the call, so exchanges with one card must run one after another. In t1_transceive
 * each answer decides the next block to send: the next chunk, an acknowledgement, a supervisory
 * response or a request to repeat. A failure in that loop sets the resynchronise flag, and the
 * next t1_transceive must clear it with a handshake before any data moves.
 */
#include "cpucard/t1_engine.h"

#include <algorithm>

#include "cpucard/t1_block.h"
#include "tqreader.h"
#include "tqreader_ext.h"

namespace tq {
namespace {

// Tries per block, as ISO/IEC 7816-3 allows, before the exchange fails.
constexpr int kRetries = 3;

bool is_receive_ready(std::uint8_t pcb) {
  return (pcb & kT1KindMask) == kT1ReceiveReady;
}
bool is_supervisory(std::uint8_t pcb) {
  return (pcb & kT1KindMask) == kT1Supervisory;
}

// Sequence 1 gives PCB 0x90, and 0x91 with kT1ReadyBadBlock.
T1Block receive_ready(std::uint8_t sequence, std::uint8_t error = 0) {
  const auto pcb =
      static_cast<std::uint8_t>(kT1ReceiveReady | (sequence ? kT1ReadySequenceBit : 0) | error);
  return t1_block(pcb, {});
}

T1Block supervisory_response(std::uint8_t kind, std::span<const std::uint8_t> field) {
  return t1_block(static_cast<std::uint8_t>(kT1Supervisory | kT1SupervisoryResponse | kind), field);
}

// Sends the request (PCB C0) up to four times, the first try and three more, until the card
// answers E0. A failed exchange ends it at once. Either failure leaves the flag set, so the next
// call tries again.
std::int16_t resynchronise(ContactCard& card, const BlockExchange& exchange) {
  const T1Block request = t1_block(kT1Supervisory | kT1Resynch, {});
  for (int attempt = 0; attempt <= kRetries; ++attempt) {
    std::vector<std::uint8_t> answer;
    if (const std::int16_t status = exchange(request.view(), answer)) return status;
    if (well_formed(answer) &&
        answer[1] == (kT1Supervisory | kT1SupervisoryResponse | kT1Resynch)) {
      card.send_sequence = 0;
      card.receive_sequence = 0;
      card.resynchronise = false;
      return TQ_OK;
    }
  }
  return TQ_ERR_T1_PROTOCOL;
}

}  // namespace

std::int16_t t1_single_block(ContactCard& card, std::span<const std::uint8_t> apdu,
                             std::vector<std::uint8_t>& information,
                             const BlockExchange& exchange) {
  const T1Block block = t1_block(card.send_sequence ? kT1SequenceBit : 0, apdu);
  card.send_sequence ^= 1;
  std::vector<std::uint8_t> answer;
  if (const std::int16_t status = exchange(block.view(), answer)) return status;
  std::span<const std::uint8_t> field;
  if (const std::int16_t status = answer_information(answer, field)) return status;
  // field points into the local answer, so the bytes are copied out before it goes away.
  information.assign(field.begin(), field.end());
  return TQ_OK;
}

// After a failure response may hold the parts that came before it; it is complete only with TQ_OK.
std::int16_t t1_transceive(ContactCard& card, std::span<const std::uint8_t> apdu,
                           std::vector<std::uint8_t>& response, const BlockExchange& exchange) {
  response.clear();
  if (card.resynchronise) {
    if (const std::int16_t status = resynchronise(card, exchange)) return status;
  }
  // Failures inside the loop leave through here, because the two sides may no longer agree on the
  // sequence bits.
  const auto fail = [&card](std::int16_t status) {
    card.resynchronise = true;
    return status;
  };
  // The upper limit is what one block can hold. The lower limit keeps a chain moving: chunks of 0
  // bytes would never advance offset.
  const std::size_t field_size = std::clamp<std::size_t>(card.card_field_size, 1, kMaxT1Field);
  std::size_t offset = 0;
  bool sending = true;
  std::size_t chunk = 0;
  bool more = false;
  T1Block last;  // our last information or receive-ready block, sent again on request
  // With a field size of 32 and N(S) at 0, a 70-byte APDU goes out as 32, 32 and 6 bytes with PCBs
  // 20, 60 and 00. An empty APDU gives one empty block.
  const auto next_information = [&] {
    chunk = std::min(field_size, apdu.size() - offset);
    more = offset + chunk < apdu.size();
    const auto pcb = static_cast<std::uint8_t>((card.send_sequence ? kT1SequenceBit : 0) |
                                               (more ? kT1MoreBit : 0));
    last = t1_block(pcb, apdu.subspan(offset, chunk));
  };
  next_information();
  // pending is what goes out next, last is what the card may ask for again. They differ while a
  // supervisory response or a request to repeat is on its way.
  T1Block pending = last;
  int errors = 0;
  for (;;) {
    std::vector<std::uint8_t> answer;
    if (const std::int16_t status = exchange(pending.view(), answer)) return fail(status);
    if (!well_formed(answer)) {
      // errors goes back to 0 only on progress, a chunk taken or a block accepted, so the fourth
      // failed answer since then ends the exchange.
      if (++errors > kRetries) return fail(TQ_ERR_T1_PROTOCOL);
      pending = receive_ready(card.receive_sequence, kT1ReadyBadBlock);
      continue;
    }
    const std::uint8_t pcb = answer[1];
    // well_formed() has matched LEN to the bytes received, so this view stays inside answer.
    const std::span<const std::uint8_t> field(answer.data() + kT1Prologue, answer[2]);
    if (is_supervisory(pcb)) {
      // No supervisory request of ours is open in this loop, so a response has nothing to belong
      // to.
      if ((pcb & kT1SupervisoryResponse) != 0) return fail(TQ_ERR_T1_PROTOCOL);
      const std::uint8_t kind = pcb & kT1SupervisoryKind;
      if (kind == kT1Wtx && field.size() == 1) {
        pending = supervisory_response(kT1Wtx, field);
      } else if (kind == kT1Ifs && field.size() == 1 && field[0] != 0x00 && field[0] != 0xFF) {
        card.card_field_size = field[0];
        pending = supervisory_response(kT1Ifs, field);
      } else {
        return fail(TQ_ERR_T1_PROTOCOL);  // an abort, or a request the host does not serve
      }
      continue;
    }
    if (is_receive_ready(pcb)) {
      const std::uint8_t sequence = (pcb & kT1ReadySequenceBit) != 0 ? 1 : 0;
      // N(R) names the block the card expects next: after our block 0, a 1 acknowledges it and a 0
      // asks for it again. offset moves only on the acknowledgement.
      if (sending && more && sequence != card.send_sequence) {
        // The card took our chunk and asks for the next.
        card.send_sequence ^= 1;
        offset += chunk;
        errors = 0;
        next_information();
        pending = last;
        continue;
      }
      // The card asks for our last block again.
      if (++errors > kRetries) return fail(TQ_ERR_T1_PROTOCOL);
      pending = last;
      continue;
    }
    // An information block from the card.
    if (sending) {
      // It should have acknowledged the chunk with a receive-ready block.
      if (more) return fail(TQ_ERR_T1_PROTOCOL);
      card.send_sequence ^= 1;  // the card's answer acknowledges our last block
      sending = false;
    }
    const std::uint8_t sequence = (pcb & kT1SequenceBit) != 0 ? 1 : 0;
    // A block with the wrong number is not appended, which keeps a repeated one from doubling its
    // bytes in response.
    if (sequence != card.receive_sequence) {
      if (++errors > kRetries) return fail(TQ_ERR_T1_PROTOCOL);
      pending = receive_ready(card.receive_sequence, kT1ReadyBadBlock);
      continue;
    }
    response.insert(response.end(), field.begin(), field.end());
    card.receive_sequence ^= 1;
    errors = 0;
    if ((pcb & kT1MoreBit) == 0) return TQ_OK;
    // The sequence bit has already moved, so block 0 is acknowledged with N(R) 1. Keeping the
    // acknowledgement in last lets the card ask for it again.
    last = receive_ready(card.receive_sequence);
    pending = last;
  }
}

}  // namespace tq
