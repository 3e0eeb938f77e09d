#include <array>

#include "commands.h"
#include "frame_link.h"
#include "reader_fixture.h"
#include "tqreader.h"

namespace tq::testing {
namespace {

using SendFrameTest = ReaderTest;

TEST_F(SendFrameTest, StuffsSequenceByteAndClosesWithDleEtx) {
  frame_sequence = 0x10;
  reader.answer(0, Bytes(16, 0xAB));
  const std::array<std::uint8_t, 1> payload{0x04};
  std::array<std::uint8_t, 16> block{};

  ASSERT_EQ(send_frame(dev, cmd::kRead, payload), TQ_OK);
  ASSERT_EQ(receive_frame(dev, block), TQ_OK);

  EXPECT_EQ(port.host_values(),
            (Bytes{kStx, 0x10, 0x10, 0x46, 0x01, 0x04, 0x53, 0x10, 0x03, kDle, kDle}));
  EXPECT_EQ(frame_sequence, 0x11);
  EXPECT_EQ(block[15], 0xAB);
}

}  // namespace
}  // namespace tq::testing
