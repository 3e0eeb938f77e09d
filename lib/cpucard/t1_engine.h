// The T=1 block protocol of ISO/IEC 7816-3 on the host's side, the one
// engine of the project. It works on the ContactCard state of one device,
// handed in, so readers never share sequence numbers, and sends each block
// through a BlockExchange: the reader's APDU command, or a test's script.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "link/device.h"

namespace tq {

// Sends one block to the card and takes its answer block: 0, or the status
// that ended the exchange.
using BlockExchange =
    std::function<std::int16_t(std::span<const std::uint8_t>, std::vector<std::uint8_t>&)>;

// tq_cpuapdu()'s framing: the APDU in one information block, N(S) moved
// before sending and kept moved on failure (the card may have taken the
// block even when its answer never came), and the answer's information
// field, whatever its PCB, once its LRC checks (-81 otherwise).
std::int16_t t1_single_block(ContactCard& card, std::span<const std::uint8_t> apdu,
                             std::vector<std::uint8_t>& information,
                             const BlockExchange& exchange);

// The whole protocol: information blocks of at most the card's IFSC,
// chained both ways; receive-ready blocks to acknowledge and to ask again;
// the card's S(WTX) and S(IFS) requests answered. A bad block is asked for
// again, and ours sent again, up to three times before the exchange fails
// with TQ_ERR_T1_PROTOCOL; so does an abort or a request the host does not
// serve. After any failure the next exchange starts with S(RESYNCH).
std::int16_t t1_transceive(ContactCard& card, std::span<const std::uint8_t> apdu,
                           std::vector<std::uint8_t>& response, const BlockExchange& exchange);

}  // namespace tq
