// The scripted reader with a card in the contact slot: the slot state as at
// load, and helpers for the reader's count-prefixed answers.
#pragma once

#include <array>

#include "cpucard/cpu_state.h"
#include "support/reader_fixture.h"
#include "tqreader.h"

namespace tq::testing {

// What the reader answers for a card: the count byte, then the card's bytes.
inline Bytes counted(Bytes bytes) {
  bytes.insert(bytes.begin(), static_cast<std::uint8_t>(bytes.size()));
  return bytes;
}

// ReaderTest starts every test with the slot state as at load.
class CpuCardTest : public ReaderTest {
 protected:
  // Resets a card answering with this ATR, then forgets the reset request.
  void reset_card(const Bytes& atr) {
    reader.answer(0, counted(atr));
    std::uint8_t length = 0;
    std::array<std::uint8_t, 251> buffer{};
    ASSERT_EQ(tq_cpureset(dev, &length, buffer.data()), TQ_OK);
    port.clear_log();
    requests_before = reader.requests().size();
  }

  // The payloads of the requests since the last reset_card.
  std::vector<Bytes> payloads_since_reset() const {
    std::vector<Bytes> payloads;
    for (std::size_t i = requests_before; i < reader.requests().size(); ++i) {
      payloads.push_back(reader.requests()[i].payload);
    }
    return payloads;
  }

  std::size_t requests_before = 0;
};

// ATRs of a T=1 card and of a T=0 card.
inline const Bytes kT1Atr{0x3B, 0x80, 0x01};
inline const Bytes kT0Atr{0x3B, 0x60, 0x00, 0x00};

}  // namespace tq::testing
