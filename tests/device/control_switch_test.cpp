// The reader's status and its run-time switches.
#include <vector>

#include "link/commands.h"
#include "support/reader_fixture.h"
#include "tqreader.h"

namespace tq::testing {
namespace {

using ControlSwitchTest = ReaderTest;

// The switches share one signature, so a plain function pointer lets a single loop drive them.
struct SwitchCase {
  const char* name;
  std::int16_t (*call)(std::int32_t, std::uint8_t);
  std::uint8_t value;
  std::uint8_t command;
};

TEST_F(ControlSwitchTest, EachSwitchSendsItsByteUnchanged) {
  const std::vector<SwitchCase> cases{
      {"tq_set_control_bit", tq_set_control_bit, 3, cmd::kSetControlBit},
      {"tq_clr_control_bit", tq_clr_control_bit, 3, cmd::kClearControlBit},
      {"tq_setbptime", tq_setbptime, 1, cmd::kSetBeepTime},
      {"tq_setbptime", tq_setbptime, 255, cmd::kSetBeepTime},
      {"tq_set_autoflag", tq_set_autoflag, 0, cmd::kSetAutoFlag},
      {"tq_set_autoflag", tq_set_autoflag, 0x10, cmd::kSetAutoFlag},
  };
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE(c.name);
    reader.answer(0);

    EXPECT_EQ(c.call(dev, c.value), TQ_OK);

    EXPECT_EQ(reader.requests().back().command, c.command);
    // The braces build a vector of one element; parentheses would build one of c.value zero bytes.
    EXPECT_EQ(reader.requests().back().payload, Bytes{c.value});
  }
}

// With the rows for 1 and 255 above, this fixes the accepted beep times at 1 to 255. No answer is
// queued because no request may go out.
TEST_F(ControlSwitchTest, BeepTimeZeroIsRefusedBeforeAnythingIsSent) {
  EXPECT_EQ(tq_setbptime(dev, 0), TQ_ERR_PARAM);

  EXPECT_TRUE(port.host_bytes().empty());
}

TEST_F(ControlSwitchTest, ReaderStatusIsReturned) {
  reader.answer(0x44);

  EXPECT_EQ(tq_set_autoflag(dev, 1), 0x44);
}

// The result is TQ_OK for 0, 5 and 252 bytes alike, so the caller is not told the length and must
// provide room for whatever the reader sends.
TEST_F(ControlSwitchTest, StatusCopiesAsManyBytesAsTheReaderSends) {
  for (std::size_t length : {0u, 5u, 252u}) {
    SCOPED_TRACE(length);
    Bytes sent(length);
    // Counting from 1 keeps zero out of the data: the longest answer runs from 1 to 252.
    for (std::size_t i = 0; i < length; ++i) sent[i] = static_cast<std::uint8_t>(i + 1);
    reader.answer(0, sent);
    // Even after the longest answer, eight filler bytes remain to show a write past the end.
    Bytes status(260, 0xEE);

    ASSERT_EQ(tq_get_status(dev, status.data()), TQ_OK);

    EXPECT_EQ(reader.requests().back().command, cmd::kGetStatus);
    EXPECT_TRUE(reader.requests().back().payload.empty());
    EXPECT_EQ(Bytes(status.begin(), status.begin() + static_cast<std::ptrdiff_t>(length)), sent);
    EXPECT_EQ(Bytes(status.begin() + static_cast<std::ptrdiff_t>(length), status.end()),
              Bytes(260 - length, 0xEE));
  }
}

// The answer carries two data bytes along with its error status, and a non-zero status must keep
// them from being copied.
TEST_F(ControlSwitchTest, FailedStatusLeavesTheDestinationAlone) {
  reader.answer(0x02, {0x01, 0x02});
  Bytes status(8, 0xEE);

  EXPECT_EQ(tq_get_status(dev, status.data()), 0x02);

  EXPECT_EQ(status, Bytes(8, 0xEE));
}

}  // namespace
}  // namespace tq::testing
