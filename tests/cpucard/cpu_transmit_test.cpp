// tqx_cpu_transmit through the reader's APDU command: the block protocol of
// ISO/IEC 7816-3 with the card's IFSC taken from its answer to reset, the
// card's protocol failures kept apart from the link's, and the limits. Blocks
// are written out here (NAD, PCB, LEN, INF, LRC), not built by the library.
#include <gtest/gtest.h>

#include <array>

#include "cpucard/cpu_card_fixture.h"
#include "tqreader_ext.h"

namespace tq::testing {
namespace {

Bytes block(std::uint8_t pcb, const Bytes& field = {}) {
  Bytes bytes{0x00, pcb, static_cast<std::uint8_t>(field.size())};
  for (std::uint8_t byte : field) bytes.push_back(byte);
  std::uint8_t lrc = 0;
  for (std::uint8_t byte : bytes) lrc ^= byte;
  bytes.push_back(lrc);
  return bytes;
}

// TD1 names T=1, TD2 names T=1 and announces TA3: an IFSC of 4 bytes.
const Bytes kSmallFieldAtr{0x3B, 0x80, 0x81, 0x11, 0x04};

class CpuTransmitTest : public CpuCardTest {
 protected:
  std::int16_t transmit(const Bytes& apdu, std::uint16_t room = 300) {
    std::array<std::uint8_t, 300> buffer{};
    std::uint16_t length = 0;
    const std::int16_t result = tqx_cpu_transmit(dev, apdu.data(),
                                                 static_cast<std::uint16_t>(apdu.size()),
                                                 buffer.data(), room, &length);
    response.assign(buffer.begin(), buffer.begin() + length);
    return result;
  }

  Bytes response;
};

TEST_F(CpuTransmitTest, ChainsAnApduLongerThanTheCardsFieldSize) {
  reset_card(kSmallFieldAtr);
  const Bytes apdu{0x00, 0xD6, 0x00, 0x00, 0x05, 0x11, 0x22, 0x33, 0x44, 0x55};
  reader.answer(0, counted(block(0x90)))                       // R(1): next chunk
      .answer(0, counted(block(0x80)))                         // R(0): next chunk
      .answer(0, counted(block(0x00, {0x90, 0x00})));          // I(0): the answer
  EXPECT_EQ(transmit(apdu), TQ_OK);
  EXPECT_EQ(response, (Bytes{0x90, 0x00}));
  EXPECT_EQ(payloads_since_reset(),
            (std::vector<Bytes>{counted(block(0x20, {0x00, 0xD6, 0x00, 0x00})),
                                counted(block(0x60, {0x05, 0x11, 0x22, 0x33})),
                                counted(block(0x00, {0x44, 0x55}))}));
}

TEST_F(CpuTransmitTest, AnAbortIsTheCardsFailureAndTheNextCallResynchronises) {
  reset_card(kT1Atr);
  const Bytes apdu{0x00, 0x84, 0x00, 0x00, 0x08};
  reader.answer(0, counted(block(0xC2)));  // S(ABORT request)
  EXPECT_EQ(transmit(apdu), TQ_ERR_T1_PROTOCOL);

  reader.answer(0, counted(block(0xE0)))  // S(RESYNCH response)
      .answer(0, counted(block(0x00, {0x90, 0x00})));
  EXPECT_EQ(transmit(apdu), TQ_OK);
  const std::vector<Bytes> sent = payloads_since_reset();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[1], counted(block(0xC0)));        // S(RESYNCH request)
  EXPECT_EQ(sent[2], counted(block(0x00, apdu)));  // N(S) back to 0
}

TEST_F(CpuTransmitTest, AReaderStatusPassesThroughAsItCame) {
  reset_card(kT1Atr);
  reader.answer(2);
  EXPECT_EQ(transmit({0x00, 0x84, 0x00, 0x00, 0x08}), 2);
}

TEST_F(CpuTransmitTest, T0SendsTheApduAsItIs) {
  reset_card(kT0Atr);
  const Bytes apdu{0x00, 0xA4, 0x00, 0x00, 0x02, 0x3F, 0x00};
  reader.answer(0, counted({0x61, 0x12}));
  EXPECT_EQ(transmit(apdu), TQ_OK);
  EXPECT_EQ(response, (Bytes{0x61, 0x12}));
  EXPECT_EQ(payloads_since_reset(), (std::vector<Bytes>{counted(apdu)}));
}

TEST_F(CpuTransmitTest, AResponseThatDoesNotFitIsRefusedAndNotWritten) {
  reset_card(kT0Atr);
  reader.answer(0, counted({0x01, 0x02, 0x90, 0x00}));
  EXPECT_EQ(transmit({0x00, 0xB0, 0x00, 0x00, 0x02}, 3), TQ_ERR_LINK);
  EXPECT_TRUE(response.empty());
}

TEST_F(CpuTransmitTest, LengthsOutsideTheLimitsAreRefusedBeforeAnythingIsSent) {
  struct Case {
    const Bytes& atr;
    std::size_t length;
  };
  const Case cases[] = {{kT1Atr, 3}, {kT1Atr, 262}, {kT0Atr, 3}, {kT0Atr, 252}};
  for (const Case& c : cases) {
    reset_card(c.atr);
    EXPECT_EQ(transmit(Bytes(c.length, 0x00)), TQ_ERR_PARAM) << c.length;
    EXPECT_TRUE(payloads_since_reset().empty()) << c.length;
  }
  std::uint16_t length = 0;
  std::array<std::uint8_t, 8> room{};
  EXPECT_EQ(tqx_cpu_transmit(dev, nullptr, 5, room.data(), 8, &length), TQ_ERR_PARAM);
  EXPECT_EQ(tqx_cpu_transmit(dev, room.data(), 5, nullptr, 8, &length), TQ_ERR_PARAM);
  EXPECT_EQ(tqx_cpu_transmit(dev, room.data(), 5, room.data(), 8, nullptr), TQ_ERR_PARAM);
}

TEST_F(CpuTransmitTest, TheProtocolOfAHandleThatNamesNoDeviceIsRefused) {
  EXPECT_EQ(tqx_cpu_protocol(dev), 0);  // no reset yet
  EXPECT_EQ(tqx_cpu_protocol(85), TQ_ERR_PARAM);
}

}  // namespace
}  // namespace tq::testing
