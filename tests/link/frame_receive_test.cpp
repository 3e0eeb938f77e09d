// receive_frame: the answer frame, its checks, and what each failure costs in
// tries, pauses and NAKs.
#include <array>

#include "link/commands.h"
#include "link/frame/frame_link.h"
#include "support/link_state_access.h"
#include "support/reader_fixture.h"
#include "tqreader.h"

namespace tq::testing {
namespace {

// Bytes queued with send_to_host are on the line before the library acts, and the scripted steps
// answer what it writes. A usual exchange is the reader's STX, our DLE, the frame, and our DLE
// again to accept it or a NAK to ask for another.
class ReceiveFrameTest : public ReaderTest {
 protected:
  // The fill value marks bytes that were never written, which is what dest_untouched looks for.
  ReceiveFrameTest() { dest.fill(0xEE); }

  std::int16_t receive() { return receive_frame(dest, &received, start); }

  // Tells receive_frame what comes before the first frame. Tests that need another start change it
  // before calling receive().
  AnswerStart start = AnswerStart::after_stx;

  int naks() const {
    int count = 0;
    for (std::uint8_t value : port.host_values()) count += value == kNak;
    return count;
  }

  bool dest_untouched() const {
    for (std::uint8_t byte : dest) {
      if (byte != 0xEE) return false;
    }
    return true;
  }

  std::array<std::uint8_t, 16> dest{};
  // 99 cannot be a real count for a 16-byte destination, so finding it afterwards means that the
  // count was not written.
  std::size_t received = 99;
};

TEST_F(ReceiveFrameTest, CopiesTheDataAndAcceptsTheFrame) {
  reader.on_byte(kDle, answer_frame(0, Bytes{1, 2, 3}, 0x77)).on_byte(kDle);
  port.send_to_host(Bytes{kStx});

  ASSERT_EQ(receive(), TQ_OK);

  EXPECT_EQ(received, 3u);
  EXPECT_EQ(dest[0], 1);
  EXPECT_EQ(dest[2], 3);
  EXPECT_EQ(dest[3], 0xEE);
  // The first DLE answers the STX and lets the frame come; the second accepts the frame.
  EXPECT_EQ(port.host_values(), (Bytes{kDle, kDle}));
}

TEST_F(ReceiveFrameTest, ReaderStatusIsAcceptedAndReturnedWithNothingCopied) {
  reader.on_byte(kDle, answer_frame(5, Bytes{1, 2})).on_byte(kDle);
  port.send_to_host(Bytes{kStx});

  EXPECT_EQ(receive(), 5);

  EXPECT_TRUE(dest_untouched());
  // On a nonzero status the count keeps its old value, so callers must look at the result before
  // they use it.
  EXPECT_EQ(received, 99u);
}

TEST_F(ReceiveFrameTest, DoubledDleInTheDataIsOneByte) {
  // 0x10 is the value of DLE and so travels twice. The count is that of the decoded bytes, 2 and
  // not 3.
  reader.on_byte(kDle, answer_frame(0, Bytes{0x10, 0x20})).on_byte(kDle);
  port.send_to_host(Bytes{kStx});

  ASSERT_EQ(receive(), TQ_OK);

  EXPECT_EQ(received, 2u);
  EXPECT_EQ(dest[0], 0x10);
  EXPECT_EQ(dest[1], 0x20);
}

TEST_F(ReceiveFrameTest, AnswerThatDoesNotFitIsAcceptedButRefused) {
  // 17 bytes for a destination of 16. The closing DLE is still sent, so the reader is not asked to
  // repeat an answer that would not fit the next time either, and no part of the data is copied.
  reader.on_byte(kDle, answer_frame(0, Bytes(17, 0x01))).on_byte(kDle);
  port.send_to_host(Bytes{kStx});

  EXPECT_EQ(receive(), TQ_ERR_LINK);

  EXPECT_TRUE(dest_untouched());
  EXPECT_EQ(reader.steps_left(), 0u);
}

TEST_F(ReceiveFrameTest, LengthAboveTheFrameIsReadWholeAndRefused) {
  // 255 data bytes: more than any frame buffer of the library holds.
  FrameData big{};
  reader.on_byte(kDle, answer_frame(0, Bytes(255, 0x01))).on_byte(kDle);
  port.send_to_host(Bytes{kStx});

  EXPECT_EQ(receive_frame(big), TQ_ERR_LINK);

  EXPECT_EQ(reader.steps_left(), 0u);
}

TEST_F(ReceiveFrameTest, BadCheckThreeTimesDrawsThreeNaks) {
  const Bytes data{1, 2};
  // Each NAK makes the reader begin again with STX. The last one gets no reply, because the third
  // try was the final one.
  reader.on_byte(kDle, answer_frame_bad_check(0, data))
      .on_byte(kNak, {kStx})
      .on_byte(kDle, answer_frame_bad_check(0, data))
      .on_byte(kNak, {kStx})
      .on_byte(kDle, answer_frame_bad_check(0, data))
      .on_byte(kNak);
  port.send_to_host(Bytes{kStx});

  EXPECT_EQ(receive(), TQ_ERR_LINK);

  EXPECT_EQ(naks(), 3);
  // A wrong check byte is found once the whole frame has been read, and the NAK follows without a
  // pause.
  EXPECT_EQ(platform.slept_ms, 0u);
  EXPECT_TRUE(dest_untouched());
}

TEST_F(ReceiveFrameTest, BadCheckThenGoodAnswerSucceeds) {
  reader.on_byte(kDle, answer_frame_bad_check(0, Bytes{9}))
      .on_byte(kNak, {kStx})
      .on_byte(kDle, answer_frame(0, Bytes{9}))
      .on_byte(kDle);
  port.send_to_host(Bytes{kStx});

  ASSERT_EQ(receive(), TQ_OK);
  EXPECT_EQ(dest[0], 9);
}

TEST_F(ReceiveFrameTest, StuffingErrorPausesAndNaksEvenOnTheThirdTry) {
  // A DLE followed by ETX inside the counted data.
  const Bytes broken{0x00, 0x00, 0x02, kDle, kEtx};
  reader.on_byte(kDle, broken)
      .on_byte(kNak, {kStx})
      .on_byte(kDle, broken)
      .on_byte(kNak, {kStx})
      .on_byte(kDle, broken)
      .on_byte(kNak);
  port.send_to_host(Bytes{kStx});

  EXPECT_EQ(receive(), TQ_ERR_LINK);

  EXPECT_EQ(naks(), 3);
  // The pause follows the third failure too, which gives 2160 ms in all.
  EXPECT_EQ(platform.slept_ms, 3 * 720u);
}

// The stuffing error comes early in the frame: the rest of it (data, check
// byte, DLE ETX) has arrived by the end of the pause and is thrown away, so
// the reader's STX of its second try is the next byte read.
TEST_F(ReceiveFrameTest, StuffingErrorDropsTheRestOfTheBrokenFrame) {
  const Bytes data{0x41, 0x42, 0x43, 0x44};
  Bytes broken{0x00, 0x00, 0x04, kDle, 0x05};
  const Bytes good = answer_frame(0, data);
  // Skipping sequence, status and length leaves seven bytes: four of data, the check byte, DLE and
  // ETX. If they were still waiting after the NAK, they would be read in place of STX.
  broken.insert(broken.end(), good.begin() + 3, good.end());  // the frame's tail
  reader.on_byte(kDle, broken).on_byte(kNak, {kStx}).on_byte(kDle, good).on_byte(kDle);
  port.send_to_host(Bytes{kStx});

  ASSERT_EQ(receive(), TQ_OK);
  EXPECT_EQ(Bytes(dest.begin(), dest.begin() + 4), data);
  EXPECT_EQ(naks(), 1);
  EXPECT_EQ(platform.slept_ms, 720u);
}

TEST_F(ReceiveFrameTest, MissingFrameBytesNakTwiceThenTimeOut) {
  const Bytes cut{0x00, 0x00, 0x04, 0x01};  // announces four data bytes, sends one
  reader.on_byte(kDle, cut)
      .on_byte(kNak, {kStx})
      .on_byte(kDle, cut)
      .on_byte(kNak, {kStx})
      .on_byte(kDle, cut);
  port.send_to_host(Bytes{kStx});

  // Silence inside a frame draws a NAK only while another try is left. The third time the call
  // ends with the timeout code and not with TQ_ERR_LINK.
  EXPECT_EQ(receive(), TQ_ERR_TIMEOUT);

  EXPECT_EQ(naks(), 2);
  EXPECT_EQ(platform.slept_ms, 0u);
}

TEST_F(ReceiveFrameTest, FrameNotClosedByDleEtxNaksUntilTheLastTry) {
  Bytes unclosed = answer_frame(0, Bytes{1});
  // Data and check byte are right and only the closing byte is wrong, so this failure is told
  // apart from a bad check: the last try sends no NAK.
  unclosed.back() = 0x04;  // DLE EOT
  reader.on_byte(kDle, unclosed)
      .on_byte(kNak, {kStx})
      .on_byte(kDle, unclosed)
      .on_byte(kNak, {kStx})
      .on_byte(kDle, unclosed);
  port.send_to_host(Bytes{kStx});

  EXPECT_EQ(receive(), TQ_ERR_LINK);

  EXPECT_EQ(naks(), 2);
}

TEST_F(ReceiveFrameTest, SequenceByteOfTheAnswerIsNotCompared) {
  change_line_memory(dev, [](LineMemory& s) { s.frame_sequence = 3; });
  // The answer carries sequence 0xC8 while the line stands at 3, and it is accepted all the same.
  reader.on_byte(kDle, answer_frame(0, Bytes{1}, 0xC8)).on_byte(kDle);
  port.send_to_host(Bytes{kStx});

  EXPECT_EQ(receive(), TQ_OK);
}

TEST_F(ReceiveFrameTest, WaitingForStxSilenceCostsNoPauseOtherBytesDo) {
  struct Case {
    const char* name;
    // Each stray byte costs one try, so three of them use up the call.
    Bytes before_stx;  // what the reader sends where STX belongs, per try
    std::int16_t result;
    std::uint32_t paused_ms;
  };
  const Case cases[] = {
      {"silent", {}, TQ_ERR_LINK, 0},
      {"wrong byte", {0x55, 0x55, 0x55}, TQ_ERR_LINK, 3 * 720},
  };
  for (const Case& c : cases) {
    // A fresh platform for each case starts the count of slept milliseconds at zero.
    FakePlatform fresh;
    use_platform(&fresh);
    FakePort& other = fresh.port(1);
    other.open = true;
    // Entering the port in the table by hand makes handle 81 usable without an opening handshake.
    store_port(1, &other);
    ScriptedReader silent(other);
    other.send_to_host(c.before_stx);

    {
      Session session(81);
      EXPECT_EQ(tq::receive_frame(session, dest), c.result) << c.name;
    }
    EXPECT_EQ(fresh.slept_ms, c.paused_ms) << c.name;
    // Without an STX nothing is sent, not even a NAK.
    EXPECT_TRUE(other.host_bytes().empty()) << c.name;

    // The entry has to go before the port it points to leaves scope, and the fixture's platform
    // must be back before its destructor runs.
    clear_port(1);
    use_platform(&platform);
  }
}

TEST_F(ReceiveFrameTest, FailedReadsWaitingForStxAreTriesWithPauses) {
  // Before STX a failed read counts as a try with its pause, and the result is TQ_ERR_LINK. Inside
  // a frame, as in the next test, it ends the call with TQ_ERR_READ.
  port.fail_reads = true;

  EXPECT_EQ(receive(), TQ_ERR_LINK);

  EXPECT_EQ(platform.slept_ms, 3 * 720u);
}

TEST_F(ReceiveFrameTest, FailedReadInsideTheFrameEndsTheCallAtOnce) {
  reader.on_byte(kDle, answer_frame(0, Bytes{1, 2, 3}));
  port.send_to_host(Bytes{kStx});
  port.fail_reads_after = 3;  // STX, sequence, status

  EXPECT_EQ(receive(), TQ_ERR_READ);

  EXPECT_EQ(naks(), 0);
  EXPECT_EQ(platform.slept_ms, 0u);
}

TEST_F(ReceiveFrameTest, ReadAllTakesTheRawImageBeforeTheSecondStx) {
  start = AnswerStart::after_raw_image;
  Bytes image(1024);
  // Steps of 7 run through all 256 byte values, since 7 is odd. The value of DLE turns up at i =
  // 112 (784 mod 256 = 16), so the comparison below shows that the image is taken as it comes,
  // without removing doubled bytes.
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7);
  Bytes line{kStx};
  line.insert(line.end(), image.begin(), image.end());
  line.push_back(kStx);
  port.send_to_host(line);
  reader.on_byte(kDle, answer_frame(0, {})).on_byte(kDle);

  ASSERT_EQ(receive(), TQ_OK);

  Session session(dev);
  const auto& bulk = session.line().bulk_buffer;
  EXPECT_EQ(Bytes(bulk.begin(), bulk.end()), image);
  // The STX before the image gets no DLE. The two seen here belong to the second STX and to the
  // frame.
  EXPECT_EQ(port.host_values(), (Bytes{kDle, kDle}));
}

TEST_F(ReceiveFrameTest, ReadAllRestartWaitsForStxAndReadsNoSecondImage) {
  start = AnswerStart::after_raw_image;
  Bytes line{kStx};
  line.resize(1 + 1024, 0x33);
  line.push_back(kStx);
  port.send_to_host(line);
  // The second try brings an STX and the frame but no image. Waiting for another 1024 bytes would
  // leave the last steps of the script unused.
  reader.on_byte(kDle, answer_frame_bad_check(0, {}))
      .on_byte(kNak, {kStx})
      .on_byte(kDle, answer_frame(0, {}))
      .on_byte(kDle);

  ASSERT_EQ(receive(), TQ_OK);

  EXPECT_EQ(Session(dev).line().bulk_buffer[0], 0x33);
  EXPECT_EQ(reader.steps_left(), 0u);
}

TEST_F(ReceiveFrameTest, ShortRawImageEndsTheCallAtOnce) {
  start = AnswerStart::after_raw_image;
  Bytes line{kStx};
  // 100 of the 1024 image bytes arrive. The call gives up without a NAK, so the reader is not
  // asked to start over.
  line.resize(1 + 100, 0x33);
  port.send_to_host(line);

  EXPECT_EQ(receive(), TQ_ERR_TIMEOUT);

  EXPECT_TRUE(port.host_bytes().empty());
}

TEST_F(ReceiveFrameTest, UpdateAnswerBeginsWithOurDle) {
  // No STX is queued: the reader stays silent until our DLE arrives, so waiting for an STX first
  // would get nowhere.
  start = AnswerStart::at_once;
  reader.on_byte(kDle, answer_frame(0, {})).on_byte(kDle);

  ASSERT_EQ(receive(), TQ_OK);

  ASSERT_FALSE(port.host_bytes().empty());
  EXPECT_EQ(port.host_bytes().front().value, kDle);
  EXPECT_EQ(port.host_bytes().front().at_ms, 0u);
  EXPECT_TRUE(port.read_bytes().front().value == 0x00);  // the frame, no STX before it
}

TEST_F(ReceiveFrameTest, UpdateRestartWaitsForStx) {
  start = AnswerStart::at_once;
  // Only the first try skips the STX. After a NAK the reader begins with one, as in an ordinary
  // answer.
  reader.on_byte(kDle, answer_frame_bad_check(0, {}))
      .on_byte(kNak, {kStx})
      .on_byte(kDle, answer_frame(0, {}))
      .on_byte(kDle);

  EXPECT_EQ(receive(), TQ_OK);
  EXPECT_EQ(reader.steps_left(), 0u);
}

}  // namespace
}  // namespace tq::testing
